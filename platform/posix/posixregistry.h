// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The registry on a system that has none: a per-user store of HKEY_CLASSES_ROOT in REGEDIT4
// text form, at $QUILLAN_REGISTRY, else in the user's config folder. A store that does not
// exist yet starts with what a fresh Windows has for batch files. Our registry editor
// (Regedit, beside quillan) imports scripts into it; the program only reads it.

#include "platform/registry.h"

#include <cstddef>
#include <map>
#include <string>

namespace platform {

// Reads the whole file at path, when it is an ordinary file of at most limit bytes; never
// waits on a pipe nor reads a device. False with the path and the cause in error otherwise;
// missing tells that there is no file of that name.
bool readRegularFile(const std::string& path, std::size_t limit, std::string& bytes, std::string& error,
                     bool* missing = nullptr);

// Whether dir belongs to an installation for all users: not the user's own, or (for the
// superuser, who owns those too) under a folder where packages and such installations go.
bool isSystemInstallation(const std::string& dir);

class RegistryStore {
public:
    // The most a store may hold; a larger file is not read, and no import makes one.
    static constexpr std::size_t MaxSize = 64 * 1024 * 1024;
    // An import may add to the store at most this many times the script's size, and a megabyte
    // besides: a key 512 levels deep, as Windows allows, brings its 511 parents.
    static constexpr std::size_t GrowthFactor = 4;
    static constexpr std::size_t GrowthAllowance = 1024 * 1024;

    struct Entry {
        std::string name;   // as first written; looked up ignoring letter case
        Registry::Value value;
    };
    struct Key {
        std::string path;   // below HKEY_CLASSES_ROOT, as first written
        std::map<std::string, Entry> values;   // by upper-cased name; "" is the default value
    };

    // $QUILLAN_REGISTRY, else $XDG_CONFIG_HOME/Quillan/registry.reg, else ~/.config/...
    static std::string defaultPath();

    // Loads the store at path, or the stock values when there is no file yet. Only an
    // ordinary file of at most MaxSize bytes is read.
    // False, with a description, when the file exists but cannot be read or parsed; damaged
    // tells the second (what it holds is not a store) from the first (no right to read it...).
    // A request to end the program cuts a long load short.
    bool load(const std::string& path, std::string& error, bool* damaged = nullptr);
    // Applies a REGEDIT4 script. All or nothing: a malformed script, one that Windows would
    // refuse (a key name part over 255 characters, a key over 512 levels deep, a value name
    // over 16383 characters), or one that would grow the store beyond the bounds above,
    // changes nothing. tooLarge tells the last from the others.
    bool import(const std::string& script, std::string& error, bool* tooLarge = nullptr);
    // Replaces the file atomically, readable by its owner only. A save cut short leaves no
    // temporary file behind for longer than the next save.
    bool save(const std::string& path, std::string& error) const;

    // The REGEDIT4 text of the whole store.
    std::string text() const;
    const Key* find(const std::string& keyPath) const;
    void seed();

private:
    std::map<std::string, Key> m_keys;   // by upper-cased path
};

class PosixRegistry : public Registry {
public:
    PosixRegistry();
    explicit PosixRegistry(std::string storePath);

    Status query(const std::string& subKey, const std::string& valueName, std::uint32_t access,
                 Value& out) override;
    // Our own editor, beside the program, by its full path.
    std::string editorProgram() const override;
    // Only a folder of the user's own that no installation for all users holds.
    bool mayWriteScriptsIn(const std::string& programDir) const override;

private:
    std::string m_path;
};

// Holds an exclusive lock beside the store for one read-modify-write. The lock file is
// never a link nor another user's file; then no lock is held.
class RegistryStoreLock {
public:
    explicit RegistryStoreLock(const std::string& storePath);
    ~RegistryStoreLock();
    bool held() const { return m_fd >= 0; }
    const std::string& error() const { return m_error; }
    RegistryStoreLock(const RegistryStoreLock&) = delete;
    RegistryStoreLock& operator=(const RegistryStoreLock&) = delete;

private:
    int m_fd = -1;
    std::string m_error;
};

} // namespace platform

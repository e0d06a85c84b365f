#pragma once
// The registry on a system that has none: a per-user store of HKEY_CLASSES_ROOT in REGEDIT4
// text form, at $QUILLAN_REGISTRY, else in the user's config folder. A store that does not
// exist yet starts with what a fresh Windows has for batch files. Our registry editor
// (Regedit, beside quillan) imports scripts into it; the program only reads it.

#include "platform/registry.h"

#include <map>
#include <string>

namespace platform {

class RegistryStore {
public:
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

    // Loads the store at path, or the stock values when there is no file yet.
    // False, with a description, when the file exists but cannot be read or parsed.
    bool load(const std::string& path, std::string& error);
    // Applies a REGEDIT4 script. All or nothing: a malformed script changes nothing.
    bool import(const std::string& script, std::string& error);
    // Replaces the file atomically, readable by its owner only.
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

private:
    std::string m_path;
};

// Holds an exclusive lock beside the store for one read-modify-write.
class RegistryStoreLock {
public:
    explicit RegistryStoreLock(const std::string& storePath);
    ~RegistryStoreLock();
    RegistryStoreLock(const RegistryStoreLock&) = delete;
    RegistryStoreLock& operator=(const RegistryStoreLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace platform

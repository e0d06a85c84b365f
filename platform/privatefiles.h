// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files of this user's alone, kept between runs of the program: the unsaved texts that wait
// after a crash. Each is written whole or not at all, readable by its owner only, and each
// running writer holds a lock that tells the others it is still there. No Qt: the Windows
// backend uses the Windows API alone. Paths are UTF-8 in the platform's own form.

#include "platform/environment.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The folder of the recovery files: $XDG_STATE_HOME/quillan/recovery, else
// $HOME/.local/state/quillan/recovery; on Windows %LOCALAPPDATA%\Quillan\Recovery. Empty when
// the environment names no such place (a relative XDG_STATE_HOME does not count).
std::string recoveryFolder(const Environment& env);

// Makes the folder and any missing one above it. Those it makes are closed to other users,
// and the folder itself must end up so (on Windows, the profile's own protection holds).
// False, with the cause, when that cannot be had.
bool makeOwnerOnlyFolder(const std::string& path, std::string& error);

// Replaces the file with bytes, all or nothing: a new temporary file beside it, readable and
// writable by the owner only, written in full and flushed to disk, then renamed over it.
bool writeOwnerOnlyFile(const std::string& path, const std::string& bytes, std::string& error);

// Removes a file; true when it is gone (also when it was never there).
bool removeOwnFile(const std::string& path);

// The names (without the folder) of the plain files in the folder whose names end in suffix.
std::vector<std::string> filesEndingIn(const std::string& folder, const std::string& suffix);

// The running process's id, for names that two instances must not share.
std::uint64_t currentProcessId();

// An exclusive lock on a file, held until release() or the end of the object, and dropped by
// the system when the process ends in any way. Another process, or another lock object of this
// one, sees it held.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Makes the lock file when it is missing and takes the lock without waiting; false, with
    // the cause, when the file cannot be made or another holds the lock.
    bool acquire(const std::string& path, std::string& error);
    // Lets the lock go and removes the lock file.
    void release();
    bool held() const { return m_handle != invalid; }

    // Whether a live holder has the lock at path. A lock file that no one holds (its writer
    // ended) or no lock file at all: false.
    static bool isHeld(const std::string& path);

private:
    static constexpr std::intptr_t invalid = -1;
    std::intptr_t m_handle = invalid;
    std::string m_path;
};

} // namespace platform

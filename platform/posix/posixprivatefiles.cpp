// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/privatefiles.h"

#include "platform/posix/privatefolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string causeOf(int error) { return std::strerror(error); }

// Loops because write may take fewer bytes than asked: of 100 bytes, 60 may go first and the other
// 40 in the next round. On failure errno is left for the caller to report.
bool writeAllTo(int fd, const std::string& bytes)
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

} // namespace

// XDG_STATE_HOME wins over HOME, and each counts only as an absolute path. With HOME=/home/a alone
// the result is /home/a/.local/state/quillan/recovery; with neither usable it is empty, which
// makeOwnerOnlyFolder refuses.
std::string recoveryFolder(const Environment& env)
{
    const std::optional<std::string> state = env.get("XDG_STATE_HOME");
    if (state && !state->empty() && state->front() == '/')
        return *state + "/quillan/recovery";
    const std::optional<std::string> home = env.get("HOME");
    if (home && !home->empty() && home->front() == '/')
        return *home + "/.local/state/quillan/recovery";
    return {};
}

// For /a/b/c the loop makes /a and /a/b, starting its search past the leading slash, and
// makePrivateFolder deals with /a/b/c itself. Only that last folder is checked for owner and mode.
bool makeOwnerOnlyFolder(const std::string& path, std::string& error)
{
    if (path.empty() || path.front() != '/') {
        error = "no folder is named";
        return false;
    }
    // Each missing folder on the way is made owner-only; those that are there stay as they are.
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        if (::mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) {
            error = path.substr(0, at) + ": " + causeOf(errno);
            return false;
        }
    switch (makePrivateFolder(path)) {
    case FolderState::Private:
        return true;
    case FolderState::Missing:
        error = path + ": " + causeOf(errno);
        return false;
    case FolderState::NotAFolder:
        error = path + " is not a folder";
        return false;
    case FolderState::OtherOwner:
        error = path + " belongs to another user";
        return false;
    case FolderState::OpenToOthers:
        // Made by this user with a wider mode: closed again, as it holds nobody else's files.
        if (::chmod(path.c_str(), 0700) == 0)
            return true;
        error = path + " is open to other users: " + causeOf(errno);
        return false;
    }
    return false;
}

// The bytes go to a new file beside the target, are flushed to disk and then renamed over it, so a
// reader of path finds either the old text or the whole new one. On failure the old file stays.
bool writeOwnerOnlyFile(const std::string& path, const std::string& bytes, std::string& error)
{
    std::random_device random;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", unsigned(random()));
        temp = path + suffix;
        // O_EXCL refuses a name that is taken, which leads to another random suffix, up to 16
        // tries; any other error ends the loop at once.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = causeOf(errno);
        return false;
    }
    bool ok = writeAllTo(fd, bytes) && ::fsync(fd) == 0;
    // Kept here because close may overwrite the errno of a failed write or fsync.
    const int writeErrno = errno;
    // close stands first so that it runs even when writing failed; otherwise the descriptor would
    // leak.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    error = causeOf(ok ? errno : writeErrno);
    ::unlink(temp.c_str());
    return false;
}

// A file that is already gone counts as removed.
bool removeOwnFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

// Gives bare names without the folder, in the order readdir yields them. For ".x", "a.x" matches
// but a file named just ".x" does not. A folder that cannot be opened gives an empty list.
std::vector<std::string> filesEndingIn(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // lstat does not follow links, so a symbolic link is left out even when it points to a
        // regular file.
        struct stat st {};
        if (::lstat((folder + '/' + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::uint64_t currentProcessId() { return std::uint64_t(::getpid()); }

// Does not wait: a lock held elsewhere fails at once. Any lock this object had is given up first,
// so after a failure it holds none.
bool FileLock::acquire(const std::string& path, std::string& error)
{
    release();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = causeOf(errno);
        return false;
    }
    // flock belongs to the open file, so that a second lock of this process is refused too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? std::string("another program holds the lock") : causeOf(errno);
        ::close(fd);
        return false;
    }
    // The descriptor must stay open, since closing it ends the lock.
    m_handle = fd;
    m_path = path;
    return true;
}

void FileLock::release()
{
    if (m_handle == invalid)
        return;
    ::unlink(m_path.c_str());
    ::close(int(m_handle));
    m_handle = invalid;
    m_path.clear();
}

// Probes by trying to take the lock without waiting. A file that is missing or cannot be opened
// counts as not held, and O_RDONLY without O_CREAT keeps the probe from making one.
bool FileLock::isHeld(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);   // also lets go of the lock taken here, if it was free
    return held;
}

} // namespace platform

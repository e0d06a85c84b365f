// SPDX-License-Identifier: GPL-3.0-or-later
#include "privatefolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

// Looks at folders through the system's stat calls, comparing their owner with the effective user
// id and their mode bits with what others may do. ownPrivateFolder builds on makePrivateFolder: it
// tries the fixed name first, then searches base for a folder that passes the same tests, then
// makes a new one. safeFolderPath stands apart and walks a resolved path up to the root. Nothing
// is remembered between calls, so a result tells how the folder stood when it was looked at.
bool isUnsharedFolder(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

FolderState makePrivateFolder(const std::string& path)
{
    // EEXIST is let through whatever bears the name, so a file or a link there is told apart by
    // the checks below.
    if (path.empty() || (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST))
        return FolderState::Missing;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return FolderState::Missing;
    if (!S_ISDIR(st.st_mode))
        return FolderState::NotAFolder;
    if (st.st_uid != ::geteuid())
        return FolderState::OtherOwner;
    if ((st.st_mode & 077) != 0)
        return FolderState::OpenToOthers;
    return FolderState::Private;
}

std::string safeFolderPath(const std::string& path)
{
    if (path.empty())
        return {};
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    const std::string real = resolved;
    std::free(resolved);
    // Goes from the folder up to the root: "/srv/data" has end 9, then 4 ("/srv"), then 0, which
    // stands for "/" and is the last.
    for (std::size_t end = real.size(); end != std::string::npos;) {
        const std::string part = end == 0 ? std::string("/") : real.substr(0, end);
        struct stat st {};
        if (::lstat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return {};
        if (st.st_uid != ::geteuid() && st.st_uid != 0)
            return {};
        // Mode 1777 passes, since the sticky bit keeps others from renaming entries they do not
        // own; 0777 is refused.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
            return {};
        end = end == 0 ? std::string::npos : real.rfind('/', end - 1);
    }
    return real;
}

namespace {

// The suffix mkdtemp puts in place of its six X.
bool isRandomSuffix(const char* text)
{
    int n = 0;
    for (; text[n]; ++n) {
        const char c = text[n];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return n == 6;
}

} // namespace

std::string ownPrivateFolder(const std::string& base, const std::string& name)
{
    if (base.empty() || name.empty()) {
        errno = ENOENT;
        return {};
    }
    const std::string parent = base == "/" ? std::string() : base;
    const std::string fixed = parent + '/' + name;
    if (makePrivateFolder(fixed) == FolderState::Private)
        return fixed;

    // Passed over: one of ours made before under a random name, the same one every time.
    const std::string prefix = name + '-';
    std::vector<std::string> ours;
    if (DIR* dir = ::opendir(base.c_str())) {
        const int dirFd = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            // The prefix must match first: only then does the name reach far enough for the suffix
            // to be read behind it.
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0
                || !isRandomSuffix(entry->d_name + prefix.size()))
                continue;
            struct stat st {};
            if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
                && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0)
                ours.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    // readdir gives the names in no set order, so the smallest is picked to lead each caller to
    // the same folder.
    if (!ours.empty())
        return parent + '/' + *std::min_element(ours.begin(), ours.end());

    std::string pattern = fixed + "-XXXXXX";
    // mkdtemp writes the name it made over the X's in pattern itself, and sets errno when it
    // fails.
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern;
}

} // namespace platform

#include "privatefolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool isUnsharedFolder(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

FolderState makePrivateFolder(const std::string& path)
{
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
    for (std::size_t end = real.size(); end != std::string::npos;) {
        const std::string part = end == 0 ? std::string("/") : real.substr(0, end);
        struct stat st {};
        if (::lstat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return {};
        if (st.st_uid != ::geteuid() && st.st_uid != 0)
            return {};
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
            return {};
        end = end == 0 ? std::string::npos : real.rfind('/', end - 1);
    }
    return real;
}

} // namespace platform

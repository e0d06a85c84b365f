#include "privatefolder.h"

#include <cerrno>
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

} // namespace platform

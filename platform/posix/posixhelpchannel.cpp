// SPDX-License-Identifier: GPL-3.0-or-later
// Where the help viewer listens on POSIX systems: a socket in a folder only the user can enter.
#include "platform/helpchannel.h"

#include "privatefolder.h"

#include <QLocalSocket>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::helpchannel {

std::string defaultFolder()
{
    // Another user may have taken the fixed name first (in /tmp anyone can): then the folder
    // is the user's own one of a random name beside it, which the viewer and every client
    // find alike, since only the user can make a folder that is the user's.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const bool session = runtime && runtime[0] == '/';
    const std::string base = session ? std::string(runtime) : std::string("/tmp");
    const std::string name = session ? std::string("quillan-help") : "quillan-help-" + std::to_string(::getuid());
    const std::string folder = ownPrivateFolder(base, name);
    // None could be made: the fixed name, which the viewer then says what is wrong with.
    return folder.empty() ? base + '/' + name : folder;
}

bool preparePrivateFolder(const std::string& folder, std::string& error)
{
    if (folder.empty()) {
        error = "No folder is set for the help viewer.";
        return false;
    }
    // A link planted in the folder's place must not lead us elsewhere.
    switch (makePrivateFolder(folder)) {
    case FolderState::Private:
        return true;
    case FolderState::Missing:
        error = "Cannot create the help viewer's folder " + folder + ": " + std::strerror(errno);
        break;
    case FolderState::NotAFolder:
        error = "The help viewer's folder " + folder + " is not a folder.";
        break;
    case FolderState::OtherOwner:
        error = "The help viewer's folder " + folder + " belongs to another user.";
        break;
    case FolderState::OpenToOthers:
        error = "The help viewer's folder " + folder + " is open to other users.";
        break;
    }
    return false;
}

std::string socketPath(const std::string& folder) { return folder + "/socket"; }
std::string readyPath(const std::string& folder) { return folder + "/viewer.pid"; }
std::string lockPath(const std::string& folder) { return folder + "/lock"; }

// The folder's mode already keeps others out; the peer's credentials are checked as well.
bool peerIsThisUser(QLocalSocket& socket, bool /*peerIsServer*/)
{
#if defined(SO_PEERCRED)
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(int(socket.socketDescriptor()), &uid, &gid) == 0 && uid == ::getuid();
#endif
}

std::int64_t currentProcess() { return ::getpid(); }

bool processAlive(std::int64_t pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

StartLock::StartLock(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        ::flock(fd, LOCK_EX);   // waits for another viewer's start-up to finish
    m_handle = fd;
}

StartLock::~StartLock() { release(); }

void StartLock::release()
{
    if (m_handle >= 0)
        ::close(int(m_handle));
    m_handle = -1;
}

} // namespace platform::helpchannel

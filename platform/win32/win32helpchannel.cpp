// SPDX-License-Identifier: GPL-3.0-or-later
// Where the help viewer listens on Windows: a named pipe that only the user may open (Qt's
// user-access option), named after the user's private folder, whose peer is checked both ways:
// a pipe name can be taken first by anyone, so what answers must prove to run as this user.
#include "platform/helpchannel.h"
#include "platform/programname.h"

#include "win32text.h"

#include <QCryptographicHash>
#include <QLocalSocket>

#include <windows.h>
#include <aclapi.h>
#include <shlobj.h>

#include <memory>
#include <vector>

namespace platform::helpchannel {

namespace {

struct HandleCloser {
    void operator()(HANDLE h) const
    {
        if (h && h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// One piece of a process's token, such as its user or the default owner of what it creates.
std::vector<BYTE> tokenPart(HANDLE process, TOKEN_INFORMATION_CLASS what)
{
    HANDLE raw = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &raw))
        return {};
    Handle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.get(), what, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token.get(), what, buffer.data(), size, &size))
        return {};
    return buffer;
}

PSID userOf(std::vector<BYTE>& part) { return reinterpret_cast<TOKEN_USER*>(part.data())->User.Sid; }
PSID ownerOf(std::vector<BYTE>& part) { return reinterpret_cast<TOKEN_OWNER*>(part.data())->Owner; }

} // namespace

std::string defaultFolder()
{
    PWSTR local = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local)))
        folder = win32::narrow(local) + "\\" + platform::ProgramName + "\\Help";
    CoTaskMemFree(local);
    return folder;
}

bool preparePrivateFolder(const std::string& folder, std::string& error)
{
    if (folder.empty()) {
        error = "No folder is set for the help viewer.";
        return false;
    }
    const std::wstring path = win32::widen(folder);
    const int made = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) {
        error = "Cannot create the help viewer's folder " + folder + ": " + win32::describe(DWORD(made));
        return false;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = "Cannot examine the help viewer's folder " + folder + ": " + win32::describe(GetLastError());
        return false;
    }
    // A junction planted in the folder's place must not lead us elsewhere.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        error = "The help viewer's folder " + folder + " is not a folder.";
        return false;
    }
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                            nullptr, nullptr, nullptr, &descriptor);
    if (got != ERROR_SUCCESS) {
        error = "Cannot examine the help viewer's folder " + folder + ": " + win32::describe(got);
        return false;
    }
    // Made by this user, it is owned by the user or by whom the user's token names as the
    // owner of new things (an administrator's group).
    std::vector<BYTE> user = tokenPart(GetCurrentProcess(), TokenUser);
    std::vector<BYTE> defaultOwner = tokenPart(GetCurrentProcess(), TokenOwner);
    const bool ours = (!user.empty() && EqualSid(owner, userOf(user)))
        || (!defaultOwner.empty() && EqualSid(owner, ownerOf(defaultOwner)));
    LocalFree(descriptor);
    if (!ours) {
        error = "The help viewer's folder " + folder + " belongs to another user.";
        return false;
    }
    return true;
}

std::string socketPath(const std::string& folder)
{
    // Pipes live in one name space for the whole machine; file names ignore letter case.
    const QByteArray digest = QCryptographicHash::hash(QString::fromStdString(folder).toLower().toUtf8(),
                                                       QCryptographicHash::Sha256);
    return "quillan-help-" + digest.toHex().left(32).toStdString();
}

std::string readyPath(const std::string& folder) { return folder + "\\viewer.pid"; }
std::string lockPath(const std::string& folder) { return folder + "\\lock"; }

bool peerIsThisUser(QLocalSocket& socket, bool peerIsServer)
{
    const HANDLE pipe = reinterpret_cast<HANDLE>(socket.socketDescriptor());
    ULONG pid = 0;
    const BOOL known = peerIsServer ? GetNamedPipeServerProcessId(pipe, &pid) : GetNamedPipeClientProcessId(pipe, &pid);
    if (!known || pid == 0)
        return false;
    Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process)
        return false;
    std::vector<BYTE> theirs = tokenPart(process.get(), TokenUser);
    std::vector<BYTE> mine = tokenPart(GetCurrentProcess(), TokenUser);
    return !theirs.empty() && !mine.empty() && EqualSid(userOf(theirs), userOf(mine));
}

std::int64_t currentProcess() { return std::int64_t(GetCurrentProcessId()); }

bool processAlive(std::int64_t pid)
{
    if (pid <= 0)
        return false;
    Handle process(OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid)));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

StartLock::StartLock(const std::string& path)
{
    const HANDLE file = CreateFileW(win32::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    OVERLAPPED whole{};
    LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole);   // waits for another viewer's start-up
    m_handle = reinterpret_cast<std::intptr_t>(file);
}

StartLock::~StartLock() { release(); }

void StartLock::release()
{
    if (m_handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));   // the lock goes with the handle
    m_handle = -1;
}

} // namespace platform::helpchannel

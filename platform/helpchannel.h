// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help viewer: our own viewer program, on every system, one instance per user, reached
// through a local socket (a named pipe on Windows) that only the user's own programs may use.
// The viewer is started, with the first command on its command line, when no instance answers.

#include "platform/helpviewer.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

class QLocalSocket;

namespace platform {

class HelpChannelViewer : public HelpViewer {
public:
    // The viewer beside the running program, in the user's default folder, which is looked
    // for at each call: a folder of ours in /tmp may be gone by the next.
    HelpChannelViewer();
    // A given viewer program and folder (tests keep theirs apart from the user's).
    HelpChannelViewer(std::string program, std::string folder);

    void winHelp(std::uintptr_t window, const std::string& helpFile, unsigned command,
                 std::uintptr_t data) override;

private:
    std::string m_program;
    std::string m_folder;   // empty: the default folder
};

// What the program and the viewer share: where the viewer listens and what it is sent.
namespace helpchannel {

// The program file name of the viewer, beside quillan.
#ifdef _WIN32
constexpr const char* ProgramName = "quillan-help.exe";
#else
constexpr const char* ProgramName = "quillan-help";
#endif

// POSIX: $XDG_RUNTIME_DIR/quillan-help when the session has one, else /tmp/quillan-help-<uid>;
// made when missing. When someone else made that first (or it is a link, a file, a folder open
// to others) the user's own private folder beside it of that name and a random suffix, the
// same for every program of the user's (made with mkdtemp when there is none yet).
// Windows: Quillan\Help in the user's local application data folder.
std::string defaultFolder();

// Makes sure folder is a real directory (not a link) of this user's and closed to everyone
// else, creating it when it is missing. Anything else is refused: the socket in it would
// answer to whoever could reach it. On refusal returns false and sets error.
bool preparePrivateFolder(const std::string& folder, std::string& error);

// The local server name of the folder's viewer: a socket in the folder on POSIX, a pipe named
// after the folder on Windows.
std::string socketPath(const std::string& folder);
// Written by the viewer once it listens; holds its process id.
std::string readyPath(const std::string& folder);
// Serialises the start-up of viewers: who holds it may decide to listen.
std::string lockPath(const std::string& folder);

// Whether the process at the other end of a connected socket runs as this user.
bool peerIsThisUser(QLocalSocket& socket, bool peerIsServer);
// This process, and whether another one still runs.
std::int64_t currentProcess();
bool processAlive(std::int64_t pid);

// Holds the folder's start-up lock while it lives; waits for another holder to let go.
class StartLock {
public:
    explicit StartLock(const std::string& path);
    ~StartLock();
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;
    void release();

private:
    std::intptr_t m_handle = -1;
};

// One request: the asking process and window, the help file, the command and its data.
struct Request {
    std::int64_t pid = 0;
    std::uint64_t window = 0;
    unsigned command = 0;
    std::uint64_t data = 0;
    QString file;
};

// One line: "help <pid> <window> <command> <data> <file, percent-encoded>\n".
QByteArray encode(const Request& request);
// The reverse of encode (the line may lack its final newline). Nothing on a malformed line.
std::optional<Request> decode(const QByteArray& line);

// Longest line either side accepts, so that a runaway peer cannot fill memory.
constexpr int MaxLine = 64 * 1024;

} // namespace helpchannel

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
// What the checks of the installed program read from inside Wine, where the X side sees
// neither captions nor the help viewer's state:
//   winprobe windows FILE   every visible top-level window: "<process id>\t<caption>" lines
//   winprobe help FILE      the state of this user's help viewer, as it answers "state"
//   winprobe acp FILE       the ANSI code page
//   winprobe run HEX | start HEX   starts the command line given as hex digits of its UTF-8,
//                               verbatim, as the shell starts a command (no quotes added); run
//                               waits and ends with its exit status
//   winprobe console NAME FILE  the text of the console that the process of program NAME
//                               (quillan.exe) shares, up to its cursor, a line for each row
// Each writes FILE (UTF-8) whole, or not at all, and exits 0 when it did.
#include "platform/helpchannel.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QSaveFile>

#include <windows.h>
#include <tlhelp32.h>

namespace {

BOOL CALLBACK collect(HWND window, LPARAM into)
{
    if (!IsWindowVisible(window))
        return TRUE;
    wchar_t caption[512] = {};
    GetWindowTextW(window, caption, 512);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    *reinterpret_cast<QByteArray*>(into) += QByteArray::number(quint64(pid)) + '\t' + QString::fromWCharArray(caption).toUtf8() + '\n';
    return TRUE;
}

QByteArray helpState()
{
    namespace channel = platform::helpchannel;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(channel::socketPath(channel::defaultFolder())));
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("state\n");
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(10000))
            return {};
    return socket.readLine();
}

// The rows of the console of another process, read by attaching to it. Of the processes of
// that program, the first one that has a console is taken.
QByteArray consoleText(const QString& program)
{
    FreeConsole();
    bool attached = false;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !attached; more = Process32NextW(snapshot, &entry))
        attached = QString::fromWCharArray(entry.szExeFile).compare(program, Qt::CaseInsensitive) == 0
                && AttachConsole(entry.th32ProcessID);
    CloseHandle(snapshot);
    if (!attached)
        return {};
    QByteArray text;
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(out, &info)) {
        std::wstring row(std::size_t(info.dwSize.X), L' ');
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            DWORD read = 0;
            if (!ReadConsoleOutputCharacterW(out, row.data(), DWORD(row.size()), COORD{0, y}, &read))
                break;
            text += QString::fromWCharArray(row.data(), int(read)).trimmed().toUtf8() + '\n';
        }
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    FreeConsole();
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && (args[1] == QLatin1String("run") || args[1] == QLatin1String("start"))) {
        std::wstring line = QString::fromUtf8(QByteArray::fromHex(args[2].toLatin1())).toStdWString();
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return 125;
        CloseHandle(pi.hThread);
        DWORD code = 0;
        if (args[1] == QLatin1String("run")) {
            WaitForSingleObject(pi.hProcess, INFINITE);
            GetExitCodeProcess(pi.hProcess, &code);
        }
        CloseHandle(pi.hProcess);
        return int(code);
    }
    const bool console = args.size() == 4 && args[1] == QLatin1String("console");
    if (args.size() != 3 && !console)
        return 2;
    QByteArray text;
    if (console)
        text = consoleText(args[2]);
    else if (args[1] == QLatin1String("windows"))
        EnumWindows(collect, reinterpret_cast<LPARAM>(&text));
    else if (args[1] == QLatin1String("help"))
        text = helpState();
    else if (args[1] == QLatin1String("acp"))
        text = QByteArray::number(uint(GetACP())) + '\n';
    if (text.isEmpty() && args[1] != QLatin1String("windows"))
        return 1;
    QSaveFile out(args.last());
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(text);
    return out.commit() ? 0 : 1;
}

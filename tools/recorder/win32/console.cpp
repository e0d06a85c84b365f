// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder in a Windows console: the console's own line editing reads the commands, the
// console's control handler stands for Ctrl+C and for the window being closed, and the
// interpreter shares the console while it runs a command.
#include "../console.h"

#include "platform/win32/win32environment.h"

#include <QByteArray>
#include <QDir>

#include <windows.h>

#include <atomic>
#include <string>

namespace recorder::console {

namespace {

std::function<void()> closing;
std::atomic<bool> interrupted{false};
QByteArray pending;   // bytes read from a file or pipe, not yet handed out
bool inputEnded = false;

BOOL WINAPI onControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // The command that runs gets it too; the recorder only drops the line being typed.
        interrupted = true;
        return TRUE;
    default:
        // The window is being closed, or the user logs off: save what was recorded now, the
        // system ends the process when this returns.
        if (closing)
            closing();
        return FALSE;
    }
}

bool isConsole(HANDLE h)
{
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

std::wstring wide(const QString& s) { return s.toStdWString(); }

QString describe(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString out = n ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("error %1").arg(error);
    if (text)
        LocalFree(text);
    while (out.endsWith(u'.'))
        out.chop(1);
    return out;
}

Input fromConsole(HANDLE in, QString& line)
{
    QString typed;
    for (;;) {
        wchar_t buffer[512];
        DWORD got = 0;
        interrupted = false;
        const BOOL ok = ReadConsoleW(in, buffer, DWORD(std::size(buffer)), &got, nullptr);
        if (interrupted || (ok && got == 0 && GetLastError() == ERROR_OPERATION_ABORTED))
            return Input::Interrupted;
        if (!ok)
            return Input::Closed;
        if (got == 0)
            return Input::End;
        typed += QString::fromWCharArray(buffer, int(got));
        if (typed.endsWith(u'\n')) {
            typed.chop(1);
            if (typed.endsWith(u'\r'))
                typed.chop(1);
            line = typed;
            return Input::Line;
        }
    }
}

Input fromFile(HANDLE in, QString& line)
{
    for (;;) {
        const qsizetype newline = pending.indexOf('\n');
        if (newline >= 0) {
            QByteArray bytes = pending.left(newline);
            pending.remove(0, newline + 1);
            if (bytes.endsWith('\r'))
                bytes.chop(1);
            line = QString::fromLocal8Bit(bytes);
            return Input::Line;
        }
        if (inputEnded) {
            if (pending.isEmpty())
                return Input::End;
            line = QString::fromLocal8Bit(pending);
            pending.clear();
            return Input::Line;
        }
        char buffer[4096];
        DWORD got = 0;
        if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got == 0)
            inputEnded = true;
        else
            pending.append(buffer, qsizetype(got));
    }
}

} // namespace

void setUp(const std::function<void()>& onClose)
{
    closing = onClose;
    SetConsoleCtrlHandler(onControl, TRUE);
}

QString endKeys() { return QStringLiteral("Ctrl+Z and Enter"); }

QString arguments(int, char**)
{
    // The command line as one text: after the program's name, the rest as it stands.
    const QString line = QString::fromWCharArray(GetCommandLineW());
    qsizetype i = 0;
    if (line.startsWith(u'"')) {
        const qsizetype close = line.indexOf(u'"', 1);
        i = close < 0 ? line.size() : close + 1;
    }
    while (i < line.size() && line.at(i) != u' ' && line.at(i) != u'\t')
        ++i;
    while (i < line.size() && (line.at(i) == u' ' || line.at(i) == u'\t'))
        ++i;
    return line.mid(i);
}

Input readLine(QString& line)
{
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    return isConsole(in) ? fromConsole(in, line) : fromFile(in, line);
}

void write(const QString& text)
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (isConsole(out)) {
        const std::wstring w = wide(text);
        DWORD done = 0;
        WriteConsoleW(out, w.data(), DWORD(w.size()), &done, nullptr);
        return;
    }
    QByteArray bytes = text.toLocal8Bit();
    bytes.replace("\n", "\r\n");
    DWORD done = 0;
    WriteFile(out, bytes.constData(), DWORD(bytes.size()), &done, nullptr);
}

void setTitle(const QString& title) { SetConsoleTitleW(wide(title).c_str()); }

bool interactive() { return isConsole(GetStdHandle(STD_INPUT_HANDLE)); }

void waitForEnter()
{
    QString ignored;
    while (readLine(ignored) == Input::Interrupted) {
    }
}

QString Interpreter::path(const QString& localPath) const { return localPath; }

bool findInterpreter(Interpreter& interpreter, QString& error)
{
    interpreter = Interpreter();
    const std::optional<std::string> named = platform::commandInterpreter(platform::Win32Environment());
    if (!named) {
        // The system's own interpreter, found where the system keeps it.
        interpreter.program = QStringLiteral("cmd.exe");
    } else {
        interpreter.program = QString::fromStdString(*named);
        if (GetFileAttributesW(wide(interpreter.program).c_str()) == INVALID_FILE_ATTRIBUTES) {
            error = QStringLiteral("The command interpreter \"%1\" that Comspec names was not found. Set Comspec to "
                                   "the command interpreter, or remove it to use cmd.exe.")
                        .arg(interpreter.program);
            return false;
        }
    }
    interpreter.arguments = {QStringLiteral("/s"), QStringLiteral("/c")};
    return true;
}

Run runStep(const Interpreter& interpreter, const QString& stepFile, QString& error)
{
    // /s: the interpreter takes the text after /c as it stands, less its outer quotes.
    QString line = u'"' + interpreter.program + u'"';
    for (const QString& a : interpreter.arguments)
        line += u' ' + a;
    line += QStringLiteral(" \"\"") + stepFile + QStringLiteral("\"\"");
    std::wstring text = wide(line);   // CreateProcessW may write into it
    STARTUPINFOW si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof pi);
    if (!CreateProcessW(nullptr, text.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        error = QStringLiteral("The command interpreter \"%1\" could not be started: %2.")
                    .arg(interpreter.program, describe(GetLastError()));
        return Run::Failed;
    }
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    interrupted = false;
    return Run::Ended;
}

void removeMade(QFile& made)
{
    // While it was open nobody could rename or delete it (it is not opened for sharing that),
    // so what the name leads to the moment after it is closed is the file made.
    const bool held = made.isOpen();
    made.close();
    if (held)
        DeleteFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(made.fileName()).utf16()));
}

} // namespace recorder::console

// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32processes.h"
#include "platform/programname.h"

#include "win32environment.h"
#include "win32text.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace platform {

namespace {

// How create starts a program, beyond its command line.
struct Creation {
    std::wstring program;       // the program file; empty: the command line's first word
    bool inheritHandles = false;
    // A console program gets a console of its own, whatever console this program was given
    // (one it was started from, or the terminal Wine hands it).
    DWORD flags = CREATE_NEW_CONSOLE;
    HANDLE job = nullptr;       // a job the process joins before it runs
};

// Starts the command line in a normal window that gets the focus; the caller owns the handle.
bool create(const std::string& commandLine, const std::string& workDir, HANDLE& process, std::string& error,
            const Creation& how = Creation())
{
    if (commandLine.find_first_not_of(" \t") == std::string::npos) {
        error = "There is no program to start: the command line is empty.";
        return false;
    }
    std::wstring line = win32::widen(commandLine);   // CreateProcessW may write into it
    const std::wstring dir = win32::widen(workDir);
    STARTUPINFOW si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof pi);
    const DWORD flags = how.flags | (how.job ? CREATE_SUSPENDED : 0);
    if (!CreateProcessW(how.program.empty() ? nullptr : how.program.c_str(), line.data(), nullptr, nullptr,
                        how.inheritHandles, flags, nullptr, dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
        error = "\"" + commandLine + "\" could not be started: " + win32::describe(GetLastError());
        return false;
    }
    // In the job before it runs: whatever it starts joins the job too. Where the job cannot be
    // joined (a job of the caller's that allows none), it runs all the same.
    if (how.job)
        AssignProcessToJobObject(how.job, pi.hProcess);
    if (how.job)
        ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    process = pi.hProcess;
    return true;
}

// Sleeps on the handle and the message queue together until the handle is signalled,
// dispatching what arrives; false when the wait itself failed. A quit request is kept in quit
// for the program's own loop: the program is ending, and from then on only the handle is
// waited for.
bool waitServingMessages(HANDLE handle, std::optional<int>& quit, const bool* letGo = nullptr)
{
    for (;;) {
        if (letGo && *letGo)
            return true;
        if (quit)
            return WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0;
        const DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0)
            return true;
        if (r != WAIT_OBJECT_0 + 1)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = int(msg.wParam);
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (letGo && *letGo)
                return true;
        }
    }
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string h;
    for (const unsigned char c : bytes) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h.empty() ? std::string("-") : h;
}

// What the run's console program wrote to its pipe, once it has ended; nothing when it wrote
// nothing (its window was closed while the batch ran). Only what is there is read: another
// program started meanwhile could hold a copy of the pipe's end, and would keep a read waiting.
std::string pipeText(HANDLE pipe)
{
    std::string text;
    DWORD available = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        std::string part(available, '\0');
        DWORD read = 0;
        if (!ReadFile(pipe, part.data(), available, &read, nullptr) || read == 0)
            break;
        text.append(part.data(), read);
    }
    return text;
}

} // namespace

bool Win32Processes::start(const std::string& commandLine, const std::string& workDir, std::string& error)
{
    HANDLE process = nullptr;
    if (!create(commandLine, workDir, process, error))
        return false;
    CloseHandle(process);
    return true;
}

bool Win32Processes::startUnseen(const std::string& commandLine, const std::string& workDir, std::string& error)
{
    HANDLE process = nullptr;
    if (!create(commandLine, workDir, process, error, {std::wstring(), false, CREATE_NO_WINDOW, nullptr}))
        return false;
    CloseHandle(process);
    return true;
}

bool Win32Processes::startProgram(const std::string& program, const std::vector<std::string>& arguments,
                                  std::string& error)
{
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    Creation how;
    how.program = win32::widen(program);   // the program by its path, not searched for
    HANDLE process = nullptr;
    if (!create(windowsCommandLine(words), std::string(), process, error, how))
        return false;
    CloseHandle(process);
    return true;
}

bool Win32Processes::startAndWait(const std::string& commandLine, const std::string& workDir, std::string& error)
{
    // The handle from CreateProcess is kept: reopening by process id fails once a short
    // process has ended, and could reach another process that got the id since.
    HANDLE process = nullptr;
    if (!create(commandLine, workDir, process, error))
        return false;
    std::optional<int> quit;
    waitServingMessages(process, quit);
    if (quit)
        PostQuitMessage(*quit);
    CloseHandle(process);
    return true;
}

Win32Processes::Win32Processes(std::string runConsoleProgram)
    : m_runConsole(std::move(runConsoleProgram))
{
}

Win32Processes::Held Win32Processes::runHeld(const BatchRun& run, const std::string& interpreter,
                                             const std::string& line, BatchOutcome& outcome,
                                             std::string& error, std::optional<int>& quit)
{
    const std::wstring program =
        m_runConsole.empty() ? win32::programFolder() + L"\\quillan-run.exe" : win32::widen(m_runConsole);
    // The screen buffer comes back through a file of our own folder, held open here so that
    // quillan-run cannot remove it before it is read; let go, quillan-run removes it.
    std::string transcript;
    HANDLE transcriptFile = INVALID_HANDLE_VALUE;
    {
        const Win32Environment env;
        std::string folder, why;
        static unsigned counter = 0;
        if (tempFolder(env, folder, why)) {
            transcript = folder + "\\" + RunTempPrefix + std::to_string(GetCurrentProcessId()) + "-"
                       + std::to_string(GetTickCount64()) + "-" + std::to_string(++counter) + ".out";
            transcriptFile = CreateFileW(win32::widen(transcript).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
            if (transcriptFile == INVALID_HANDLE_VALUE)
                transcript.clear();
        }
    }
    const auto dropTranscript = [&](bool read) {
        if (transcriptFile == INVALID_HANDLE_VALUE)
            return;
        if (read) {
            std::string bytes;
            char buffer[65536];
            DWORD n = 0;
            while (ReadFile(transcriptFile, buffer, sizeof buffer, &n, nullptr) && n > 0)
                bytes.append(buffer, n);
            // Its end only, as a captured output keeps it.
            constexpr std::size_t max = 4u * 1024 * 1024;
            if (bytes.size() > max) {
                bytes.erase(0, bytes.size() - max);
                outcome.outputCut = true;
            }
            outcome.output = bytes;
            outcome.outputKept = true;
        }
        CloseHandle(transcriptFile);
        transcriptFile = INVALID_HANDLE_VALUE;
        if (read)
            DeleteFileW(win32::widen(transcript).c_str());
    };
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        dropTranscript(false);
        DeleteFileW(win32::widen(transcript).c_str());
        return Held::NotStarted;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    const std::string commandLine =
        "\"" + win32::narrow(program) + "\" "
        + std::to_string(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(writeEnd))) + " "
        + hex(run.endMarker) + " " + hex(interpreter) + " " + hex(run.runFile) + " " + hex(transcript) + " " + line;
    HANDLE process = nullptr;
    std::string notStarted;
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    const bool started =
        create(commandLine, run.workDir, process, notStarted, {program, true, CREATE_NEW_CONSOLE, job});
    CloseHandle(writeEnd);
    if (!started) {
        if (job)
            CloseHandle(job);
        CloseHandle(readEnd);
        dropTranscript(false);
        DeleteFileW(win32::widen(transcript).c_str());
        return Held::NotStarted;
    }
    m_job = job;
    waitServingMessages(process, quit, &m_letGo);
    m_job = nullptr;
    if (job)
        CloseHandle(job);   // no limit asks the system to end the job with its handle
    const bool goesOn = m_letGo && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    if (goesOn) {
        CloseHandle(readEnd);
        dropTranscript(false);
        outcome.letGo = true;
        return Held::Ran;
    }
    std::string text = pipeText(readEnd);
    CloseHandle(readEnd);
    outcome.stopped = m_stopped;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text == "nowindow" || text.rfind("failed ", 0) == 0) {
        dropTranscript(false);
        DeleteFileW(win32::widen(transcript).c_str());
        if (text == "nowindow")
            return Held::NoWindow;
        error = text.substr(7);
        return Held::Failed;
    }
    dropTranscript(true);
    int known = 0;
    int code = 0;
    char end[16] = {};
    if (std::sscanf(text.c_str(), "exit %d %d end %15s", &known, &code, end) == 3) {
        outcome.exitKnown = known == 1;
        outcome.exitCode = code;
        const std::string e = end;
        outcome.end = e == "Reached" ? BatchOutcome::End::Reached
                    : e == "Early"   ? BatchOutcome::End::Early : BatchOutcome::End::Unknown;
    } else if (!m_stopped) {
        // The window was closed while the batch ran: the run ended there, and nothing more is known.
        outcome.windowClosed = true;
    }
    return Held::Ran;
}

void Win32Processes::stopRun()
{
    if (!m_job || m_stopped || m_letGo)
        return;
    m_stopped = true;
    TerminateJobObject(static_cast<HANDLE>(m_job), 1);
}

bool Win32Processes::letRunGo()
{
    if (!m_job)
        return false;
    m_letGo = true;
    return true;
}

bool Win32Processes::runBatch(const BatchRun& run, BatchOutcome& outcome, std::string& error)
{
    outcome = BatchOutcome();
    m_stopped = false;
    m_letGo = false;
    if (run.commandLine.find_first_not_of(" \t") == std::string::npos) {
        error = "There is no program to start: the command line is empty.";
        return false;
    }
    // The interpreter runs the line as the shell would, parsed once, with the parameters as
    // typed.
    std::wstring comspec(MAX_PATH, L'\0');
    const DWORD n = GetEnvironmentVariableW(L"ComSpec", comspec.data(), DWORD(comspec.size()));
    comspec.resize(n > 0 && n < comspec.size() ? n : 0);
    const std::string interpreter = comspec.empty() ? std::string("cmd.exe") : win32::narrow(comspec);
    const std::string line = "\"" + interpreter + "\" /d /c \"" + run.commandLine;
    std::optional<int> quit;
    // It shares the console of a small program of ours, which outlives it: the end marker is
    // looked for in what the window shows, and a run that ended early is held there until a
    // key. Closing that window ends that program, never this one.
    const Held held = runHeld(run, interpreter, line + "\"", outcome, error, quit);
    if (held == Held::Ran || held == Held::Failed) {
        if (quit)
            PostQuitMessage(*quit);
        return held == Held::Ran;
    }
    outcome = BatchOutcome();
    // Without it the interpreter gets a console of its own that ends with it, and holds a
    // failing status itself; a batch that reaches its trailer pauses there and ends with status
    // 0. After an unclosed quote in the parameters that hold would become part of the last one.
    const bool hold = std::count(run.commandLine.begin(), run.commandLine.end(), '"') % 2 == 0;
    HANDLE process = nullptr;
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!create(line + (hold ? " & if errorlevel 1 pause\"" : "\""), run.workDir, process, error,
                {std::wstring(), false, CREATE_NEW_CONSOLE, job})) {
        if (job)
            CloseHandle(job);
        return false;
    }
    m_job = job;
    waitServingMessages(process, quit, &m_letGo);
    m_job = nullptr;
    if (job)
        CloseHandle(job);
    outcome.stopped = m_stopped;
    outcome.noOutputWhy = "What the console showed was not kept: that needs quillan-run.exe beside the program.";
    if (m_letGo && WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
        outcome.letGo = true;
        CloseHandle(process);
        return true;
    }
    DWORD code = 0;
    if (GetExitCodeProcess(process, &code) && code != STILL_ACTIVE) {
        outcome.exitKnown = true;
        outcome.exitCode = int(code);
    }
    CloseHandle(process);
    if (quit)
        PostQuitMessage(*quit);
    return true;
}

bool Win32Processes::tempFolder(const Environment& env, std::string& folder, std::string& error)
{
    // Not "tmp", which may name any folder (or none, and then the drive's root): a folder of
    // ours under the user's local application data, which other users cannot enter.
    std::wstring local = win32::widen(env.get("LOCALAPPDATA").value_or(std::string()));
    const bool absolute = local.size() > 2 && ((local[1] == L':' && (local[2] == L'\\' || local[2] == L'/'))
                                               || (local[0] == L'\\' && local[1] == L'\\'));
    if (!absolute)
        local = win32::localAppData();
    while (local.size() > 3 && (local.back() == L'\\' || local.back() == L'/'))
        local.pop_back();
    if (local.empty()) {
        error = "The temporary folder could not be made: the folder for your local application data is not "
                "known. Set LOCALAPPDATA to a folder of yours.";
        return false;
    }
    std::wstring path = local;
    for (const wchar_t* part : {ProgramNameWide, L"Temp"}) {
        path += L'\\';
        path += part;
        if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            error = "The temporary folder \"" + win32::narrow(path) + "\" could not be created: "
                  + win32::describe(GetLastError());
            return false;
        }
        // A junction or link put in its place would lead our files elsewhere.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)
            || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !win32::ownedByThisUser(path)) {
            error = "The temporary folder \"" + win32::narrow(path) + "\" is not a folder of yours. Remove it, "
                    "or set LOCALAPPDATA to a folder of yours.";
            return false;
        }
    }
    folder = win32::narrow(path);
    return true;
}

bool Win32Processes::startShell(const Environment& env, std::string& error)
{
    const std::string comspec = commandInterpreter(env).value_or(std::string());
    if (comspec.empty()) {
        error = "The environment variable Comspec is not set. It names the command interpreter "
                "that MS-DOS Shell opens.";
        return false;
    }
    // An unquoted program path with a blank would make the system try its first part.
    const bool quote = comspec.find(' ') != std::string::npos && comspec.front() != '"';
    return start(quote ? "\"" + comspec + "\"" : comspec, std::string(), error);
}

} // namespace platform

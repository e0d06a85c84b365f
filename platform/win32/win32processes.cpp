#include "win32processes.h"

#include "win32text.h"

#include <windows.h>

#include <algorithm>

namespace platform {

namespace {

// Starts the command line in a normal window that gets the focus; the caller owns the handle.
bool create(const std::string& commandLine, const std::string& workDir, HANDLE& process, std::string& error)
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
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
        error = "\"" + commandLine + "\" could not be started: " + win32::describe(GetLastError());
        return false;
    }
    CloseHandle(pi.hThread);
    process = pi.hProcess;
    return true;
}

// Sleeps on the process and the message queue together until the process ends, dispatching
// what arrives. A quit request is left for the program's own loop.
void waitServingMessages(HANDLE process)
{
    bool quit = false;
    int quitCode = 0;
    for (;;) {
        if (quit) {
            // The program is ending: no more messages to serve, only the process to outlive.
            WaitForSingleObject(process, INFINITE);
            break;
        }
        const DWORD r = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
        if (r != WAIT_OBJECT_0 + 1)
            break;   // ended, or the wait itself failed: either way there is nothing left to wait for
        MSG msg;
        while (!quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = int(msg.wParam);
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (quit)
        PostQuitMessage(quitCode);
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

bool Win32Processes::startAndWait(const std::string& commandLine, const std::string& workDir, std::string& error)
{
    // The handle from CreateProcess is kept: reopening by process id fails once a short
    // process has ended, and could reach another process that got the id since.
    HANDLE process = nullptr;
    if (!create(commandLine, workDir, process, error))
        return false;
    waitServingMessages(process);
    CloseHandle(process);
    return true;
}

bool Win32Processes::runBatch(const BatchRun& run, BatchOutcome& outcome, std::string& error)
{
    outcome = BatchOutcome();
    if (run.commandLine.find_first_not_of(" \t") == std::string::npos) {
        error = "There is no program to start: the command line is empty.";
        return false;
    }
    // The interpreter runs the line as the shell would, parsed once, with the parameters as
    // typed. A failing status keeps the window open until a key, as the pause trailer would
    // have; a batch that reaches its trailer pauses there and ends with status 0.
    std::wstring comspec(MAX_PATH, L'\0');
    const DWORD n = GetEnvironmentVariableW(L"ComSpec", comspec.data(), DWORD(comspec.size()));
    comspec.resize(n > 0 && n < comspec.size() ? n : 0);
    const std::string interpreter = comspec.empty() ? std::string("cmd.exe") : win32::narrow(comspec);
    // After an unclosed quote in the parameters the hold would become part of the last one.
    const bool hold = std::count(run.commandLine.begin(), run.commandLine.end(), '"') % 2 == 0;
    const std::string line = "\"" + interpreter + "\" /d /c \"" + run.commandLine
                           + (hold ? " & if errorlevel 1 pause\"" : "\"");
    HANDLE process = nullptr;
    if (!create(line, run.workDir, process, error))
        return false;
    waitServingMessages(process);
    DWORD code = 0;
    if (GetExitCodeProcess(process, &code) && code != STILL_ACTIVE) {
        outcome.exitKnown = true;
        outcome.exitCode = int(code);
    }
    CloseHandle(process);
    return true;
}

bool Win32Processes::tempFolder(const Environment& env, std::string& folder, std::string&)
{
    folder = env.get("tmp").value_or(std::string());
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

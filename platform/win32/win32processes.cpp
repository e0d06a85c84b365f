#include "win32processes.h"

#include "win32text.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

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

// Sleeps on the handle and the message queue together until the handle is signalled,
// dispatching what arrives; false when the wait itself failed. A quit request is kept in quit
// for the program's own loop: the program is ending, and from then on only the handle is
// waited for.
bool waitServingMessages(HANDLE handle, std::optional<int>& quit)
{
    for (;;) {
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
        }
    }
}

// Ctrl+C and Ctrl+Break in the run's window are meant for the batch, and closing the window
// ends the run: this program shares that console and is not to end by them. (Windows ends a
// process at a close whatever its handler says: there the window has no close button.)
BOOL WINAPI keepRunning(DWORD event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT;
}

bool isModifier(WORD key)
{
    switch (key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LWIN: case VK_RWIN:
    case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
        return true;
    default:
        return false;
    }
}

// A console of this program's own for a batch run. The interpreter shares it, so it stays open
// once the interpreter has ended: its text can be read for the end marker, and the window held
// until a key. Given back (FreeConsole) when this ends; the program's standard handles are
// put back as they were.
class RunConsole {
public:
    RunConsole() = default;
    RunConsole(const RunConsole&) = delete;
    RunConsole& operator=(const RunConsole&) = delete;
    ~RunConsole() { close(); }

    // False when there is none to be had in a window of its own: this program has a console
    // already, or the console shows no window (no display; a terminal program's tab, whose
    // closing would end this program too).
    bool open(const std::wstring& title)
    {
        for (int i = 0; i < 3; ++i)
            m_saved[i] = GetStdHandle(Standard[i]);
        if (!AllocConsole())
            return false;
        m_open = true;
        const HWND window = GetConsoleWindow();
        m_in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
        m_out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
        if (!window || !IsWindowVisible(window) || m_in == INVALID_HANDLE_VALUE || m_out == INVALID_HANDLE_VALUE) {
            close();
            return false;
        }
        // Closing the window would end this program with it, unsaved text and all: the batch
        // ends the window, or a key after it; Ctrl+C stops the batch. The window is this run's
        // alone and goes with it.
        if (const HMENU menu = GetSystemMenu(window, FALSE))
            DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND);
        // Where the window's menu cannot be reached from here, the title bar loses its buttons.
        SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) & ~LONG_PTR(WS_SYSMENU));
        SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        SetConsoleCtrlHandler(keepRunning, TRUE);   // after AllocConsole, which resets the handlers
        SetConsoleTitleW(title.c_str());
        // The interpreter takes its standard handles from this program's.
        SetStdHandle(STD_INPUT_HANDLE, m_in);
        SetStdHandle(STD_OUTPUT_HANDLE, m_out);
        SetStdHandle(STD_ERROR_HANDLE, m_out);
        return true;
    }

    void close()
    {
        if (!m_open)
            return;
        if (m_in != INVALID_HANDLE_VALUE)
            CloseHandle(m_in);
        if (m_out != INVALID_HANDLE_VALUE)
            CloseHandle(m_out);
        m_in = m_out = INVALID_HANDLE_VALUE;
        FreeConsole();
        for (int i = 0; i < 3; ++i)
            SetStdHandle(Standard[i], m_saved[i]);
        m_open = false;
    }

    // The text of the last rows of the active screen buffer, up to the cursor's, as UTF-8;
    // nothing when it cannot be read. A row's text runs on into the next one, as a long line
    // wraps.
    std::optional<std::string> lastRows(SHORT rows) const
    {
        // The batch may have made another buffer the active one: CONOUT$ is that one.
        const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
        if (out == INVALID_HANDLE_VALUE)
            return std::nullopt;
        std::optional<std::string> text;
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (GetConsoleScreenBufferInfo(out, &info) && info.dwSize.X > 0) {
            const SHORT last = info.dwCursorPosition.Y;
            const SHORT first = last > rows ? SHORT(last - rows) : SHORT(0);
            std::wstring wide(std::size_t(info.dwSize.X) * std::size_t(last - first + 1), L' ');
            DWORD read = 0;
            if (ReadConsoleOutputCharacterW(out, wide.data(), DWORD(wide.size()), COORD{0, first}, &read)) {
                wide.resize(std::min<std::size_t>(read, wide.size()));
                text = win32::narrow(wide);
            }
        }
        CloseHandle(out);
        return text;
    }

    // Writes the prompt and sleeps until a key is pressed in the window, serving messages.
    void holdUntilKey(const std::wstring& prompt, std::optional<int>& quit)
    {
        DWORD written = 0;
        WriteConsoleW(m_out, prompt.data(), DWORD(prompt.size()), &written, nullptr);
        // What was typed during the run, or the rest of the key that ended a PAUSE, is no answer.
        FlushConsoleInputBuffer(m_in);
        while (waitServingMessages(m_in, quit)) {
            INPUT_RECORD records[32];
            DWORD n = 0;
            if (!ReadConsoleInputW(m_in, records, 32, &n))
                return;
            for (DWORD i = 0; i < n; ++i) {
                const INPUT_RECORD& r = records[i];
                if (r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown && !isModifier(r.Event.KeyEvent.wVirtualKeyCode))
                    return;
            }
        }
    }

private:
    static constexpr DWORD Standard[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    bool m_open = false;
    HANDLE m_in = INVALID_HANDLE_VALUE;
    HANDLE m_out = INVALID_HANDLE_VALUE;
    HANDLE m_saved[3] = {};
};

// The trailer's marker and the pause prompt after it are the last things a run that reached its
// end shows; the rows above allow for a narrow window, echoed commands and a long prompt.
constexpr SHORT EndRows = 50;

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
    std::optional<int> quit;
    waitServingMessages(process, quit);
    if (quit)
        PostQuitMessage(*quit);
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
    // typed. It shares a console of this program's own, which outlives it: the end marker is
    // looked for in what the window shows, and a run that ended early is held there until a key.
    std::wstring comspec(MAX_PATH, L'\0');
    const DWORD n = GetEnvironmentVariableW(L"ComSpec", comspec.data(), DWORD(comspec.size()));
    comspec.resize(n > 0 && n < comspec.size() ? n : 0);
    const std::string interpreter = comspec.empty() ? std::string("cmd.exe") : win32::narrow(comspec);
    RunConsole console;
    const bool ownConsole = console.open(win32::widen(interpreter));
    // Without one the interpreter gets a console of its own that ends with it, and holds a
    // failing status itself; a batch that reaches its trailer pauses there and ends with status
    // 0. After an unclosed quote in the parameters that hold would become part of the last one.
    const bool hold = !ownConsole && std::count(run.commandLine.begin(), run.commandLine.end(), '"') % 2 == 0;
    const std::string line = "\"" + interpreter + "\" /d /c \"" + run.commandLine
                           + (hold ? " & if errorlevel 1 pause\"" : "\"");
    HANDLE process = nullptr;
    if (!create(line, run.workDir, process, error))
        return false;
    std::optional<int> quit;
    waitServingMessages(process, quit);
    DWORD code = 0;
    if (GetExitCodeProcess(process, &code) && code != STILL_ACTIVE) {
        outcome.exitKnown = true;
        outcome.exitCode = int(code);
    }
    CloseHandle(process);
    if (ownConsole) {
        if (const std::optional<std::string> shown = console.lastRows(EndRows))
            outcome.end = runEnd(run.endMarker, *shown);
        if (keepsWindowOpen(outcome)) {
            const std::string status = outcome.exitKnown ? std::to_string(outcome.exitCode) : std::string("unknown");
            console.holdUntilKey(win32::widen("\r\n*** The batch file stopped before its end (exit status " + status
                                              + "). Press a key to close this window."),
                                 quit);
        }
        console.close();
    }
    if (quit)
        PostQuitMessage(*quit);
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

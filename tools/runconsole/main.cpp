// SPDX-License-Identifier: GPL-3.0-or-later
// quillan-run: shows a batch run in a console of its own, for the editor, which has none.
//   quillan-run RESULT MARKER TITLE RUN-FILE TRANSCRIPT COMMAND-LINE
// RESULT: the handle (a number) of a pipe the editor made and this program inherited; MARKER:
// the end marker in hex UTF-8, "-" when there is none; TITLE: the window's title in hex UTF-8;
// RUN-FILE: in hex UTF-8 ("-": none), a file removed once the run is over (after any hold), also
// when the editor has closed meanwhile; TRANSCRIPT: in hex UTF-8 ("-": none), a file the editor made
// and holds open, which receives the whole screen buffer as UTF-8 once the interpreter has ended,
// and is removed at the end unless the editor still holds it; COMMAND-LINE: the interpreter's
// command line, started as it stands.
// The console is this program's: the interpreter shares it, so it stays open once the
// interpreter has ended, is read for the end marker and held until a key after an early end.
// Closing the window ends this program and the run, never the editor. Writes to RESULT, once
// the interpreter has ended (before any hold):
//   "exit <1 when known, else 0> <status> end <Unknown|Reached|Early>"
//   "nowindow"           the console shows no window: nothing was run
//   "failed <message>"   the interpreter could not be started
#include "platform/processes.h"
#include "platform/win32/win32text.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>

namespace {

// The next word of a Windows command line (no quotes in the words of ours), and where the rest
// begins.
std::wstring word(const std::wstring& line, std::size_t& at)
{
    while (at < line.size() && (line[at] == L' ' || line[at] == L'\t'))
        ++at;
    std::wstring w;
    bool quoted = false;
    for (; at < line.size() && (quoted || (line[at] != L' ' && line[at] != L'\t')); ++at) {
        if (line[at] == L'"')
            quoted = !quoted;
        else
            w += line[at];
    }
    while (at < line.size() && (line[at] == L' ' || line[at] == L'\t'))
        ++at;
    return w;
}

std::optional<std::string> fromHex(const std::wstring& hex)
{
    if (hex == L"-")
        return std::string();
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (std::size_t j = i; j < i + 2; ++j) {
            const wchar_t c = hex[j];
            const int digit = c >= L'0' && c <= L'9' ? c - L'0'
                            : c >= L'a' && c <= L'f' ? c - L'a' + 10
                            : c >= L'A' && c <= L'F' ? c - L'A' + 10 : -1;
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + digit;
        }
        bytes += char(value);
    }
    return bytes;
}

// Ctrl+C and Ctrl+Break are meant for the batch: this program stays to tell how it ended.
// Closing the window ends it, as it ends the run.
BOOL WINAPI ignoreBreak(DWORD event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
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

// The text of the last rows of the active screen buffer, up to the cursor's, as UTF-8; nothing
// when it cannot be read. A row's text runs on into the next one, as a long line wraps.
std::optional<std::string> lastRows(SHORT rows)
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
            text = platform::win32::narrow(wide);
        }
    }
    CloseHandle(out);
    return text;
}

// The whole active screen buffer up to the cursor's row, each row without its trailing blanks,
// as UTF-8 lines; the console hands out its characters as they are shown, whatever its code page.
void writeScreen(const std::string& path)
{
    const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return;
    std::string text;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out, &info) && info.dwSize.X > 0) {
        const std::size_t width = std::size_t(info.dwSize.X);
        const std::size_t rows = std::size_t(info.dwCursorPosition.Y) + 1;
        std::wstring wide(width * rows, L' ');
        DWORD read = 0;
        if (ReadConsoleOutputCharacterW(out, wide.data(), DWORD(wide.size()), COORD{0, 0}, &read)) {
            wide.resize(std::min<std::size_t>(read, wide.size()));
            std::wstring lines;
            for (std::size_t at = 0; at < wide.size(); at += width) {
                std::wstring row = wide.substr(at, width);
                row.erase(row.find_last_not_of(L' ') + 1);
                lines += row + L"\r\n";
            }
            text = platform::win32::narrow(lines);
        }
    }
    CloseHandle(out);
    const HANDLE file = CreateFileW(platform::win32::widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, TRUNCATE_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
}

// Writes the prompt and sleeps until a key is pressed in the window.
void holdUntilKey(HANDLE in, HANDLE out, const std::wstring& prompt)
{
    DWORD written = 0;
    WriteConsoleW(out, prompt.data(), DWORD(prompt.size()), &written, nullptr);
    // What was typed during the run, or the rest of the key that ended a PAUSE, is no answer.
    FlushConsoleInputBuffer(in);
    while (WaitForSingleObject(in, INFINITE) == WAIT_OBJECT_0) {
        INPUT_RECORD records[32];
        DWORD n = 0;
        if (!ReadConsoleInputW(in, records, 32, &n))
            return;
        for (DWORD i = 0; i < n; ++i) {
            const INPUT_RECORD& r = records[i];
            if (r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown && !isModifier(r.Event.KeyEvent.wVirtualKeyCode))
                return;
        }
    }
}

void tell(HANDLE result, const std::string& text)
{
    const std::string line = text + "\n";
    DWORD written = 0;
    WriteFile(result, line.data(), DWORD(line.size()), &written, nullptr);
    CloseHandle(result);
}

const char* endName(platform::BatchOutcome::End end)
{
    switch (end) {
    case platform::BatchOutcome::End::Reached: return "Reached";
    case platform::BatchOutcome::End::Early: return "Early";
    default: return "Unknown";
    }
}

// The trailer's marker and the pause prompt after it are the last things a run that reached its
// end shows; the rows above allow for a narrow window, echoed commands and a long prompt.
constexpr SHORT EndRows = 50;

} // namespace

int main()
{
    const std::wstring args = GetCommandLineW();
    std::size_t at = 0;
    word(args, at);
    const std::wstring resultWord = word(args, at);
    const std::optional<std::string> marker = fromHex(word(args, at));
    const std::optional<std::string> title = fromHex(word(args, at));
    const std::optional<std::string> runFile = fromHex(word(args, at));
    const std::optional<std::string> transcript = fromHex(word(args, at));
    std::wstring line = args.substr(std::min(at, args.size()));
    wchar_t* end = nullptr;
    const unsigned long long resultValue = std::wcstoull(resultWord.c_str(), &end, 10);
    if (resultWord.empty() || *end != L'\0' || !marker || !title || !runFile || !transcript || line.empty())
        return 2;
    const HANDLE result = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(resultValue));

    SetConsoleCtrlHandler(ignoreBreak, TRUE);
    const HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    const HWND window = GetConsoleWindow();
    // A console no one sees cannot be held until a key: the editor runs the batch as before.
    if (!window || !IsWindowVisible(window) || in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) {
        tell(result, "nowindow");
        return 0;
    }
    SetConsoleTitleW(platform::win32::widen(*title).c_str());
    // The interpreter takes its standard handles from this program's.
    SetStdHandle(STD_INPUT_HANDLE, in);
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    SetStdHandle(STD_ERROR_HANDLE, out);

    STARTUPINFOW si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof pi);
    // No handle of ours is handed on: the result pipe ends with this program.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        tell(result, "failed \"" + platform::win32::narrow(line) + "\" could not be started: "
                         + platform::win32::describe(GetLastError()));
        return 1;
    }
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    platform::BatchOutcome outcome;
    DWORD code = 0;
    if (GetExitCodeProcess(pi.hProcess, &code) && code != STILL_ACTIVE) {
        outcome.exitKnown = true;
        outcome.exitCode = int(code);
    }
    CloseHandle(pi.hProcess);
    if (!transcript->empty())
        writeScreen(*transcript);
    if (const std::optional<std::string> shown = lastRows(EndRows))
        outcome.end = platform::runEnd(*marker, *shown);
    // Told before the hold: closing the window then loses nothing of what was learnt.
    tell(result, "exit " + std::string(outcome.exitKnown ? "1 " : "0 ") + std::to_string(outcome.exitCode) + " end "
                     + endName(outcome.end));
    if (platform::keepsWindowOpen(outcome))
        holdUntilKey(in, out, platform::win32::widen("\r\n" + platform::endSentence(outcome) + ". Press a key to close this window."));
    // The run is over once its window lets go.
    if (!runFile->empty())
        DeleteFileW(platform::win32::widen(*runFile).c_str());
    // Refused while the editor holds it to read; gone when the editor let the run go.
    if (!transcript->empty())
        DeleteFileW(platform::win32::widen(*transcript).c_str());
    CloseHandle(in);
    CloseHandle(out);
    return 0;
}

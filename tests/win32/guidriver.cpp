// SPDX-License-Identifier: GPL-3.0-or-later
#include "guidriver.h"

#include <QImage>
#include <QString>

#include <tlhelp32.h>

#include <cstring>
#include <map>

namespace guidriver {

namespace {

// EnumWindows calls this once per top-level window, and the vector that windows() fills travels
// through the LPARAM. Hidden windows are left out, yet TRUE is returned for them as well, because
// FALSE would end the enumeration early.
BOOL CALLBACK collect(HWND handle, LPARAM into)
{
    if (!IsWindowVisible(handle))
        return TRUE;
    Window w;
    w.handle = handle;
    GetWindowThreadProcessId(handle, &w.process);
    // Zeroed buffers leave an empty string when a call fails or the window has no caption. A
    // caption is cut at 511 characters.
    wchar_t text[512] = {};
    GetWindowTextW(handle, text, 512);
    w.caption = text;
    wchar_t name[256] = {};
    GetClassNameW(handle, name, 256);
    w.className = name;
    reinterpret_cast<std::vector<Window>*>(into)->push_back(std::move(w));
    return TRUE;
}

// All three sharing modes are granted so that a file another program still holds open for writing
// can be read. Failure gives INVALID_HANDLE_VALUE, not null.
HANDLE openForReading(const std::wstring& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The keys that sit apart from the typing keys send an extended scan code.
bool extended(WORD vk)
{
    switch (vk) {
    case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT: case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
    case VK_INSERT: case VK_DELETE:
        return true;
    default:
        return false;
    }
}

INPUT keyInput(WORD vk, bool up)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    // The extended flag has to go with both the press and the release of such a key; without it
    // the scan code names the numeric keypad's key.
    in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (extended(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
    return in;
}

// A name is looked up in the table first; the rows holding 0 and all names without a row go
// through the keyboard layout by a single character. An empty name makes at(0) throw.
WORD virtualKey(const std::string& name)
{
    static const std::map<std::string, WORD> named = {
        {"Return", VK_RETURN}, {"Tab", VK_TAB}, {"space", VK_SPACE}, {"Escape", VK_ESCAPE},
        {"BackSpace", VK_BACK}, {"Home", VK_HOME}, {"End", VK_END}, {"Up", VK_UP}, {"Down", VK_DOWN},
        {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Delete", VK_DELETE},
        {"F1", VK_F1}, {"F5", VK_F5}, {"bracketright", 0}, {"slash", 0}};
    const auto it = named.find(name);
    if (it != named.end() && it->second)
        return it->second;
    const wchar_t c = name == "bracketright" ? L']' : name == "slash" ? L'/' : wchar_t(name.at(0));
    // Only the key code is kept and the shift state is dropped, so "A" and "a" press the same key.
    // A combination has to name shift itself.
    return WORD(LOBYTE(VkKeyScanW(c)));
}

// One SendInput call puts the whole batch into the input stream without other input in between.
// The vector comes back empty, ready for the next batch.
void send(std::vector<INPUT>& inputs)
{
    if (!inputs.empty())
        SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
    inputs.clear();
}

} // namespace

std::vector<Window> windows()
{
    std::vector<Window> list;
    EnumWindows(collect, reinterpret_cast<LPARAM>(&list));
    return list;
}

// The first visible window whose caption contains the text wins, case-sensitively. An empty text
// matches the first window listed, and null means no match.
HWND windowWith(const std::wstring& captionPart)
{
    for (const Window& w : windows())
        if (w.caption.find(captionPart) != std::wstring::npos)
            return w.handle;
    return nullptr;
}

HWND windowNamed(const std::wstring& caption)
{
    for (const Window& w : windows())
        if (w.caption == caption)
            return w.handle;
    return nullptr;
}

// An open menu is recognised by a visible window of that process whose class name contains
// "Popup", in exactly that case.
bool menuOpen(DWORD process)
{
    for (const Window& w : windows())
        if (w.process == process && w.className.find(L"Popup") != std::wstring::npos)
            return true;
    return false;
}

bool activate(HWND window)
{
    if (!window || !IsWindow(window))
        return false;
    // A window that has just been shown becomes the active one by itself; else it is asked to.
    if (!waitFor(3, [window] { return GetForegroundWindow() == window; })) {
        SetForegroundWindow(window);
        if (!waitFor(10, [window] { return GetForegroundWindow() == window; }))
            return false;
    }
    // WM_NULL has no effect of its own, but a reply from another thread's window comes only once
    // that thread handles messages. Success therefore means the window is in front and answered
    // within 10 seconds.
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored) != 0;
}

// Each entry is one combination, sent as its own batch. "ctrl+shift+s" holds VK_CONTROL and
// VK_SHIFT, then takes "s" from position 11: ctrl down, shift down, s down, s up, shift up, ctrl
// up.
void keys(const std::vector<std::string>& names)
{
    std::vector<INPUT> inputs;
    for (const std::string& combination : names) {
        std::vector<WORD> held;
        std::size_t at = 0;
        // A plus sign at the very end is the key, not a separator. In "ctrl++" the first plus, at
        // 4, splits; the second, at 5, fails the size test and is left as the key name.
        for (std::size_t plus; (plus = combination.find('+', at)) != std::string::npos && plus + 1 < combination.size();
             at = plus + 1) {
            const std::string modifier = combination.substr(at, plus - at);
            // Whatever is neither "ctrl" nor "alt" counts as shift.
            held.push_back(modifier == "ctrl" ? VK_CONTROL : modifier == "alt" ? VK_MENU : VK_SHIFT);
        }
        for (WORD m : held)
            inputs.push_back(keyInput(m, false));
        const WORD vk = virtualKey(combination.substr(at));
        inputs.push_back(keyInput(vk, false));
        inputs.push_back(keyInput(vk, true));
        for (auto m = held.rbegin(); m != held.rend(); ++m)
            inputs.push_back(keyInput(*m, true));
        send(inputs);
    }
}

void type(const std::wstring& text)
{
    std::vector<INPUT> inputs;
    for (const wchar_t c : text) {
        const SHORT scan = VkKeyScanW(c);
        // The high byte of the result holds the modifiers: 1 is Shift, 2 Ctrl, 4 Alt. The mask 6
        // thus catches characters that need Ctrl or Alt, AltGr included, and -1 means the layout
        // has no key for it.
        if (scan == -1 || (HIBYTE(scan) & 6)) {
            // No key of the layout gives it alone (or with Shift): sent as the character itself.
            for (const DWORD up : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
                INPUT input{};
                input.type = INPUT_KEYBOARD;
                // For KEYEVENTF_UNICODE the scan field carries the UTF-16 unit and wVk must stay
                // 0. A character outside the basic plane arrives here as two units, one after the
                // other.
                input.ki.wScan = c;
                input.ki.dwFlags = KEYEVENTF_UNICODE | up;
                inputs.push_back(input);
            }
            continue;
        }
        const WORD vk = LOBYTE(scan);
        const bool shift = HIBYTE(scan) & 1;
        if (shift)
            inputs.push_back(keyInput(VK_SHIFT, false));
        inputs.push_back(keyInput(vk, false));
        inputs.push_back(keyInput(vk, true));
        if (shift)
            inputs.push_back(keyInput(VK_SHIFT, true));
    }
    send(inputs);
}

// Coordinates are screen coordinates. A count of 2 queues down, up, down, up in one batch, so the
// clicks follow closely enough for a double click; 0 only moves the cursor.
void click(int x, int y, int count)
{
    SetCursorPos(x, y);
    std::vector<INPUT> inputs;
    for (int i = 0; i < count; ++i)
        for (DWORD flag : {DWORD(MOUSEEVENTF_LEFTDOWN), DWORD(MOUSEEVENTF_LEFTUP)}) {
            INPUT in{};
            in.type = INPUT_MOUSE;
            in.mi.dwFlags = flag;
            inputs.push_back(in);
        }
    send(inputs);
}

// A directory counts as existing too.
bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool readBytes(const std::wstring& path, std::string& bytes)
{
    bytes.clear();
    const HANDLE file = openForReading(path);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    // A successful read of 0 bytes marks the end of the file. A failed read also ends the loop but
    // leaves ok false, with the bytes read so far still in the result.
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got)
        bytes.append(buffer, got);
    CloseHandle(file);
    return ok;
}

bool writeBytes(const std::wstring& path, const std::string& bytes)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    // CloseHandle stands first so that it runs even after a failed write; the other order would
    // skip it and leak the handle.
    return CloseHandle(file) && ok;
}

// An empty result stands for a missing key or value, a type other than the two string types, text
// too long for the buffer, or a value that is itself empty. REG_EXPAND_SZ text comes back with its
// variables unexpanded.
std::wstring registryText(HKEY root, const std::wstring& key, const std::wstring& value)
{
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return {};
    wchar_t data[2048] = {};
    // Registry strings may be stored without a terminator. Holding back one element leaves 4094 of
    // the 4096 bytes for data, so the zeroed last element always ends the string.
    DWORD type = 0, size = sizeof data - sizeof(wchar_t);
    const bool ok = RegQueryValueExW(k, value.empty() ? nullptr : value.c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS
                 && (type == REG_SZ || type == REG_EXPAND_SZ);
    RegCloseKey(k);
    return ok ? std::wstring(data) : std::wstring();
}

namespace {

bool startProcess(const std::wstring& commandLine, PROCESS_INFORMATION& pi)
{
    // CreateProcessW may write into its command line, so it gets a modifiable copy. On success the
    // caller owns both handles in pi.
    std::wstring line = commandLine;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
}

} // namespace

bool start(const std::wstring& commandLine)
{
    PROCESS_INFORMATION pi{};
    if (!startProcess(commandLine, pi))
        return false;
    // Closing the handles does not end the process; it runs on without being waited for.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// Gives the exit code, or -1 when the process could not start or ran out of time. A process ended
// here gets exit code 1, but code is not read again, so the caller still sees -1.
int run(const std::wstring& commandLine, double seconds)
{
    PROCESS_INFORMATION pi{};
    if (!startProcess(commandLine, pi))
        return -1;
    CloseHandle(pi.hThread);
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(pi.hProcess, DWORD(seconds * 1000)) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    return int(code);
}

namespace {

// Names are compared without regard to case against the bare file name of the executable, so a
// program given with its folder finds nothing.
std::vector<DWORD> processesOf(const std::wstring& program)
{
    std::vector<DWORD> found;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry;
    // Process32FirstW fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, program.c_str()) == 0)
            found.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return found;
}

} // namespace

int endAll(const std::wstring& program)
{
    int ended = 0;
    for (DWORD pid : processesOf(program)) {
        // SYNCHRONIZE is needed for the wait below. Processes that cannot be opened are skipped
        // and not counted.
        const HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (!p)
            continue;
        if (TerminateProcess(p, 1)) {
            // TerminateProcess returns before the process is really gone, so its end is awaited,
            // for up to 10 seconds.
            WaitForSingleObject(p, 10000);
            ++ended;
        }
        CloseHandle(p);
    }
    return ended;
}

std::wstring consoleText(const std::wstring& program, HWND* window)
{
    if (window)
        *window = nullptr;
    // A process can be attached to only one console, so AttachConsole would fail while this one
    // still had its own. That console is not restored afterwards.
    FreeConsole();
    bool attached = false;
    for (DWORD pid : processesOf(program))
        if ((attached = AttachConsole(pid)))
            break;
    if (!attached)
        return {};
    std::wstring text;
    // CONOUT$ names the active screen buffer of the attached console, even where the standard
    // output is redirected.
    const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(out, &info)) {
        std::wstring row(std::size_t(info.dwSize.X), L' ');
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            DWORD read = 0;
            if (!ReadConsoleOutputCharacterW(out, row.data(), DWORD(row.size()), COORD{0, y}, &read))
                break;
            std::wstring shown = row.substr(0, read);
            // Rows come padded with spaces to the buffer's width. For a blank row the search gives
            // npos, and npos + 1 wraps to 0, so the whole row is erased and only the line break
            // remains.
            shown.erase(shown.find_last_not_of(L' ') + 1);
            text += shown + L'\n';
        }
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    // The console window can only be asked for while still attached, hence before FreeConsole.
    if (window)
        *window = GetConsoleWindow();
    FreeConsole();
    return text;
}

std::wstring clipboardText()
{
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return text;
    // The handle stays the clipboard's property: its text is copied while locked, and it is not
    // freed here.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

bool screenshot(const std::wstring& pngPath)
{
    // Each window paints what it has pending before the picture is taken.
    for (const Window& w : windows()) {
        DWORD_PTR ignored = 0;
        // The WM_NULL round trip comes first because RDW_UPDATENOW paints synchronously and would
        // wait on a window that does not respond. Such windows are left out.
        if (SendMessageTimeoutW(w.handle, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored))
            RedrawWindow(w.handle, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width <= 0 || height <= 0)
        return false;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;   // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bitmap && bits) {
        const HGDIOBJ old = SelectObject(memory, bitmap);
        // The virtual screen spans all monitors, and its origin is negative when one lies left of
        // or above the primary, so copying starts there and not at 0, 0.
        ok = BitBlt(memory, 0, 0, width, height, screen, GetSystemMetrics(SM_XVIRTUALSCREEN),
                    GetSystemMetrics(SM_YVIRTUALSCREEN), SRCCOPY);
        SelectObject(memory, old);
        // GDI may batch its drawing; the flush makes sure the pixels have arrived before they are
        // read directly through bits.
        GdiFlush();
        if (ok) {
            // QImage uses the bitmap's memory without copying it, so saving has to finish before
            // DeleteObject. A row takes 4 bytes per pixel: 7680 bytes at a width of 1920.
            const QImage image(static_cast<const uchar*>(bits), width, height, width * 4, QImage::Format_RGB32);
            ok = image.save(QString::fromStdWString(pngPath), "PNG");
        }
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

// Z: is the drive under which Wine usually shows the Unix root: "/tmp/a.png" becomes
// "Z:\tmp\a.png". A path without a leading slash gets no drive, only its slashes turned.
std::wstring systemPath(const std::wstring& unixPath)
{
    std::wstring path = unixPath;
    if (!path.empty() && path[0] == L'/')
        path = L"Z:" + path;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

std::string utf8(const std::wstring& text) { return QString::fromStdWString(text).toStdString(); }

} // namespace guidriver

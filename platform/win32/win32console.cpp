// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/console.h"

#include <windows.h>

namespace platform {

namespace {

// The handle given at start (a file, a pipe or a console), else the console of the process
// that started this one; a program started from an icon has neither.
HANDLE outputHandle(DWORD which)
{
    HANDLE h = GetStdHandle(which);
    if (h && h != INVALID_HANDLE_VALUE)
        return h;
    static HANDLE console = [] {
        if (!AttachConsole(ATTACH_PARENT_PROCESS))
            return INVALID_HANDLE_VALUE;
        return CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }();
    return console;
}

void writeTo(DWORD which, const std::string& text)
{
    HANDLE h = outputHandle(which);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
        // A console takes UTF-16; bytes would be read in its own code page.
        const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
        std::wstring wide(std::size_t(n > 0 ? n : 0), L'\0');
        if (n > 0)
            MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
        DWORD written = 0;
        WriteConsoleW(h, wide.data(), DWORD(wide.size()), &written, nullptr);
        return;
    }
    DWORD written = 0;
    WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
}

} // namespace

void writeStandardOutput(const std::string& text) { writeTo(STD_OUTPUT_HANDLE, text); }
void writeStandardError(const std::string& text) { writeTo(STD_ERROR_HANDLE, text); }

} // namespace platform

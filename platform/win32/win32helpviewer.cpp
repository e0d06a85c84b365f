#include "win32helpviewer.h"

#include "platform/codepages.h"

#include <windows.h>

namespace platform {

void Win32HelpViewer::winHelp(std::uintptr_t window, const std::string& helpFile, unsigned command,
                              std::uintptr_t data)
{
    // The 8-bit entry point takes the file name in the ANSI code page.
    std::string file;
    if (!systemCodePage().toCodePage(helpFile, file))
        return;
    WinHelpA(reinterpret_cast<HWND>(window), file.empty() ? nullptr : file.c_str(), command, ULONG_PTR(data));
}

} // namespace platform

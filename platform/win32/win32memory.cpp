// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/memory.h"

#include <algorithm>
#include <windows.h>

namespace platform {

// Large pages on Windows need a privilege an editor does not hold: nothing to do.
void preferLargePages(void*, std::size_t) {}

// The Windows heap gives large freed ranges back by itself.
void returnFreedMemory() {}

std::uint64_t availableMemory()
{
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return UINT64_MAX;
    // What can still be committed, and the address space left to put it in.
    return std::min<std::uint64_t>(status.ullAvailPageFile, status.ullAvailVirtual);
}

} // namespace platform

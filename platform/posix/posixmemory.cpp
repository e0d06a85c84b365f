// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void preferLargePages(void* data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    // A large page is 2 MiB: a smaller buffer holds none, and is not worth the call.
    if (bytes < (std::size_t(4) << 20))
        return;
    // Only whole pages inside the buffer; a failure changes nothing.
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void returnFreedMemory()
{
#ifdef __GLIBC__
    // The allocator returns only the top of its heap by itself; this releases the free pages
    // inside it too.
    malloc_trim(0);
#endif
}

namespace {

// A value in kB from /proc/meminfo, or -1.
long long meminfo(const char* name)
{
    std::FILE* f = std::fopen("/proc/meminfo", "re");
    if (!f)
        return -1;
    char line[256];
    long long value = -1;
    const std::size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            value = std::atoll(line + length + 1);
            break;
        }
    std::fclose(f);
    return value;
}

} // namespace

std::uint64_t availableMemory()
{
    std::uint64_t free = UINT64_MAX;
    const long long available = meminfo("MemAvailable");
    if (available >= 0)
        free = std::uint64_t(available) * 1024 + std::uint64_t(std::max(0LL, meminfo("SwapFree"))) * 1024;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        // The address space already taken, from the process's own statistics.
        std::uint64_t used = 0;
        if (std::FILE* f = std::fopen("/proc/self/statm", "re")) {
            unsigned long long pages = 0;
            if (std::fscanf(f, "%llu", &pages) == 1)
                used = pages * std::uint64_t(sysconf(_SC_PAGESIZE));
            std::fclose(f);
        }
        const std::uint64_t left = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
        free = std::min(free, left);
    }
    return free;
}

} // namespace platform

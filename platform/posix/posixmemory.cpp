#include "platform/memory.h"

#include <cstdint>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void preferLargePages(void* data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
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

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A hint for a large buffer about to be filled: back it with large pages where the system
// offers them, so that filling it takes far fewer page faults. Only a hint; where the system has
// no such pages it does nothing. No Qt here.

#include <cstddef>
#include <cstdint>

namespace platform {

void preferLargePages(void* data, std::size_t bytes);

// Hands memory freed in many small pieces back to the system, where the allocator keeps it
// otherwise; only a hint, like the one above.
void returnFreedMemory();

// The bytes this process can still take: what the system has free (memory and swap, or on
// Windows what it can still commit), and no more than the process's own limit leaves.
std::uint64_t availableMemory();

} // namespace platform

#include "platform/memory.h"

namespace platform {

// Large pages on Windows need a privilege an editor does not hold: nothing to do.
void preferLargePages(void*, std::size_t) {}

// The Windows heap gives large freed ranges back by itself.
void returnFreedMemory() {}

} // namespace platform

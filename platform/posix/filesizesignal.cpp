// SPDX-License-Identifier: GPL-3.0-or-later
#include "filesizesignal.h"

#include <csignal>

namespace platform {

// Sets SIGXFSZ to ignored inside a static's initialiser, so repeated or concurrent calls run
// sigaction just once.
void ignoreFileSizeSignal()
{
    static const bool done = [] {
        struct sigaction sa = {};
        sa.sa_handler = SIG_IGN;
        sigemptyset(&sa.sa_mask);
        return ::sigaction(SIGXFSZ, &sa, nullptr) == 0;
    }();
    (void)done;
}

} // namespace platform

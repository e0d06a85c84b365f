// SPDX-License-Identifier: GPL-3.0-or-later
#include "termination.h"

#ifdef _WIN32

namespace platform {

// Windows asks a program to end by closing its windows, which goes through the close step
// already; there is nothing to install.
bool terminationPending() { return false; }

struct TerminationRequests::Impl {};
TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent), d(nullptr) {}
TerminationRequests::~TerminationRequests() = default;

} // namespace platform

#else

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
int g_fds[2] = {-1, -1};
volatile std::sig_atomic_t g_pending = 0;

extern "C" void onSignal(int)
{
    g_pending = 1;
    const char c = 1;
    // Only async-signal-safe work here: one byte down the pipe; the event loop does the rest.
    [[maybe_unused]] ssize_t n = ::write(g_fds[0], &c, 1);
}
} // namespace

bool terminationPending() { return g_pending != 0; }

struct TerminationRequests::Impl {
    QSocketNotifier* notifier = nullptr;
};

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent), d(new Impl)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0)
        return;
    ::fcntl(g_fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(g_fds[1], F_SETFL, O_NONBLOCK);
    d->notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        while (::read(g_fds[1], buf, sizeof buf) > 0) {
        }
        g_pending = 0;
        emit requested();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

TerminationRequests::~TerminationRequests()
{
    delete d;
}

} // namespace platform

#endif

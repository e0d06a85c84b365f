// SPDX-License-Identifier: GPL-3.0-or-later
// The wait for a run: how much processor time the main window's ShellWait takes while a child
// sleeps for two seconds, as a share of the wall time, and whether a one-second timer goes on
// ticking meanwhile.
#include "app/backends.h"
#include "app/frmBatEditor.h"

#include <QDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return secs(u.ru_utime) + secs(u.ru_stime);
}

void BM_ShellWaitSleepingChild(benchmark::State& state)
{
    app::Platform backends;
    const platform::Services services = backends.services();
    frmBatEditor window(services, QString(), QDir::currentPath());

    int ticks = 0;
    QTimer timer;
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });

    double cpu = 0, wall = 0;
    for (auto _ : state) {
        ticks = 0;
        timer.start();
        const double cpu0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        const bool started = window.ShellWait(QStringLiteral("sleep 2"));
        const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double c = cpuSeconds() - cpu0;
        timer.stop();
        if (!started) {
            state.SkipWithError("sleep could not be started");
            return;
        }
        state.SetIterationTime(w);
        cpu += c;
        wall += w;
    }
    state.counters["cpu_share_pct"] = wall > 0 ? 100.0 * cpu / wall : 0;
    state.counters["cpu_ms"] = 1000.0 * cpu / double(state.iterations());
    state.counters["timer_ticks"] = ticks;
}

} // namespace

BENCHMARK(BM_ShellWaitSleepingChild)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

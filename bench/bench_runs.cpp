// SPDX-License-Identifier: GPL-3.0-or-later
// The Runs panel: a run that showed 100,000 lines, from its end to its transcript shown; and the
// processor time the window takes while a run of two seconds goes, its status bar ticking.
#include "app/backends.h"
#include "app/frmBatEditor.h"
#include "tests/fakes/windowfixture.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <sys/resource.h>

namespace {

double processorSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return secs(u.ru_utime) + secs(u.ru_stime);
}

void BM_TranscriptOf100000Lines(benchmark::State& state)
{
    fakes::WindowFixture f;
    f.window->setBatchFilename(f.path("big.bat"));
    f.window->setText(QStringLiteral("echo x\r\ngoto fial\r\n:fial\r\n"));
    f.window->show();
    platform::BatchOutcome o;
    o.exitKnown = true;
    o.outputKept = true;
    std::string output;
    for (int i = 0; i < 100000; ++i)
        output += "line " + std::to_string(i) + " of what the batch file wrote to its window\r\n";
    output += "The system cannot find the batch label specified - fial\r\n";
    o.output = output;
    f.platform.processes.outcome = o;
    for (auto _ : state)
        f.trigger("mnuRecRun");
    auto* transcript = f.window->findChild<QPlainTextEdit*>("txtTranscript");
    state.counters["lines_shown"] = transcript ? transcript->blockCount() : 0;
}

void BM_RunOfTwoSecondsProcessorShare(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString interpreter = dir.filePath(QStringLiteral("sleepcmd"));
    {
        QFile f(interpreter);
        if (!f.open(QIODevice::WriteOnly))
            return state.SkipWithError("no interpreter");
        f.write("#!/bin/sh\nsleep 2\n");
    }
    QFile::setPermissions(interpreter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("COMSPEC", QFile::encodeName(interpreter));
    qputenv("QUILLAN_TERMINAL", "");
    backend::Platform backends;
    const platform::Services services = backends.services();
    frmBatEditor window(services, QString(), dir.path());
    window.setBatchFilename(dir.filePath(QStringLiteral("go.bat")));
    window.setText(QStringLiteral("echo x"));
    window.show();
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = processorSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        window.RunBatchFile(false);
        const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += processorSeconds() - c0;
        wall += w;
        state.SetIterationTime(w);
    }
    state.counters["cpu_share_pct"] = wall > 0 ? 100.0 * cpu / wall : 0;
    qunsetenv("COMSPEC");
    qunsetenv("QUILLAN_TERMINAL");
}

} // namespace

BENCHMARK(BM_TranscriptOf100000Lines)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunOfTwoSecondsProcessorShare)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

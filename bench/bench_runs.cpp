// SPDX-License-Identifier: GPL-3.0-or-later
// The Runs panel: a run that showed 100,000 lines, from its end to its transcript shown; and the
// processor time the window takes while a run goes, its status bar ticking.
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

// A run of a batch that sleeps for range(0) seconds, without a terminal (range(1) 0: its output
// captured) or in one (1: a stand-in terminal, the run script and its signal FIFO as for a real
// one). The window's processor time over the run's wall time.
void BM_RunProcessorShare(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto script = [&](const char* name, const QByteArray& text) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(text);
        f.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    const QString interpreter = script("sleepcmd", "#!/bin/sh\nsleep " + QByteArray::number(state.range(0)) + "\n");
    const QString terminal = script("term", "#!/bin/sh\n[ \"$1\" = -e ] && shift\n\"$@\" < /dev/null > /dev/null 2>&1\n");
    if (interpreter.isEmpty() || terminal.isEmpty())
        return state.SkipWithError("no interpreter");
    qputenv("COMSPEC", QFile::encodeName(interpreter));
    qputenv("QUILLAN_TERMINAL", state.range(1) ? QFile::encodeName(terminal) : QByteArray());
    if (state.range(1))
        qputenv("DISPLAY", ":5");
    app::Platform backends;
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
    state.counters["cpu_ms_per_run"] = 1000.0 * cpu / double(state.iterations());
    qunsetenv("COMSPEC");
    qunsetenv("QUILLAN_TERMINAL");
}

} // namespace

BENCHMARK(BM_TranscriptOf100000Lines)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunProcessorShare)
    ->Args({2, 0})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

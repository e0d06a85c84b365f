// SPDX-License-Identifier: GPL-3.0-or-later
// Crash recovery on a large file: what the window's thread pays when the recovery timer runs
// out (the snapshot of the text), against the other ways to take the text, and the snapshot and
// the write together, which the writer's thread does while the user types on.
#include "app/frmBatEditor.h"
#include "editor/recovery.h"
#include "editor/textpieces.h"
#include "tests/fakes/fakes.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <benchmark/benchmark.h>

namespace {

QString batchText(int lines)
{
    QString out;
    out.reserve(lines * 40);
    for (int i = 0; i < lines; ++i)
        out += QStringLiteral("echo line %1 of the batch file %2 > nul\r\n").arg(i);
    return out;
}

struct Window {
    QTemporaryDir dir;
    fakes::Platform platform;
    platform::Services services;
    std::unique_ptr<frmBatEditor> window;
    explicit Window(int lines)
    {
        platform.env.vars["XDG_STATE_HOME"] = dir.path().toStdString();
        platform.env.vars["LOCALAPPDATA"] = QDir::toNativeSeparators(dir.path()).toStdString();
        services = platform.services();
        window = std::make_unique<frmBatEditor>(services, QString(), QString());
        window->setText(batchText(lines));
        window->editor()->moveCursor(QTextCursor::End);
        window->editor()->insertPlainText(QStringLiteral("x"));
    }
};

// One copy of the widget's raw text, into a new buffer.
void BM_RecoverySnapshotRawText(benchmark::State& state)
{
    Window w(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(w.window->editor()->document()->toRawText());
    state.SetComplexityN(state.range(0));
}

// The ways not taken, for comparison: the editor text in pieces, and a clone of the document.
void BM_RecoverySnapshotEditorText(benchmark::State& state)
{
    Window w(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(editor::DocumentPieces(w.window->editor()->document()).all());
    state.SetComplexityN(state.range(0));
}

void BM_RecoverySnapshotClone(benchmark::State& state)
{
    Window w(int(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<QTextDocument> clone(w.window->editor()->document()->clone());
        benchmark::DoNotOptimize(clone->blockCount());
    }
    state.SetComplexityN(state.range(0));
}

// What the timer does on the window's thread: the snapshot, into the room the last one left,
// handed to the writer, which then works on by itself.
void BM_RecoveryTimerOnWindowThread(benchmark::State& state)
{
    Window w(int(state.range(0)));
    for (auto _ : state) {
        w.window->writeRecovery();
        state.PauseTiming();
        w.window->recoveryWriter()->flush();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// The snapshot and the whole write: the editor text made on the writer's thread, encoded in
// the code page, checked, and written safely.
void BM_RecoverySnapshotAndWrite(benchmark::State& state)
{
    Window w(int(state.range(0)));
    for (auto _ : state) {
        w.window->writeRecovery();
        w.window->recoveryWriter()->flush();
    }
    state.SetLabel(w.window->recoveryWriter()->lastError().empty() ? "written" : "FAILED");
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_RecoverySnapshotRawText)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoverySnapshotEditorText)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoverySnapshotClone)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RecoveryTimerOnWindowThread)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoverySnapshotAndWrite)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);


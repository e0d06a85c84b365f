// SPDX-License-Identifier: GPL-3.0-or-later
// Copy, Cut and a drag's data of the whole text of a large file, through the main window and the
// toolkit's clipboard, beside the bare widget's own copy() and cut() of the same text.
#include "app/frmBatEditor.h"
#include "editor/batchedit.h"
#include "platform/qt/qtui.h"
#include "tests/fakes/fakes.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times copying, cutting and making drag data for a whole generated text, in a bare QPlainTextEdit
// and in the main window. The bare side sets the text directly, while Window reads it from a
// temporary file and drives the menu actions. Both cut loops select and undo with the timer
// paused, so each round cuts the full text again.
QByteArray batchLines(int lines)
{
    QByteArray out;
    // A line is 42 bytes plus its number's digits, so 48 at most for a million lines, and the
    // buffer need not grow.
    out.reserve(qsizetype(lines) * 50);
    for (int i = 0; i < lines; ++i)
        out += "if exist %TEMP%\\x" + QByteArray::number(i) + " copy a.txt b.txt > nul\r\n";
    return out;
}

QString fileOf(int lines)
{
    // Static, so the directory outlives the call and each size is written only once.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip%1.bat").arg(lines));
    QFile f(path);
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write(batchLines(lines));
    return path;
}

void BM_BareCopyAll(benchmark::State& state)
{
    QPlainTextEdit edit;
    edit.setPlainText(QString::fromLatin1(batchLines(int(state.range(0)))));
    edit.selectAll();
    for (auto _ : state) {
        edit.copy();
        benchmark::DoNotOptimize(QGuiApplication::clipboard()->mimeData());
    }
}

void BM_BareCutAll(benchmark::State& state)
{
    QPlainTextEdit edit;
    edit.setPlainText(QString::fromLatin1(batchLines(int(state.range(0)))));
    for (auto _ : state) {
        state.PauseTiming();
        edit.selectAll();
        state.ResumeTiming();
        edit.cut();
        state.PauseTiming();
        // The cut emptied the document; undo brings the text back for the next round.
        edit.undo();
        state.ResumeTiming();
    }
}

// The window is declared last and so destroyed first, while the clipboard its services point to
// still exists.
struct Window {
    fakes::Platform fake;
    platform::QtClipboard clipboard;
    std::unique_ptr<frmBatEditor> window;
    explicit Window(int lines)
    {
        platform::Services services = fake.services();
        services.clipboard = &clipboard;
        window = std::make_unique<frmBatEditor>(services, QString(), QString());
        window->ReadBatchFileIntoEditor(fileOf(lines));
    }
    // The name must be the object name of an action below the window, as the result of findChild
    // is used directly.
    void trigger(const char* name) { window->findChild<QAction*>(QString::fromLatin1(name))->trigger(); }
};

void BM_CopyAll(benchmark::State& state)
{
    Window w(int(state.range(0)));
    // Selecting once is enough, since a copy leaves the text in place.
    w.trigger("mnuEditAll");
    for (auto _ : state) {
        w.trigger("mnuEditCopy");
        benchmark::DoNotOptimize(QGuiApplication::clipboard()->mimeData());
    }
}

void BM_CutAll(benchmark::State& state)
{
    Window w(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        w.trigger("mnuEditAll");
        state.ResumeTiming();
        w.trigger("mnuEditCut");
        state.PauseTiming();
        w.window->editor()->undo();
        state.ResumeTiming();
    }
}

// What a drag of the selection carries (and the X11 selection after a mouse selection).
void BM_DragDataAll(benchmark::State& state)
{
    Window w(int(state.range(0)));
    w.trigger("mnuEditAll");
    auto* edit = qobject_cast<editor::BatchEdit*>(w.window->editor());
    for (auto _ : state) {
        // The caller owns the returned data, so each round frees its own.
        std::unique_ptr<QMimeData> data(edit->createMimeDataFromSelection());
        benchmark::DoNotOptimize(data->text().size());
    }
}

} // namespace

BENCHMARK(BM_BareCopyAll)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAll)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// The count is fixed because the library otherwise picks it from the timed part alone, and the
// untimed undo would come on top.
BENCHMARK(BM_BareCutAll)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CutAll)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DragDataAll)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

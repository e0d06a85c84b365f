// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving a large batch file through the main window, against the bare widget's
// own setPlainText; and the start-up to a shown window against a bare text window.
#include "app/frmBatEditor.h"
#include "directives/batchoptions.h"
#include "editor/batchedit.h"
#include "editor/bulkload.h"
#include "tests/fakes/fakes.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

QByteArray batchFile(int lines)
{
    QByteArray out;
    out.reserve(lines * 40);
    for (int i = 0; i < lines; ++i)
        out += "echo line " + QByteArray::number(i) + " of the batch file %1 > nul\r\n";
    return out;
}

// Input files kept in a temporary directory, which QTemporaryDir deletes with its contents when
// this object is destroyed.
struct Files {
    QTemporaryDir dir;
    QString write(int lines)
    {
        const QString path = dir.filePath(QStringLiteral("big%1.bat").arg(lines));
        QFile f(path);
        // The name carries the line count, so a later benchmark of the same size reuses the file.
        // The QFile closes as the function returns, which flushes the text before the caller reads
        // it.
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write(batchFile(lines));
        return path;
    }
};

// Made at the first call and kept until the program ends, so the benchmarks share one directory
// and a million-line file is written once.
Files& files()
{
    static Files f;
    return f;
}

// The line ends are converted before the loop, outside the timing. From the second iteration on,
// the time includes dropping the text of the one before, as the widget is reused.
void BM_BareSetPlainText(benchmark::State& state)
{
    const QString text = QString::fromLatin1(batchFile(int(state.range(0)))).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QPlainTextEdit edit;
    for (auto _ : state) {
        edit.setPlainText(text);
        benchmark::DoNotOptimize(edit.document()->blockCount());
    }
    state.SetComplexityN(state.range(0));
}

// The fast loader into the same bare widget, in the same process.
void BM_BulkLoad(benchmark::State& state)
{
    const QString text = QString::fromLatin1(batchFile(int(state.range(0)))).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QPlainTextEdit edit;
    for (auto _ : state) {
        editor::setPlainText(&edit, text);
        benchmark::DoNotOptimize(edit.document()->blockCount());
    }
    // The label is printed beside the time, so that figures from one path are not taken for those
    // of the other.
    state.SetLabel(editor::available() ? "fast path" : "public path");
    state.SetComplexityN(state.range(0));
}

// NewBatchFile is timed along with the reading. The window is not shown here, so painting is no
// part of the figure.
void BM_ReadBatchFileIntoEditor(benchmark::State& state)
{
    const QString path = files().write(int(state.range(0)));
    fakes::Platform platform;
    const platform::Services services = platform.services();
    frmBatEditor window(services, QString(), QString());
    // ru_minflt counts up over the life of the process, so it is read after the window is built
    // and the difference is taken after the loop.
    rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        window.NewBatchFile();
        window.ReadBatchFileIntoEditor(path);
        benchmark::DoNotOptimize(window.isDirty());
    }
    // Each page the load touches for the first time is a fault: buffers made afresh cost them.
    rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    // A mean per iteration: 6000 faults over 20 iterations give 300.
    state.counters["minor_faults"] = double(after.ru_minflt - before.ru_minflt) / double(state.iterations());
    state.SetComplexityN(state.range(0));
}

// The file is read once, before the loop. The iterations write to the same out.bat, so from the
// second on the target already exists.
void BM_WriteBatchFile(benchmark::State& state)
{
    const QString path = files().write(int(state.range(0)));
    fakes::Platform platform;
    const platform::Services services = platform.services();
    frmBatEditor window(services, QString(), QString());
    window.ReadBatchFileIntoEditor(path);
    const QString out = files().dir.filePath(QStringLiteral("out.bat"));
    for (auto _ : state)
        benchmark::DoNotOptimize(window.WriteBatchFile(out, false));
    state.SetComplexityN(state.range(0));
}

// The directive rewrite as the Options dialog's OK makes it: find the directive lines, rewrite
// them, put the changed lines back as one undoable edit. The title alternates, so each iteration
// changes one line.
void BM_RewriteDirectives(benchmark::State& state)
{
    const QString path = files().write(int(state.range(0)));
    fakes::Platform platform;
    const platform::Services services = platform.services();
    frmBatEditor window(services, QString(), QString());
    window.ReadBatchFileIntoEditor(path);
    // The first pass writes "Two", the next "One"; with a fixed title the later passes would have
    // nothing to change.
    bool odd = false;
    for (auto _ : state) {
        window.WriteBatchOptions(odd ? QStringLiteral("One") : QStringLiteral("Two"), QStringLiteral("demo"), true,
                                 false);
        odd = !odd;
    }
    state.SetComplexityN(state.range(0));
}

// The Options dialog's reading of the four directives, on a text that has none of them.
void BM_ReadDirectives(benchmark::State& state)
{
    const QString path = files().write(int(state.range(0)));
    fakes::Platform platform;
    const platform::Services services = platform.services();
    frmBatEditor window(services, QString(), QString());
    window.ReadBatchFileIntoEditor(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(window.ReadBatchOptions(
            {directives::TitleTag, directives::UsageTag, directives::PauseTag, directives::UppercaseTag}));
    state.SetComplexityN(state.range(0));
}

// A key typed at the end of a loaded file until the widget has painted it: the event, the
// edit, highlighting of the shown lines, and the paint.
template <bool Bare>
void BM_KeystrokeToPaint(benchmark::State& state)
{
    const QString text = QString::fromLatin1(batchFile(int(state.range(0)))).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    fakes::Platform platform;
    const platform::Services services = platform.services();
    // Both windows are built whatever Bare is, but one alone is filled, shown and typed into.
    QMainWindow bareWindow;
    frmBatEditor window(services, QString(), QString());
    QPlainTextEdit* edit = nullptr;
    if (Bare) {
        edit = new QPlainTextEdit(&bareWindow);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        bareWindow.setCentralWidget(edit);
        bareWindow.resize(800, 600);
        edit->setPlainText(text);
        bareWindow.show();
    } else {
        window.Load();
        // The main window gets the text with \r\n, as the file on disk has it; the bare widget
        // gets \n.
        window.setText(QString(text).replace(QLatin1String("\n"), QLatin1String("\r\n")));
        window.show();
        edit = window.editor();
    }
    // Moving to the end and painting there for the first time happens before the loop, so the
    // first key does not pay for it.
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // The x is not deleted again, so the last line grows by one character an iteration.
        // sendEvent handles the event before it returns and does not take ownership, so the event
        // can live on the stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(edit, &release);
        QCoreApplication::processEvents();
        // repaint() paints at once, where update() would leave the painting to a later pass of the
        // event loop.
        edit->viewport()->repaint();
    }
}

// The view changes that touch every line, on a shown window with a large file: word wrap on
// and off, a font change, a zoom step. One iteration each way.
enum class ViewChange { Wrap, Font, Zoom };
template <ViewChange Change>
void BM_ViewChange(benchmark::State& state)
{
    const QString path = files().write(int(state.range(0)));
    fakes::Platform platform;
    const platform::Services services = platform.services();
    frmBatEditor window(services, QString(), QString());
    window.Load();
    window.ReadBatchFileIntoEditor(path);
    window.show();
    QCoreApplication::processEvents();
    // The cast is unchecked: it holds as long as the main window's editor is a BatchEdit, whose
    // own wrap, font and zoom calls are used below.
    auto* edit = static_cast<editor::BatchEdit*>(window.editor());
    bool on = false;
    for (auto _ : state) {
        // Flipped first, so odd iterations make the change and even ones undo it: the font goes
        // 11, 10, 11 points, the zoom +1, -1, +1. The reported time is the mean over both
        // directions.
        on = !on;
        if (Change == ViewChange::Wrap) {
            edit->setWordWrap(on);
        } else if (Change == ViewChange::Font) {
            QFont f = edit->editorFont();
            f.setPointSizeF(on ? 11 : 10);
            edit->setEditorFont(f);
        } else {
            edit->zoomBy(on ? 1 : -1);
        }
        QCoreApplication::processEvents();
        edit->viewport()->repaint();
    }
    state.SetComplexityN(state.range(0));
}

// The window is local to the loop body, so its destruction is timed too. The edit is its child and
// is deleted with it.
void BM_StartBareWindow(benchmark::State& state)
{
    for (auto _ : state) {
        QMainWindow window;
        auto* edit = new QPlainTextEdit(&window);
        window.setCentralWidget(edit);
        window.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.isVisible());
    }
}

// The fake platform is made once, outside the timing, and outlives the windows that use its
// services.
void BM_StartMainWindow(benchmark::State& state)
{
    fakes::Platform platform;
    const platform::Services services = platform.services();
    for (auto _ : state) {
        frmBatEditor window(services, QString(), QString());
        window.Load();
        window.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.isVisible());
    }
}

} // namespace

// Complexity() without an argument has the library pick the curve that fits best over the N given
// to SetComplexityN. The sizes step by ten, so a linear cost shows as times near 1 : 10 : 100.
BENCHMARK(BM_BareSetPlainText)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_BulkLoad)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReadBatchFileIntoEditor)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_WriteBatchFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_RewriteDirectives)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReadDirectives)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
// Without Complexity() no curve is fitted: the two sizes give plain times to compare.
BENCHMARK_TEMPLATE(BM_ViewChange, ViewChange::Wrap)->Name("BM_WrapOnOff")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ViewChange, ViewChange::Font)->Name("BM_FontChange")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ViewChange, ViewChange::Zoom)->Name("BM_ZoomStep")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_KeystrokeToPaint, false)->Name("BM_KeystrokeToPaint")->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_KeystrokeToPaint, true)->Name("BM_BareKeystrokeToPaint")->Arg(1000000)->Unit(benchmark::kMillisecond);
// No Arg() is needed, as these two functions do not read state.range().
BENCHMARK(BM_StartBareWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartMainWindow)->Unit(benchmark::kMillisecond);

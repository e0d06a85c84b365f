// SPDX-License-Identifier: GPL-3.0-or-later
// The editor as a user meets it, against the bare text widget in a bare window:
// - a keystroke at the end of a large highlighted file, through to its repaint (each
//   iteration types a character and takes it back, two keystrokes, each painted);
// - a file read into a shown window and painted, with and without the colours.
// The bare side reads, decodes and sets the same file, the least any editor does.
#include "app/frmBatEditor.h"
#include "tests/fakes/fakes.h"
#if __has_include("editor/batchedit.h")
#include "editor/batchedit.h"
#include "editor/matchcount.h"
#include <QElapsedTimer>
#define QUILLAN_HAS_BATCHEDIT 1
#endif

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Lines as batch files have them, so that every kind of token is there to colour.
QByteArray realisticBatch(int lines)
{
    static const char* const pattern[] = {
        "@echo off",
        "setlocal EnableDelayedExpansion",
        ":: build every project of the list",
        ":loop%d",
        "if \"%~1\"==\"\" goto done%d",
        "set NAME=%~n1 & set /a COUNT+=1",
        "for %%f in (*.bat *.cmd) do echo %%~nxf >> \"%TEMP%\\list%d.txt\"",
        "rem keep the log of run %d",
        "copy /y \"%SRC%\\file%d.txt\" \"!DEST!\" > nul 2>&1 || goto error",
        "echo Processed %d files; errorlevel is %ERRORLEVEL%",
        "shift",
        "goto loop%d",
    };
    QByteArray out;
    out.reserve(lines * 48);
    for (int i = 0; i < lines; ++i) {
        const char* p = pattern[i % 12];
        out += QByteArray(p).replace("%d", QByteArray::number(i)) + "\r\n";
    }
    return out;
}

QString fileOf(int lines)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("real%1.bat").arg(lines));
    QFile f(path);
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write(realisticBatch(lines));
    return path;
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    double area = 0;   // of the text area painted, in pixels

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                area += double(r.width()) * r.height();
        }
        return QObject::eventFilter(watched, event);
    }
};

void key(QWidget* editor, int k, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &release);
    // The repaint the keystroke asked for.
    QCoreApplication::processEvents();
}

void typeAtTheEnd(benchmark::State& state, QWidget& window, QPlainTextEdit* editor)
{
    window.resize(900, 700);
    window.show();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    PaintCounter counter;
    editor->viewport()->installEventFilter(&counter);
    for (auto _ : state) {
        key(editor, Qt::Key_X, QStringLiteral("x"));
        key(editor, Qt::Key_Backspace, QString());
    }
    state.counters["paints_per_key"] = double(counter.paints) / double(2 * state.iterations());
    state.counters["px_per_key"] = counter.area / double(2 * state.iterations());
    editor->viewport()->removeEventFilter(&counter);
}

QString decoded(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QStringDecoder decode("windows-1252");
    return decode(f.readAll());
}

void BM_KeystrokeBare(benchmark::State& state)
{
    QMainWindow window;
    auto* edit = new QPlainTextEdit(&window);
    window.setCentralWidget(edit);
    edit->setPlainText(decoded(fileOf(int(state.range(0)))));
    typeAtTheEnd(state, window, edit);
}

void BM_KeystrokeQuillan(benchmark::State& state)
{
    fakes::Platform platform;
    const platform::Services services = platform.services();
    frmBatEditor window(services, QString(), QString());
    window.Load();
    window.ReadBatchFileIntoEditor(fileOf(int(state.range(0))));
    typeAtTheEnd(state, window, window.editor());
}

// Caret moves along a line of a hundred "(" (each move repainted): the colours must not be made
// again for a move, so the highlighted editor keeps near the bare widget.
QString parenthesesText()
{
    return QStringLiteral("(").repeated(100) + QStringLiteral("\n")
        + QStringLiteral("if \"%1\"==\"\" (goto usage) else (call :run %*)\n").repeated(40);
}

void moveTheCaret(benchmark::State& state, QWidget& window, QPlainTextEdit* editor)
{
    window.resize(900, 700);
    window.show();
    editor->setFocus();
    editor->moveCursor(QTextCursor::Start);
    QCoreApplication::processEvents();
    PaintCounter counter;
    editor->viewport()->installEventFilter(&counter);
    int k = 0;
    for (auto _ : state) {
        key(editor, (k++ / 50) % 2 ? Qt::Key_Left : Qt::Key_Right, QString());
    }
    state.counters["paints_per_move"] = double(counter.paints) / double(state.iterations());
    state.counters["px_per_move"] = counter.area / double(state.iterations());
    editor->viewport()->removeEventFilter(&counter);
}

void BM_CaretMoveBare(benchmark::State& state)
{
    QMainWindow window;
    auto* edit = new QPlainTextEdit(&window);
    window.setCentralWidget(edit);
    edit->setPlainText(parenthesesText());
    moveTheCaret(state, window, edit);
}

void BM_CaretMoveQuillan(benchmark::State& state)
{
    fakes::Platform platform;
    const platform::Services services = platform.services();
    frmBatEditor window(services, QString(), QString());
    window.Load();
    window.setText(parenthesesText());
    const int before = window.batchEdit()->formattedBlocks();
    moveTheCaret(state, window, window.editor());
    state.counters["formats_per_move"] = double(window.batchEdit()->formattedBlocks() - before) / double(state.iterations());
}

void BM_LoadShownBare(benchmark::State& state)
{
    const QString path = fileOf(int(state.range(0)));
    QMainWindow window;
    auto* edit = new QPlainTextEdit(&window);
    window.setCentralWidget(edit);
    window.resize(900, 700);
    window.show();
    for (auto _ : state) {
        edit->setPlainText(decoded(path));
        QCoreApplication::processEvents();
    }
    state.SetComplexityN(state.range(0));
}

void loadShownQuillan(benchmark::State& state, bool colours)
{
    const QString path = fileOf(int(state.range(0)));
    fakes::Platform platform;
    const platform::Services services = platform.services();
    frmBatEditor window(services, QString(), QString());
    window.Load();
#ifdef QUILLAN_HAS_BATCHEDIT
    if (auto* edit = qobject_cast<editor::BatchEdit*>(window.editor()))
        edit->setHighlighting(colours);
#else
    (void)colours;
#endif
    window.resize(900, 700);
    window.show();
    for (auto _ : state) {
        window.NewBatchFile();
        window.ReadBatchFileIntoEditor(path);
        QCoreApplication::processEvents();
    }
    state.SetComplexityN(state.range(0));
}

// The caret moved to and fro next to the "(" of a FOR's set in the middle of a large file, each
// move painted: the bare widget, and the editor, which marks the parenthesis and its partner.
void caretAtParenthesis(benchmark::State& state, QWidget& window, QPlainTextEdit* editor)
{
    window.resize(900, 700);
    window.show();
    editor->setFocus();
    // Second argument 0: a line without parentheses (SHIFT), the same moves for comparison.
    const bool paren = state.range(1) != 0;
    const int middle = int(state.range(0)) / 2 - (int(state.range(0)) / 2) % 12;
    QTextCursor at(editor->document()->findBlockByNumber(middle + (paren ? 6 : 10)));
    at.setPosition(at.block().position() + (paren ? int(at.block().text().indexOf(u'(')) : 2));
    editor->setTextCursor(at);
    editor->centerCursor();
    // The first question reads the whole text once; what is measured is a move after that.
    key(editor, Qt::Key_Right, QString());
    key(editor, Qt::Key_Left, QString());
    for (auto _ : state) {
        key(editor, Qt::Key_Right, QString());
        key(editor, Qt::Key_Left, QString());
    }
}

void BM_CaretAtParenthesisBare(benchmark::State& state)
{
    QMainWindow window;
    auto* edit = new QPlainTextEdit(&window);
    window.setCentralWidget(edit);
    edit->setPlainText(decoded(fileOf(int(state.range(0)))));
    caretAtParenthesis(state, window, edit);
}

#ifdef QUILLAN_HAS_BATCHEDIT
// The editor widget alone: what the marks of the parentheses add to a move.
void BM_CaretAtParenthesisBatchEdit(benchmark::State& state)
{
    QMainWindow window;
    auto* edit = new editor::BatchEdit(&window);
    window.setCentralWidget(edit);
    edit->setPlainText(decoded(fileOf(int(state.range(0)))));
    caretAtParenthesis(state, window, edit);
}
// Highlight all at a million lines: the shown lines' matches painted (what the user waits for),
// and the whole count in slices between events, with the longest slice (how long the window
// is deaf at worst).
void BM_HighlightAllPaint(benchmark::State& state)
{
    QMainWindow window;
    auto* edit = new editor::BatchEdit(&window);
    window.setCentralWidget(edit);
    edit->setPlainText(decoded(fileOf(int(state.range(0)))));
    window.resize(900, 700);
    window.show();
    QCoreApplication::processEvents();
    const editor::Pattern pattern(QStringLiteral("goto"), {});
    for (auto _ : state) {
        edit->setMatchesShown(pattern);
        edit->viewport()->repaint();
        edit->setMatchesShown(std::nullopt);
    }
}
BENCHMARK(BM_HighlightAllPaint)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_HighlightAllCount(benchmark::State& state)
{
    QTextDocument doc;
    doc.setPlainText(decoded(fileOf(int(state.range(0)))));
    double longest = 0;
    qint64 found = 0;
    for (auto _ : state) {
        editor::MatchCounter counter(&doc);
        QElapsedTimer slice;
        bool done = false;
        QObject::connect(&counter, &editor::MatchCounter::progress, [&] {
            longest = std::max(longest, double(slice.nsecsElapsed()) / 1e6);
        });
        QObject::connect(&counter, &editor::MatchCounter::finished, [&](qint64 n) {
            found = n;
            done = true;
        });
        counter.start(editor::Pattern(QStringLiteral("goto"), {}));
        while (!done) {
            slice.start();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    state.counters["longest_slice_ms"] = longest;
    state.counters["matches"] = double(found);
}
BENCHMARK(BM_HighlightAllCount)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK(BM_CaretAtParenthesisBatchEdit)->Args({100000, 1})->Args({100000, 0})->Unit(benchmark::kMicrosecond);
#endif

void BM_CaretAtParenthesisQuillan(benchmark::State& state)
{
    fakes::Platform platform;
    const platform::Services services = platform.services();
    frmBatEditor window(services, QString(), QString());
    window.Load();
    window.ReadBatchFileIntoEditor(fileOf(int(state.range(0))));
    caretAtParenthesis(state, window, window.editor());
}

// The limit: the file read whole from the page cache and decoded into a string, in this
// process. A load, shown, within twice this is the aim.
void BM_ReadAndDecode(benchmark::State& state)
{
    const QString path = fileOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(decoded(path).size());
    state.SetComplexityN(state.range(0));
}

void BM_LoadShownQuillan(benchmark::State& state) { loadShownQuillan(state, true); }
void BM_LoadShownQuillanNoColours(benchmark::State& state) { loadShownQuillan(state, false); }

} // namespace

BENCHMARK(BM_KeystrokeBare)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeQuillan)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaretAtParenthesisBare)->Args({100000, 1})->Args({100000, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaretAtParenthesisQuillan)->Args({100000, 1})->Args({100000, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaretMoveBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaretMoveQuillan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndDecode)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadShownBare)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadShownQuillan)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadShownQuillanNoColours)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

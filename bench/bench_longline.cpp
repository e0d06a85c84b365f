// SPDX-License-Identifier: GPL-3.0-or-later
// A file of one very long line, read into the main window and shown, beside the bare widget
// given the same text; and the caret and the scroll on such a file after Ctrl+End.
#include "app/frmBatEditor.h"
#include "editor/longlines.h"
#include "tests/fakes/fakes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Gives exactly the asked number of bytes, then \r\n. For 10 bytes the loop adds one piece of 11,
// "set v0=%v% ", which is cut to 10, and the result is 12 bytes long.
QByteArray oneLine(qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes + 2);
    for (int i = 0; out.size() < bytes; ++i)
        out += "set v" + QByteArray::number(i % 1000) + "=%v% ";
    // The cut may fall inside a piece; the length is what counts here.
    out.truncate(bytes);
    out += "\r\n";
    return out;
}

// The static directory lives until the program ends, and the size is part of the name, so a file
// of 1 << 20 bytes is written once as long1048576.bat and then reused.
QString longLineFile(qsizetype bytes)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long%1.bat").arg(bytes));
    QFile f(path);
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write(oneLine(bytes));
    return path;
}

// The widget gets the line in one piece, unlike bareLongLineAfterEnd, which breaks it first.
// Building and destroying the widget are timed as well.
void BM_BareLongLineShown(benchmark::State& state)
{
    const QString text = QString::fromLatin1(oneLine(state.range(0)));
    for (auto _ : state) {
        QPlainTextEdit edit;
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.setPlainText(text);
        edit.show();
        QApplication::processEvents();
        edit.repaint();
    }
}

void BM_LongLineShown(benchmark::State& state)
{
    const QString path = longLineFile(state.range(0));
    for (auto _ : state) {
        // Declared before the window, so destroyed after it: the window is given services that
        // come from this platform.
        fakes::Platform platform;
        frmBatEditor window(platform.services(), QString(), QString());
        // As the document's own file: read as Open reads it.
        window.setBatchFilename(path);
        window.ReadBatchFileIntoEditor(path);
        window.show();
        QApplication::processEvents();
        window.repaint();
    }
}

// The events carry no text, so they move the caret or the view and type nothing. sendEvent returns
// once the widget has handled the key.
void press(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(to, &up);
}

// After Ctrl+End on the long line: a caret move (one step left, shown), or a page up and down.
void longLineAfterEnd(benchmark::State& state, bool scroll)
{
    const QString path = longLineFile(state.range(0));
    fakes::Platform platform;
    frmBatEditor window(platform.services(), QString(), QString());
    // The options as a first start has them: no word wrap.
    window.Load();
    window.setBatchFilename(path);
    window.ReadBatchFileIntoEditor(path);
    window.show();
    QApplication::processEvents();
    QPlainTextEdit* edit = window.editor();
    edit->setFocus();
    // The jump to the end and its first paint come before the loop, so the timing covers the later
    // moves alone.
    press(edit, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    window.repaint();
    for (auto _ : state) {
        if (scroll) {
            // Painted between the two keys, as otherwise the page up and the page down could end
            // in a single paint. The pair also brings the view back towards the end for the next
            // iteration.
            press(edit, Qt::Key_PageUp);
            edit->viewport()->repaint();
            press(edit, Qt::Key_PageDown);
        } else {
            press(edit, Qt::Key_Left);
        }
        QApplication::processEvents();
        edit->viewport()->repaint();
    }
}

// The same in the bare widget given the text in the same pieces.
void bareLongLineAfterEnd(benchmark::State& state, bool scroll)
{
    QString text = QString::fromLatin1(oneLine(state.range(0)));
    // Breaks the text in place while it still has its \r\n ends; these are turned to \n
    // afterwards, for the widget.
    editor::breakLongLines(text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QPlainTextEdit edit;
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.setPlainText(text);
    edit.show();
    QApplication::processEvents();
    edit.setFocus();
    press(&edit, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    edit.repaint();
    for (auto _ : state) {
        if (scroll) {
            press(&edit, Qt::Key_PageUp);
            edit.viewport()->repaint();
            press(&edit, Qt::Key_PageDown);
        } else {
            // The text ends in a line break, so the first step goes from the empty last line back
            // to the end of the line before it.
            press(&edit, Qt::Key_Left);
        }
        QApplication::processEvents();
        edit.viewport()->repaint();
    }
}

// BENCHMARK takes a function of the state alone and reports it under its own name, so these four
// fix the scroll flag.
void BM_BareBrokenCaretAfterEnd(benchmark::State& state) { bareLongLineAfterEnd(state, false); }
void BM_BareBrokenScrollAfterEnd(benchmark::State& state) { bareLongLineAfterEnd(state, true); }
void BM_LongLineCaretAfterEnd(benchmark::State& state) { longLineAfterEnd(state, false); }
void BM_LongLineScrollAfterEnd(benchmark::State& state) { longLineAfterEnd(state, true); }

} // namespace

// The sizes are 1, 4 and 20 MiB. Iterations(1) stops the library from repeating until its minimum
// time is reached, so the figure is a single sample.
BENCHMARK(BM_BareLongLineShown)->Arg(1 << 20)->Arg(4 << 20)->Arg(20 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongLineShown)->Arg(1 << 20)->Arg(4 << 20)->Arg(20 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);
// Here the figure is a mean over 20 moves on one loaded text, with the loading left out of it.
BENCHMARK(BM_BareBrokenCaretAfterEnd)->Arg(20 << 20)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareBrokenScrollAfterEnd)->Arg(20 << 20)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LongLineCaretAfterEnd)->Arg(20 << 20)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LongLineScrollAfterEnd)->Arg(20 << 20)->Unit(benchmark::kMillisecond)->Iterations(20);

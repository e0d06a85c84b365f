// SPDX-License-Identifier: GPL-3.0-or-later
// Paste From of a large file into a shown main window, against the bare widget's own insertion
// of the same text (insertPlainText over a selection), in the same process; each until the
// widget has painted. And the undo of such a paste.
#include "app/frmBatEditor.h"
#include "tests/fakes/fakes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <benchmark/benchmark.h>

namespace {

QByteArray pasteFile(int lines)
{
    QByteArray out;
    out.reserve(lines * 48);
    for (int i = 0; i < lines; ++i)
        out += "echo pasted line " + QByteArray::number(i) + " of the batch file %1 > nul\r\n";
    return out;
}

struct PasteFiles {
    QTemporaryDir dir;
    QString write(int lines)
    {
        const QString path = dir.filePath(QStringLiteral("paste%1.bat").arg(lines));
        QFile f(path);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write(pasteFile(lines));
        return path;
    }
};

PasteFiles& pasteFiles()
{
    static PasteFiles f;
    return f;
}

// The text the window starts with; the paste replaces "selected".
const QString Before = QStringLiteral("@echo off\r\nrem selected text\r\necho end");
constexpr int SelectFrom = 15, SelectTo = 23;

void settle(QPlainTextEdit* edit)
{
    QCoreApplication::processEvents();
    edit->viewport()->repaint();
}

void select(QPlainTextEdit* edit)
{
    QTextCursor c = edit->textCursor();
    c.setPosition(SelectFrom);
    c.setPosition(SelectTo, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
}

// A bare widget alone in a shown window, as an editor without our features would show a text.
QPlainTextEdit* showBare(QMainWindow& window)
{
    auto* edit = new QPlainTextEdit(&window);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    window.setCentralWidget(edit);
    window.resize(800, 600);
    window.show();
    return edit;
}

void BM_BarePaste(benchmark::State& state)
{
    // What the window would paste: the file's lines, read and decoded here as well.
    const QString path = pasteFiles().write(int(state.range(0)));
    QMainWindow window;
    QPlainTextEdit* edit = showBare(window);
    for (auto _ : state) {
        state.PauseTiming();
        edit->setPlainText(QString(Before).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        select(edit);
        settle(edit);
        state.ResumeTiming();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            state.SkipWithError("no file");
        edit->insertPlainText(QString::fromLatin1(f.readAll()));
        settle(edit);
    }
    state.SetComplexityN(state.range(0));
}

void BM_PasteFrom(benchmark::State& state)
{
    const QString path = pasteFiles().write(int(state.range(0)));
    fakes::Platform platform;
    const platform::Services services = platform.services();
    frmBatEditor window(services, QString(), QString());
    window.Load();
    window.show();
    QPlainTextEdit* edit = window.editor();
    for (auto _ : state) {
        state.PauseTiming();
        window.setText(Before);
        select(edit);
        platform.dialogs.answers << path;
        settle(edit);
        state.ResumeTiming();
        window.ReadSelection();
        settle(edit);
    }
    state.SetComplexityN(state.range(0));
}

// The paste taken back and done again: each iteration one undo and one redo.
template <bool Bare>
void BM_UndoPaste(benchmark::State& state)
{
    const QString path = pasteFiles().write(int(state.range(0)));
    fakes::Platform platform;
    const platform::Services services = platform.services();
    frmBatEditor window(services, QString(), QString());
    QMainWindow bareWindow;
    QPlainTextEdit* edit = nullptr;
    if (Bare) {
        edit = showBare(bareWindow);
        edit->setPlainText(QString(Before).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        select(edit);
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            edit->insertPlainText(QString::fromLatin1(f.readAll()));
    } else {
        window.Load();
        window.show();
        edit = window.editor();
        window.setText(Before);
        select(edit);
        platform.dialogs.answers << path;
        window.ReadSelection();
    }
    settle(edit);
    for (auto _ : state) {
        edit->undo();
        settle(edit);
        edit->redo();
        settle(edit);
    }
    state.SetComplexityN(state.range(0));
}

// Paste From over the whole of a large text, as after Select all: the old lines go, the file's
// come in.
template <bool Bare>
void BM_PasteOverAll(benchmark::State& state)
{
    const QString path = pasteFiles().write(int(state.range(0)));
    QString old;
    for (int i = 0; i < state.range(0); ++i)
        old += QStringLiteral("echo old line %1\r\n").arg(i);
    fakes::Platform platform;
    const platform::Services services = platform.services();
    frmBatEditor window(services, QString(), QString());
    QMainWindow bareWindow;
    QPlainTextEdit* edit = nullptr;
    if (Bare) {
        edit = showBare(bareWindow);
    } else {
        window.Load();
        window.show();
        edit = window.editor();
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (Bare)
            edit->setPlainText(QString(old).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        else
            window.setText(old);
        edit->selectAll();
        platform.dialogs.answers << path;
        settle(edit);
        state.ResumeTiming();
        if (Bare) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                edit->insertPlainText(QString::fromLatin1(f.readAll()));
        } else {
            window.ReadSelection();
        }
        settle(edit);
        // And taken back: the old lines return.
        state.PauseTiming();
        QElapsedTimer undoTime;
        undoTime.start();
        edit->undo();
        settle(edit);
        state.counters["undo_ms"] = double(undoTime.elapsed());
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_BarePaste)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PasteFrom)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_TEMPLATE(BM_UndoPaste, true)->Name("BM_BareUndoPaste")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_UndoPaste, false)->Name("BM_UndoPaste")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PasteOverAll, true)->Name("BM_BarePasteOverAll")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_TEMPLATE(BM_PasteOverAll, false)->Name("BM_PasteOverAll")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// SPDX-License-Identifier: GPL-3.0-or-later
// Word wrap on a large file, and paging through it wrapped: the time, and what the layouts of
// the blocks cost in memory afterwards (the process's resident size and the blocks that hold a
// layout), in the main window's editor and in a bare widget in the same process.
#include "app/frmBatEditor.h"
#include "editor/batchedit.h"
#include "editor/bulkload.h"
#include "editor/linelayout.h"
#include "tests/fakes/fakes.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTextBlock>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

QString wrapText(int lines)
{
    QString out;
    out.reserve(qsizetype(lines) * 64);
    for (int i = 0; i < lines; ++i) {
        out += QStringLiteral("echo line %1 of the batch file %2 > nul").arg(i).arg(i % 7);
        // Every tenth line is long enough to wrap.
        if (i % 10 == 3)
            out += QStringLiteral(" and a long tail that goes on past the width of the window ").repeated(3);
        out += QStringLiteral("\r\n");
    }
    return out;
}

// Resident memory in MiB; 0 where the system does not tell.
double residentMiB()
{
#ifdef __linux__
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * 4096 / (1024 * 1024);
#else
    return 0;
#endif
}

// A shown editor with the text: the main window's, or a bare widget.
struct Editor {
    fakes::Platform platform;
    platform::Services services = platform.services();
    std::unique_ptr<frmBatEditor> window;
    std::unique_ptr<QMainWindow> bare;
    QPlainTextEdit* edit = nullptr;

    Editor(bool isBare, const QString& text)
    {
        if (isBare) {
            bare = std::make_unique<QMainWindow>();
            edit = new QPlainTextEdit(bare.get());
            edit->setLineWrapMode(QPlainTextEdit::NoWrap);
            bare->setCentralWidget(edit);
            bare->resize(800, 600);
            edit->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
            bare->show();
        } else {
            window = std::make_unique<frmBatEditor>(services, QString(), QString());
            window->Load();
            window->setText(text);
            window->show();
            edit = window->editor();
        }
        settle();
        loadedMiB = residentMiB();
    }
    double loadedMiB = 0;
    void settle()
    {
        QCoreApplication::processEvents();
        edit->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    void setWrap(bool on)
    {
        if (auto* b = qobject_cast<editor::BatchEdit*>(edit))
            b->setWordWrap(on);
        else
            edit->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        settle();
    }
    // What the editor does once the events at hand are done (it lets layouts go in slices)
    // comes before the figures.
    void report(benchmark::State& state)
    {
        for (int i = 0; i < 100; ++i)
            QCoreApplication::processEvents();
        state.counters["rss_MiB"] = residentMiB();
        state.counters["loaded_MiB"] = loadedMiB;
        if (auto* b = qobject_cast<editor::BatchEdit*>(edit))
            state.counters["layouts"] = b->lineLayout()->blocksLaidOut();
    }
};

// Word wrap turned on until the window has painted, the first time and again after it was
// turned off; what the editor does afterwards between events is outside the timing.
template <bool Bare>
void BM_WrapOn(benchmark::State& state)
{
    Editor e(Bare, wrapText(int(state.range(0))));
    for (auto _ : state) {
        if (auto* b = qobject_cast<editor::BatchEdit*>(e.edit))
            b->setWordWrap(true);
        else
            e.edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        e.edit->viewport()->repaint();
        state.PauseTiming();
        e.report(state);
        e.setWrap(false);
        e.settle();
        state.ResumeTiming();
    }
}

// Paging through the wrapped text from the top to the end, a screenful at a time.
template <bool Bare>
void BM_PageThroughWrapped(benchmark::State& state)
{
    Editor e(Bare, wrapText(int(state.range(0))));
    e.setWrap(true);
    QScrollBar* bar = e.edit->verticalScrollBar();
    for (auto _ : state) {
        for (int v = 0; v < bar->maximum(); v += 20 * bar->pageStep()) {
            bar->setValue(v);
            e.edit->viewport()->repaint();
        }
        e.settle();
        state.PauseTiming();
        e.report(state);
        bar->setValue(0);
        e.settle();
        state.ResumeTiming();
    }
}

// A key that shortens the widest shown line of a large file, until painted: the layout looks
// for a new widest line.
template <bool Bare>
void BM_ShortenWidestLine(benchmark::State& state)
{
    QString text;
    for (int i = 0; i < state.range(0); ++i)
        text += QStringLiteral("echo line %1%2\r\n").arg(i).arg(i == 5 ? QStringLiteral(" with the widest tail of all") : QString());
    Editor e(Bare, text);
    QTextCursor c = e.edit->textCursor();
    c.setPosition(e.edit->document()->findBlockByNumber(5).position());
    c.movePosition(QTextCursor::EndOfBlock);
    e.edit->setTextCursor(c);
    e.edit->setFocus();
    e.settle();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QCoreApplication::sendEvent(e.edit, &press);
        e.edit->viewport()->repaint();
        state.PauseTiming();
        e.report(state);
        QKeyEvent retype(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, QStringLiteral("l"));
        QCoreApplication::sendEvent(e.edit, &retype);
        e.settle();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK_TEMPLATE(BM_WrapOn, true)->Name("BM_BareWrapOn")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_TEMPLATE(BM_WrapOn, true)->Name("BM_BareWrapOnAgain")->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_WrapOn, false)->Name("BM_WrapOn")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_TEMPLATE(BM_WrapOn, false)->Name("BM_WrapOnAgain")->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_PageThroughWrapped, true)->Name("BM_BarePageThroughWrapped")->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_TEMPLATE(BM_PageThroughWrapped, false)->Name("BM_PageThroughWrapped")->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_TEMPLATE(BM_ShortenWidestLine, true)->Name("BM_BareShortenWidestLine")->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_ShortenWidestLine, false)->Name("BM_ShortenWidestLine")->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// SPDX-License-Identifier: GPL-3.0-or-later
// The whole check of a text, every rule on: reading each line and checking labels, jumps,
// blocks, variables and IFs. Linear: 10x the lines within 12x the time.
#include "language/check.h"
#include "language/ui/livecheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextDocumentLayout>
#include <QEventLoop>
#include <QString>

#include <ctime>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

QString batchText(int lines)
{
    // Routines, blocks, loops and jumps, as batch files hold them; every name distinct, so that
    // the tables of labels and variables grow with the text.
    static const char* const kinds[] = {
        ":step%1",
        "setlocal",
        "if \"%~1\"==\"\" goto usage%1",
        "for %%f in (*.c) do (",
        "    set /a count%1+=1",
        "    echo %%~nxf > nul",
        ")",
        "if errorlevel 1 (echo failed %1 & goto :eof) else (call :step%1 arg)",
        "set \"value%1=x\" & echo %value%1%",
        "endlocal & goto :eof",
        ":usage%1",
        "echo Usage: %~nx0 [name] 2>&1",
        "rem :: a comment %1",
        "goto :eof",
    };
    constexpr int kindCount = int(sizeof(kinds) / sizeof(kinds[0]));
    QString out;
    out.reserve(qsizetype(lines) * 40);
    for (int i = 0; i < lines; ++i)
        out += QString::fromLatin1(kinds[i % kindCount]).replace(QLatin1String("%1"), QString::number(i / kindCount)) + QLatin1String("\r\n");
    return out;
}

void BM_CheckWholeText(benchmark::State& state)
{
    const QString text = batchText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(language::checkText(text).size());
    state.SetComplexityN(state.range(0));
}

// A text with a problem on every few lines: the problems are gathered and ordered linearly too.
void BM_CheckManyProblems(benchmark::State& state)
{
    QString text;
    const int lines = int(state.range(0));
    text.reserve(qsizetype(lines) * 24);
    for (int i = 0; i < lines; ++i)
        text += (i % 2 ? QStringLiteral("goto nowhere%1\r\n") : QStringLiteral("set x%1 = 1\r\n")).arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(language::checkText(text).size());
    state.SetComplexityN(state.range(0));
}

// The window's thread's work for a keystroke when a pause in typing let the check run: before
// the check ran there, on the whole text (for texts of up to 50,000 lines; longer ones were
// not checked as they were typed).
void BM_LiveCheckKeystrokeBefore(benchmark::State& state)
{
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));   // as the editor's
    document.setPlainText(batchText(int(state.range(0))));
    QTextCursor cursor(&document);
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("x"));
        benchmark::DoNotOptimize(language::checkText(document.toRawText()).size());
    }
    state.SetComplexityN(state.range(0));
}

// The time this thread has run, without the time others had the processor.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Now: the keystroke's own work, and the longest stretch of work on the window's thread until the
// problems arrive (the slices that copy the text; the check itself is on a thread of its own).
// Each iteration is a keystroke, the end of the pause and the whole check; the time counted is
// the longest stretch, "keystroke_ms" the keystroke's, "whole_ms" the wait for the problems;
// "longest_turn_cpu_ms" the longest stretch in the thread's own processor time, which a busy
// machine does not stretch.
void BM_LiveCheckKeystrokeAfter(benchmark::State& state)
{
    QTextDocument document;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));   // as the editor's
    document.setPlainText(batchText(int(state.range(0))));
    language::LiveCheck check(&document);
    bool arrived = false;
    QObject::connect(&check, &language::LiveCheck::checked, [&arrived] { arrived = true; });
    QTextCursor cursor(&document);
    double longest = 0;
    double keystroke = 0;
    double whole = 0;
    double arrival = 0;
    double slices = 0;
    double longestCpu = 0;
    double mostCpu = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        cursor.insertText(QStringLiteral("x"));
        keystroke = double(t.nsecsElapsed()) / 1e6;
        QElapsedTimer first;
        first.start();
        const double cpu = threadMs();
        check.checkSoon();   // the pause is over: the first slice is copied
        longest = double(first.nsecsElapsed()) / 1e6;
        longestCpu = threadMs() - cpu;
        arrived = false;
        // Each turn of the loop handles what is due; between the slices it spins while the
        // check's thread works, which a benchmark may.
        while (!arrived) {
            QElapsedTimer turn;
            turn.start();
            const double cpu = threadMs();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const double ms = double(turn.nsecsElapsed()) / 1e6;
            longest = std::max(longest, ms);
            longestCpu = std::max(longestCpu, threadMs() - cpu);
            (arrived ? arrival : slices) = std::max(arrived ? arrival : slices, ms);
        }
        whole = double(t.nsecsElapsed()) / 1e6;
        mostCpu = std::max(mostCpu, longestCpu);
        state.SetIterationTime(std::max(longest, keystroke) / 1e3);
    }
    state.counters["keystroke_ms"] = keystroke;
    state.counters["longest_turn_ms"] = longest;
    state.counters["whole_ms"] = whole;
    state.counters["slice_ms"] = slices;
    state.counters["arrival_ms"] = arrival;
    state.counters["longest_turn_cpu_ms"] = mostCpu;
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_LiveCheckKeystrokeBefore)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LiveCheckKeystrokeAfter)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckWholeText)->Arg(5000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_CheckManyProblems)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

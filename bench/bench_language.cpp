// SPDX-License-Identifier: GPL-3.0-or-later
// The reader over a large text: the first reading (which must grow in proportion to the lines),
// the re-reading after a keystroke (which must stay far below a frame at a million lines), the
// highlighter's reading of one line, and the check of jumps against labels.
#include "language/labels.h"
#include "language/reader.h"
#include "language/targetcheck.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// A mix like real batch files: commands, blocks over lines, labels and jumps, variables.
const char* const Kinds[] = {"echo line %1 of the batch > nul",
                             "if errorlevel 1 goto fail%1",
                             "copy a%1.txt b.txt",
                             ":step%1",
                             "set value=%1",
                             "rem nothing to see %1",
                             "if exist %TEMP%\\x%1 (",
                             "  del %TEMP%\\x%1 2>nul",
                             ") else (",
                             "  echo Copying files please wait",
                             ")",
                             "for %%f in (*.c) do copy %%f d:\\out",
                             "call :step%1 arg",
                             "if \"%~1\"==\"\" (goto usage) else (shift)"};
constexpr int KindCount = int(sizeof Kinds / sizeof *Kinds);

QStringList batchLines(int lines)
{
    QStringList out;
    out.reserve(lines);
    for (int i = 0; i < lines; ++i)
        out << QString::fromLatin1(Kinds[i % KindCount]).replace(QLatin1String("%1"), QString::number(i / KindCount));
    return out;
}

QString batchText(int lines) { return batchLines(lines).join(QLatin1String("\r\n")); }

void BM_ScriptRead(benchmark::State& state)
{
    const QString text = batchText(int(state.range(0)));
    for (auto _ : state) {
        language::Script script;
        script.setLineSource([](int) { return QString(); });   // as the editor has it: no copy of the text
        script.setText(text);
        benchmark::DoNotOptimize(script.lineCount());
    }
    state.SetComplexityN(state.range(0));
    state.counters["lines_per_s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

// A keystroke on the last line, as the editor passes it: the line re-read, nothing else.
void BM_ScriptKeystrokeAtTheEnd(benchmark::State& state)
{
    QStringList lines = batchLines(int(state.range(0)));
    language::Script script;
    script.setLineSource([&lines](int k) { return lines.value(k); });
    script.setText(lines.join(QLatin1String("\r\n")));
    const int last = int(lines.size()) - 1;
    const QString before = lines[last];
    const QString typed = before + QLatin1Char('x');
    for (auto _ : state) {
        benchmark::DoNotOptimize(script.replaceLines(last, 1, {typed}));
        benchmark::DoNotOptimize(script.replaceLines(last, 1, {before}));
    }
}

// Enter near the top: every later line moves (their reading stays).
void BM_ScriptEnterAtTheTop(benchmark::State& state)
{
    QStringList lines = batchLines(int(state.range(0)));
    language::Script script;
    script.setLineSource([&lines](int k) { return lines.value(k); });
    script.setText(lines.join(QLatin1String("\r\n")));
    const QString line = lines[10];
    for (auto _ : state) {
        benchmark::DoNotOptimize(script.replaceLines(10, 1, {line, QString()}));
        benchmark::DoNotOptimize(script.replaceLines(10, 2, {line}));
    }
}

// Opening a block at the top makes every line after it read again: the worst an edit can do.
void BM_ScriptOpenBlockAtTheTop(benchmark::State& state)
{
    QStringList lines = batchLines(int(state.range(0)));
    language::Script script;
    script.setLineSource([&lines](int k) { return lines.value(k); });
    script.setText(lines.join(QLatin1String("\r\n")));
    const QString line = lines[0];
    for (auto _ : state) {
        lines[0] = QStringLiteral("(");
        benchmark::DoNotOptimize(script.replaceLines(0, 1, {lines[0]}));
        lines[0] = line;
        benchmark::DoNotOptimize(script.replaceLines(0, 1, {line}));
    }
    state.SetComplexityN(state.range(0));
}

// What the highlighter does for each line it paints.
void BM_ReadLineTokens(benchmark::State& state)
{
    const QStringList lines = batchLines(KindCount);
    std::vector<language::Token> tokens;
    language::LineState st;
    for (auto _ : state)
        for (const QString& l : lines)
            st = language::readLine(l, st, &tokens, nullptr);
    state.SetItemsProcessed(state.iterations() * KindCount);
}

void BM_CheckTargets(benchmark::State& state)
{
    language::LabelIndex index;
    index.setLineSource([](int) { return QString(); });
    index.setText(batchText(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(language::allProblems(index).size());
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_ScriptRead)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ScriptKeystrokeAtTheEnd)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptEnterAtTheTop)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptOpenBlockAtTheTop)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReadLineTokens);
BENCHMARK(BM_CheckTargets)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

// SPDX-License-Identifier: GPL-3.0-or-later
// The label index over a large text: the first scan, and the rescan after a keystroke, which
// must stay far below a frame at a million lines.
#include "language/labels.h"
#include "language/targetcheck.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

QString batchText(int lines)
{
    // A mix like real batch files: mostly commands, one line in five a label or a jump.
    static const char* const kinds[] = {"echo line %1 of the batch > nul", "if errorlevel 1 goto fail%1",
                                        "copy a%1.txt b.txt", ":step%1", "set value=%1",
                                        "rem nothing to see %1", "echo Copying files please wait",
                                        "for %%f in (*.c) do copy %%f d:\\out", "call :step%1 arg",
                                        "if exist %TEMP%\\x%1 del %TEMP%\\x%1"};
    QString out;
    out.reserve(qsizetype(lines) * 32);
    for (int i = 0; i < lines; ++i)
        out += QString::fromLatin1(kinds[i % 10]).arg(i / 10) + QLatin1String("\r\n");
    return out;
}

void BM_LabelIndexSetText(benchmark::State& state)
{
    const QString text = batchText(int(state.range(0)));
    for (auto _ : state) {
        language::LabelIndex index;
        index.setText(text);
        benchmark::DoNotOptimize(index.lineCount());
    }
    state.SetComplexityN(state.range(0));
}

void BM_LabelIndexRetypeOneLine(benchmark::State& state)
{
    language::LabelIndex index;
    index.setText(batchText(int(state.range(0))));
    const int middle = index.lineCount() / 2;
    const QList<QString> line{QStringLiteral("goto somewhere")};
    for (auto _ : state) {
        index.replaceLines(middle, 1, line);
        benchmark::DoNotOptimize(index.lineCount());
    }
}

void BM_LabelIndexInsertLine(benchmark::State& state)
{
    language::LabelIndex index;
    index.setText(batchText(int(state.range(0))));
    const QList<QString> line{QStringLiteral(":new")};
    for (auto _ : state) {
        index.replaceLines(10, 1, line + line);   // Enter near the top: every later line moves
        index.replaceLines(10, 2, line);
    }
}

void BM_CheckTargets(benchmark::State& state)
{
    language::LabelIndex index;
    index.setText(batchText(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(language::allProblems(index).size());
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_LabelIndexSetText)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LabelIndexRetypeOneLine)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelIndexInsertLine)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckTargets)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

// SPDX-License-Identifier: GPL-3.0-or-later
// The whole check of a text, every rule on: reading each line and checking labels, jumps,
// blocks, variables and IFs. Linear: 10x the lines within 12x the time.
#include "language/check.h"

#include <QString>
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

} // namespace

BENCHMARK(BM_CheckWholeText)->Arg(5000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_CheckManyProblems)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

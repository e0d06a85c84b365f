// The directive reader and writer on large texts: the cost must grow with the text, no faster.
#include "directives/batchoptions.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// A batch file of n lines with its directives near the end, where a search finds them last.
QString batchText(int n)
{
    QStringList lines;
    lines.reserve(n + 1);
    lines << QStringLiteral("@echo off");
    for (int i = 1; i < n - 3; ++i)
        lines << QStringLiteral("echo line %1 of the batch file & copy a%1.txt b%1.txt").arg(i);
    lines << QStringLiteral("rem title Demo") << QStringLiteral("rem usage demo file")
          << QStringLiteral("rem pause yes") << QString();
    return lines.join(QStringLiteral("\r\n"));
}

void BM_WriteBatchOptions(benchmark::State& state)
{
    const QString text = batchText(int(state.range(0)));
    for (auto _ : state) {
        QString out = directives::WriteBatchOptions(text, QStringLiteral("New"), QStringLiteral("new usage"), false, true);
        benchmark::DoNotOptimize(out);
    }
    state.SetComplexityN(state.range(0));
}

void BM_ReadBatchOption(benchmark::State& state)
{
    const QString text = batchText(int(state.range(0)));
    for (auto _ : state) {
        bool found = false;
        // The last tag is missing: the whole text is searched.
        QString v = directives::ReadBatchOption(text, directives::UppercaseTag, found);
        benchmark::DoNotOptimize(v);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_WriteBatchOptions)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadBatchOption)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

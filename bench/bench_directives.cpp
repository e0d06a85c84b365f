// SPDX-License-Identifier: GPL-3.0-or-later
// The directive reader and writer on large texts: the cost must grow with the text, no faster.
//
// Each size runs twice. "Cold" cycles through enough copies of the text (256 MB in all, well
// beyond the caches) that every iteration reads its text from main memory, whatever its size,
// so the two sizes are compared under the same conditions and the ratio shows the algorithm.
// "Hot" reads the same text each time, so a small text stays in the processor's caches while a
// large one cannot: its ratio also shows the memory hierarchy.
#include "directives/batchoptions.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <vector>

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

std::vector<QString> texts(int n, bool cold)
{
    const QString text = batchText(n);
    const qsizetype bytes = text.size() * qsizetype(sizeof(QChar));
    const qsizetype copies = cold ? std::max<qsizetype>(2, (qsizetype(256) << 20) / bytes + 1) : 1;
    std::vector<QString> out;
    for (qsizetype i = 0; i < copies; ++i)
        out.emplace_back(text.constData(), text.size());   // each a copy of its own
    return out;
}

template <bool Cold>
void BM_WriteBatchOptions(benchmark::State& state)
{
    const std::vector<QString> inputs = texts(int(state.range(0)), Cold);
    std::size_t next = 0;
    for (auto _ : state) {
        const QString& text = inputs[next++ % inputs.size()];
        QString out = directives::WriteBatchOptions(text, QStringLiteral("New"), QStringLiteral("new usage"), false, true);
        benchmark::DoNotOptimize(out);
    }
    state.SetComplexityN(state.range(0));
}

template <bool Cold>
void BM_ReadBatchOption(benchmark::State& state)
{
    const std::vector<QString> inputs = texts(int(state.range(0)), Cold);
    std::size_t next = 0;
    for (auto _ : state) {
        const QString& text = inputs[next++ % inputs.size()];
        bool found = false;
        // The last tag is missing: the whole text is searched.
        QString v = directives::ReadBatchOption(text, directives::UppercaseTag, found);
        benchmark::DoNotOptimize(v);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

#define QUILLAN_BENCH_SIZES(b) b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)
QUILLAN_BENCH_SIZES(BENCHMARK_TEMPLATE(BM_WriteBatchOptions, true)->Name("BM_WriteBatchOptions/cold"));
QUILLAN_BENCH_SIZES(BENCHMARK_TEMPLATE(BM_WriteBatchOptions, false)->Name("BM_WriteBatchOptions/hot"));
QUILLAN_BENCH_SIZES(BENCHMARK_TEMPLATE(BM_ReadBatchOption, true)->Name("BM_ReadBatchOption/cold"));
QUILLAN_BENCH_SIZES(BENCHMARK_TEMPLATE(BM_ReadBatchOption, false)->Name("BM_ReadBatchOption/hot"));

// SPDX-License-Identifier: GPL-3.0-or-later
// Go to Label over many labels: the dialog opened and shown, and one letter typed into its
// filter, beside a list widget filled item by item (the yardstick: the least a list of items
// costs). 10x the labels should cost 10x the time, and a letter typed less than a frame.
#include "language/ui/frmCheck.h"
#include "language/ui/frmLabels.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <benchmark/benchmark.h>

namespace {

std::vector<language::Label> manyLabels(int n)
{
    std::vector<language::Label> labels;
    labels.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        labels.push_back({QStringLiteral("step%1_%2").arg(i).arg(i % 7 == 0 ? QStringLiteral("end") : QStringLiteral("go")),
                          i * 5});
    return labels;
}

void BM_LabelListWidgetFill(benchmark::State& state)
{
    const std::vector<language::Label> labels = manyLabels(int(state.range(0)));
    for (auto _ : state) {
        QListWidget list;
        for (const language::Label& l : labels) {
            auto* item = new QListWidgetItem(QStringLiteral(":%1\tline %2").arg(l.name).arg(l.line + 1));
            item->setData(Qt::UserRole, l.line);
            list.addItem(item);
        }
        list.show();
        QApplication::processEvents();
    }
    state.SetComplexityN(state.range(0));
}

void BM_GoToLabelOpen(benchmark::State& state)
{
    const std::vector<language::Label> labels = manyLabels(int(state.range(0)));
    for (auto _ : state) {
        language::frmLabels dlg(labels, int(state.range(0)) * 5);
        dlg.show();
        QApplication::processEvents();
    }
    state.SetComplexityN(state.range(0));
}

void BM_GoToLabelTypeLetter(benchmark::State& state)
{
    language::frmLabels dlg(manyLabels(int(state.range(0))), int(state.range(0)) * 5);
    dlg.show();
    QApplication::processEvents();
    auto* find = dlg.findChild<QLineEdit*>(QStringLiteral("txtFind"));
    const QString typed[] = {QStringLiteral("e"), QStringLiteral("en"), QStringLiteral("end"), QStringLiteral("s")};
    int k = 0;
    for (auto _ : state) {
        find->setText(typed[k++ % 4]);
        dlg.repaint();
    }
    state.SetComplexityN(state.range(0));
}

// The ranking alone, the part of a letter typed that the list cannot save.
void BM_RankLabels(benchmark::State& state)
{
    const std::vector<language::Label> labels = manyLabels(int(state.range(0)));
    const QString typed[] = {QStringLiteral("e"), QStringLiteral("en"), QStringLiteral("end"), QStringLiteral("s")};
    int k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(language::rankLabels(labels, typed[k++ % 4]).size());
    state.SetComplexityN(state.range(0));
}

// Check Batch's list of problems, one a jump to a missing label.
void BM_CheckDialogOpen(benchmark::State& state)
{
    std::vector<language::Problem> problems(std::size_t(state.range(0)));
    for (std::size_t i = 0; i < problems.size(); ++i) {
        problems[i].name = QStringLiteral("nowhere%1").arg(i);
        problems[i].line = int(i) * 3;
    }
    for (auto _ : state) {
        language::frmCheck dlg(problems, language::frmCheck::OnDemand);
        dlg.show();
        QApplication::processEvents();
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_CheckDialogOpen)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_RankLabels)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_LabelListWidgetFill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_GoToLabelOpen)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_GoToLabelTypeLetter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

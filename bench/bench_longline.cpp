// SPDX-License-Identifier: GPL-3.0-or-later
// A file of one very long line, read into the main window and shown, beside the bare widget
// given the same text.
#include "app/frmBatEditor.h"
#include "tests/fakes/fakes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QByteArray oneLine(qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes + 2);
    for (int i = 0; out.size() < bytes; ++i)
        out += "set v" + QByteArray::number(i % 1000) + "=%v% ";
    out.truncate(bytes);
    out += "\r\n";
    return out;
}

QString longLineFile(qsizetype bytes)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long%1.bat").arg(bytes));
    QFile f(path);
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write(oneLine(bytes));
    return path;
}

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
        fakes::Platform platform;
        frmBatEditor window(platform.services(), QString(), QString());
        window.ReadBatchFileIntoEditor(path);
        window.show();
        QApplication::processEvents();
        window.repaint();
    }
}

} // namespace

BENCHMARK(BM_BareLongLineShown)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongLineShown)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

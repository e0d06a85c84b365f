// Loading and saving a large batch file through the main window, against the bare widget's
// own setPlainText; and the start-up to a shown window against a bare text window.
#include "app/frmBatEditor.h"
#include "editor/bulkload.h"
#include "tests/fakes/fakes.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QByteArray batchFile(int lines)
{
    QByteArray out;
    out.reserve(lines * 40);
    for (int i = 0; i < lines; ++i)
        out += "echo line " + QByteArray::number(i) + " of the batch file %1 > nul\r\n";
    return out;
}

struct Files {
    QTemporaryDir dir;
    QString write(int lines)
    {
        const QString path = dir.filePath(QStringLiteral("big%1.bat").arg(lines));
        QFile f(path);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write(batchFile(lines));
        return path;
    }
};

Files& files()
{
    static Files f;
    return f;
}

void BM_BareSetPlainText(benchmark::State& state)
{
    const QString text = QString::fromLatin1(batchFile(int(state.range(0)))).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QPlainTextEdit edit;
    for (auto _ : state) {
        edit.setPlainText(text);
        benchmark::DoNotOptimize(edit.document()->blockCount());
    }
    state.SetComplexityN(state.range(0));
}

// The fast loader into the same bare widget, in the same process.
void BM_BulkLoad(benchmark::State& state)
{
    const QString text = QString::fromLatin1(batchFile(int(state.range(0)))).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QPlainTextEdit edit;
    for (auto _ : state) {
        bulkload::setPlainText(&edit, text);
        benchmark::DoNotOptimize(edit.document()->blockCount());
    }
    state.SetLabel(bulkload::available() ? "fast path" : "public path");
    state.SetComplexityN(state.range(0));
}

void BM_ReadBatchFileIntoEditor(benchmark::State& state)
{
    const QString path = files().write(int(state.range(0)));
    fakes::Platform platform;
    const platform::Services services = platform.services();
    frmBatEditor window(services, QString(), QString());
    for (auto _ : state) {
        window.NewBatchFile();
        window.ReadBatchFileIntoEditor(path);
        benchmark::DoNotOptimize(window.isDirty());
    }
    state.SetComplexityN(state.range(0));
}

void BM_WriteBatchFile(benchmark::State& state)
{
    const QString path = files().write(int(state.range(0)));
    fakes::Platform platform;
    const platform::Services services = platform.services();
    frmBatEditor window(services, QString(), QString());
    window.ReadBatchFileIntoEditor(path);
    const QString out = files().dir.filePath(QStringLiteral("out.bat"));
    for (auto _ : state)
        benchmark::DoNotOptimize(window.WriteBatchFile(out, false));
    state.SetComplexityN(state.range(0));
}

void BM_StartBareWindow(benchmark::State& state)
{
    for (auto _ : state) {
        QMainWindow window;
        auto* edit = new QPlainTextEdit(&window);
        window.setCentralWidget(edit);
        window.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.isVisible());
    }
}

void BM_StartMainWindow(benchmark::State& state)
{
    fakes::Platform platform;
    const platform::Services services = platform.services();
    for (auto _ : state) {
        frmBatEditor window(services, QString(), QString());
        window.Load();
        window.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.isVisible());
    }
}

} // namespace

BENCHMARK(BM_BareSetPlainText)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_BulkLoad)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReadBatchFileIntoEditor)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_WriteBatchFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_StartBareWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartMainWindow)->Unit(benchmark::kMillisecond);

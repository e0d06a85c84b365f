// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up to a shown window, measured over whole processes: each iteration starts this program
// again as a child that builds its window, shows it and reports the first expose. A bare text
// window is the yardstick.
#include "app/backends.h"
#include "app/frmBatEditor.h"
#include "app/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace {

// Reports the first time the window is exposed, then ends the process without tearing down.
class ExposeReporter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            ::_exit(0);
        }
        return QObject::eventFilter(watched, event);
    }
};

int showAndReport(QWidget& window)
{
    ExposeReporter reporter;
    window.winId();
    window.windowHandle()->installEventFilter(&reporter);
    window.show();
    return QApplication::exec();
}

void runChild(benchmark::State& state, const char* kind)
{
    // The program's own start with its stored settings and registry in a private home, where
    // the association is already in place: the start a user sees every day.
    static QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    const QString store = home.filePath(QStringLiteral("registry.reg"));
    env.insert(QStringLiteral("QUILLAN_REGISTRY"), store);
    QFile reg(store);
    if (!reg.exists() && reg.open(QIODevice::WriteOnly)) {
        const QString dir = QCoreApplication::applicationDirPath().replace(u'\\', QLatin1String("\\\\"));
        reg.write(("REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\batfile\\shell\\edit\\command]\r\n@=\"" + dir
                   + "/quillan.exe %1\"\r\n\r\n")
                      .toUtf8());
        reg.close();
    }
    if (env.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    for (auto _ : state) {
        QProcess child;
        child.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--startup-child=") + QLatin1String(kind)});
        if (!child.waitForReadyRead(30000)) {
            state.SkipWithError("the child did not show its window");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        child.waitForFinished(30000);
    }
}

void BM_ProcessStartBareWindow(benchmark::State& state) { runChild(state, "bare"); }
void BM_ProcessStartQuillan(benchmark::State& state) { runChild(state, "quillan"); }
// With a file of 1,000 lines: the bare window reads, decodes and sets it as the plain widget
// would; Quillan opens it from its command line.
void BM_ProcessStartBareWindow1k(benchmark::State& state) { runChild(state, "bare1k"); }
void BM_ProcessStartQuillan1k(benchmark::State& state) { runChild(state, "quillan1k"); }

// The file the 1k children open, made once.
QString thousandLines()
{
    const QString path = QDir::temp().filePath(QStringLiteral("quillan-bench-1000.bat"));
    QFile f(path);
    if (!f.exists() && f.open(QIODevice::WriteOnly)) {
        for (int i = 0; i < 1000; ++i)
            f.write("if exist c:\\temp\\x" + QByteArray::number(i) + ".txt copy c:\\temp\\x.txt d:\\ > nul\r\n");
    }
    return path;
}

} // namespace

// The child's side, called from main() before anything else.
int startupChild(int argc, char** argv, const char* kind)
{
    QApplication app(argc, argv);
    const std::string k(kind);
    if (k == "bare" || k == "bare1k") {
        QMainWindow window;
        auto* edit = new QPlainTextEdit(&window);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        window.setCentralWidget(edit);
        if (k == "bare1k") {
            QFile f(thousandLines());
            if (!f.open(QIODevice::ReadOnly))
                return 1;
            QStringDecoder decode("windows-1252");
            edit->setPlainText(decode(f.readAll()));
        }
        return showAndReport(window);
    }
    app::prepareApplication();
    app::Platform backends;
    const platform::Services services = backends.services();
    frmBatEditor window(services, k == "quillan1k" ? thousandLines() : QString(), QDir::currentPath());
    if (!window.Load())
        return 1;
    return showAndReport(window);
}

BENCHMARK(BM_ProcessStartBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ProcessStartQuillan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ProcessStartBareWindow1k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ProcessStartQuillan1k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

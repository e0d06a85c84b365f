// SPDX-License-Identifier: GPL-3.0-or-later
// A file opened changes the recent list: stored through the program's settings store (one write
// for the whole list) against the toolkit's store opened and written once per key, as before.
#include "platform/qt/qtui.h"

#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString App = QStringLiteral("QuillanSettingsBench");

QTemporaryDir& configHome()
{
    static QTemporaryDir dir;
    static const bool set = qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    (void)set;
    return dir;
}

QString recentFile(int round, int i) { return QStringLiteral("/home/user/batch/file%1.bat").arg((round + i) % 9); }

void BM_RecentListKeyByKey(benchmark::State& state)
{
    configHome();
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 8; ++i) {
            QSettings settings(App, App);
            settings.setValue(QStringLiteral("Recent Files/File%1").arg(i + 1), recentFile(round, i));
        }
        ++round;
    }
}

void BM_RecentListOneWrite(benchmark::State& state)
{
    configHome();
    platform::QtSettings store;
    int round = 0;
    for (auto _ : state) {
        platform::Settings::Values values;
        for (int i = 0; i < 8; ++i)
            values.append({QStringLiteral("File%1").arg(i + 1), recentFile(round, i)});
        store.set(App, QStringLiteral("Recent Files"), values);
        store.flush();
        ++round;
    }
}

} // namespace

BENCHMARK(BM_RecentListKeyByKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecentListOneWrite)->Unit(benchmark::kMillisecond);

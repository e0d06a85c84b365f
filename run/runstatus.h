// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status bar's line about runs: "Running go.bat… 0:05" while one goes, ticking once a
// second, then how it ended, until another file is opened or another run starts.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QStatusBar;

namespace run {

class Runner;

// "Running go.bat… 1:05": the file's name (or "Untitled") and the time since the start.
QString runningText(const QString& file, qint64 elapsedMs);

class RunStatus : public QObject {
    Q_OBJECT
public:
    RunStatus(const Runner& runner, QStatusBar* bar, QObject* parent);

    void showOutcome(const QString& text);
    // Another file is open now: its status bar says nothing of the last run.
    void clearOutcome();
    // A message of the window's own replaces the ticking one until the run ends.
    void pause();

private:
    void tick();

    const Runner& m_runner;
    QStatusBar* m_bar;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QString m_file;
    QString m_outcome;
};

} // namespace run

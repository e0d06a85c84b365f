// SPDX-License-Identifier: GPL-3.0-or-later
#include "runstatus.h"

#include "run/runner.h"

#include <algorithm>
#include <QStatusBar>

namespace run {

// Keeps the status bar's line about the current run. The start signal stores the file and starts
// clock and timer, each tick shows the running text anew, and the end signal stops them; the final
// wording comes from outside through showOutcome. Messages are cleared only if the bar still shows
// this class's own.
QString runningText(const QString& file, qint64 elapsedMs)
{
    const qint64 seconds = elapsedMs / 1000;
    QString time = QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // With hours, 3725 s reads 1:02:05 instead of 62:05.
    if (seconds >= 3600)
        time = QStringLiteral("%1:%2:%3")
                   .arg(seconds / 3600)
                   .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // Either separator: the name may be a Windows path on any system.
    const qsizetype slash = std::max(file.lastIndexOf(u'/'), file.lastIndexOf(u'\\'));
    const QString name = file.isEmpty() ? QStringLiteral("Untitled") : file.mid(slash + 1);
    // Both values go in with one call, so a %2 in a file name stays as it is.
    return QStringLiteral("Running %1\u2026 %2").arg(name, time);
}

RunStatus::RunStatus(const Runner& runner, QStatusBar* bar, QObject* parent)
    : QObject(parent), m_runner(runner), m_bar(bar)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &RunStatus::tick);
    connect(&runner, &Runner::runStarted, this, [this](int index) {
        m_outcome.clear();
        m_file = m_runner.runs()[std::size_t(index)].file;
        m_clock.start();
        // Shown at once, as the timer's first tick comes a second later.
        tick();
        m_timer.start();
    });
    connect(&runner, &Runner::runEnded, this, [this] {
        m_timer.stop();
        if (m_bar->currentMessage().startsWith(QStringLiteral("Running ")))
            m_bar->clearMessage();
    });
}

void RunStatus::tick() { m_bar->showMessage(runningText(m_file, m_clock.elapsed())); }

void RunStatus::pause() { m_timer.stop(); }

void RunStatus::showOutcome(const QString& text)
{
    m_outcome = text;
    m_bar->showMessage(text);
}

void RunStatus::clearOutcome()
{
    // A message that has since replaced the outcome is left standing.
    if (!m_outcome.isEmpty() && m_bar->currentMessage() == m_outcome)
        m_bar->clearMessage();
    m_outcome.clear();
}

} // namespace run

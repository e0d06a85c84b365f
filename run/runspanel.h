// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Runs panel: a row for each run of this session, and for the selected one what it showed,
// where it stopped and the variables it left.

#include <QDockWidget>

#include <map>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace run {

class Runner;

class RunsPanel : public QDockWidget {
    Q_OBJECT
public:
    RunsPanel(const Runner& runner, QWidget* parent);

    // Closed by the user (its close button, or the View menu): a new run does not open it again.
    bool closedByUser() const { return m_closedByUser; }
    void setClosedByUser(bool closed) { m_closedByUser = closed; }

    // The run shown; -1 for none.
    int selectedRun() const;
    void selectRun(int index);

    // The line of the text that a row of the shown transcript (from 0) leads to; -1 for none.
    int lineOfTranscriptRow(int row) const;

    // The columns of a run's row.
    enum Column { File, Parameters, Start, Duration, ExitStatus, Ended, Columns };

signals:
    void runAgainChosen(int index);
    // A line of the editor text (from 0) that a message of the run names.
    void lineChosen(int line);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addRun(int index);
    void updateRun(int index);
    void showRun(int index);
    // Its messages in the list and as links in the transcript shown.
    void showStops(int index);

    const Runner& m_runner;
    bool m_closedByUser = false;
    QTreeWidget* lstRuns = nullptr;
    QPlainTextEdit* txtTranscript = nullptr;
    QLabel* lblNote = nullptr;
    QListWidget* lstStops = nullptr;
    QPlainTextEdit* txtEnvironment = nullptr;
    QLabel* lblEnvironment = nullptr;
    QPushButton* cmdRunAgain = nullptr;
    std::map<int, int> m_stopLines;   // transcript row: line of the text
};

} // namespace run

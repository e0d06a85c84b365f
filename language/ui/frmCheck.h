// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The problems a check found, one a line: before a run, the missing labels (go to the line,
// run anyway, or cancel); on demand, every problem (go to the line, or close). F1 on a row
// shows the topic of its rule. The list is a view over the rows, so that a file with
// 100,000 problems opens it at once.

#include "language/diagnostics.h"
#include "language/targetcheck.h"

#include <QDialog>
#include <vector>

class QListView;
class QPushButton;

namespace language {

class frmCheck : public QDialog {
    Q_OBJECT
public:
    enum Purpose { BeforeRun, OnDemand };
    enum Outcome { Cancelled, GoToLine, RunAnyway };

    struct Row {
        int line = 0;     // from 0
        int column = 0;
        QString text;
        int helpTopic = 0;
    };

    frmCheck(const std::vector<language::Problem>& problems, Purpose purpose, QWidget* parent = nullptr);
    // On demand: the problems of every rule.
    frmCheck(const std::vector<language::Diagnostic>& problems, QWidget* parent = nullptr);

    Outcome outcome() const { return m_outcome; }
    // The problem whose line to go to, after GoToLine.
    const Row& chosen() const;

private:
    frmCheck(std::vector<Row> rows, Purpose purpose, QWidget* parent);
    void finish(Outcome outcome);

    std::vector<Row> m_problems;
    Outcome m_outcome = Cancelled;
    int m_chosen = 0;
    QListView* lstProblems = nullptr;
};

} // namespace language

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The problems the check of jumps and labels found, one a line: before a run (go to the line,
// run anyway, or cancel) or on demand (go to the line, or close). The list is a view over the
// problems, so that a file with 100,000 of them opens it at once.

#include "language/targetcheck.h"

#include <QDialog>
#include <vector>

class QListView;
class QPushButton;

class frmCheck : public QDialog {
    Q_OBJECT
public:
    enum Purpose { BeforeRun, OnDemand };
    enum Outcome { Cancelled, GoToLine, RunAnyway };

    frmCheck(std::vector<language::Problem> problems, Purpose purpose, QWidget* parent = nullptr);

    Outcome outcome() const { return m_outcome; }
    // The problem whose line to go to, after GoToLine.
    const language::Problem& chosen() const;

private:
    void finish(Outcome outcome);

    std::vector<language::Problem> m_problems;
    Outcome m_outcome = Cancelled;
    int m_chosen = 0;
    QListView* lstProblems = nullptr;
};

// SPDX-License-Identifier: GPL-3.0-or-later
// Labels and jumps: Go to Label, Check, and the check before a run.
#include "frmBatEditor.h"

#include "app/frmCheck.h"
#include "app/frmLabels.h"
#include "app/labeltracker.h"
#include "editor/standins.h"
#include "language/targetcheck.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTextBlock>

void frmBatEditor::wireLabelCommands()
{
    m_labelTracker = new LabelTracker(txtEditor, this);
    connect(m_actions.mnuRecCheck, &QAction::triggered, this, &frmBatEditor::CheckBatch);
    connect(m_actions.mnuRecLabel, &QAction::triggered, this, &frmBatEditor::GoToLabel);
}

const language::Script& frmBatEditor::labels() { return m_labelTracker->index(); }

void frmBatEditor::goToLine(int line, int column)
{
    const QTextBlock block = txtEditor->document()->findBlockByNumber(line);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + std::clamp(column, 0, block.length() - 1));
    txtEditor->setTextCursor(cursor);
    txtEditor->centerCursor();
    txtEditor->setFocus();
}

void frmBatEditor::GoToLabel()
{
    std::vector<language::Label> found = labels().labels();
    if (found.empty()) {
        tell(QStringLiteral("This batch file has no labels."));
        return;
    }
    frmLabels dlg(std::move(found), this);
    if (dlg.exec() == QDialog::Accepted && dlg.chosenLine() >= 0)
        goToLine(dlg.chosenLine(), 0);
}

void frmBatEditor::CheckBatch()
{
    std::vector<language::Problem> problems = language::allProblems(labels());
    std::vector<language::Problem> lineFeeds;
    for (const int line : standins::linesWithLineFeeds(txtEditor->document()))
        lineFeeds.push_back(language::lineFeedInLine(line));
    language::mergeInLineOrder(problems, lineFeeds);
    if (problems.empty()) {
        tell(QStringLiteral("No problems found: every GOTO and CALL finds its label."));
        return;
    }
    frmCheck dlg(std::move(problems), frmCheck::OnDemand, this);
    dlg.exec();
    if (dlg.outcome() == frmCheck::GoToLine)
        goToLine(dlg.chosen().line, dlg.chosen().column);
}

bool frmBatEditor::CheckTargetsBeforeRun()
{
    std::vector<language::Problem> missing = language::missingTargets(labels());
    if (missing.empty())
        return true;
    frmCheck dlg(std::move(missing), frmCheck::BeforeRun, this);
    dlg.exec();
    switch (dlg.outcome()) {
    case frmCheck::RunAnyway:
        return true;
    case frmCheck::GoToLine:
        // In the run mode the editor is then shown, at the line.
        gblnShowEditor = true;
        goToLine(dlg.chosen().line, dlg.chosen().column);
        return false;
    case frmCheck::Cancelled:
        break;
    }
    return false;
}

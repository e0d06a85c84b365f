// SPDX-License-Identifier: GPL-3.0-or-later
// Labels and jumps: Go to Label, Check, and the check before a run.
#include "frmBatEditor.h"

#include "app/frmCheck.h"
#include "app/frmLabels.h"
#include "app/labeltracker.h"
#include "editor/standins.h"
#include "language/targetcheck.h"
#include "language/ui/livecheck.h"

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
    const QTextBlock block =
        txtEditor->document()->findBlockByNumber(std::clamp(line, 0, txtEditor->document()->blockCount() - 1));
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
    frmLabels dlg(std::move(found), labels().lineCount(), this);
    if (dlg.exec() == QDialog::Accepted && dlg.chosenLine() >= 0)
        goToLine(dlg.chosenLine(), 0);
}

void frmBatEditor::CheckBatch()
{
    // The list the Problems panel shows, checked now if a change is waiting, with every rule
    // that is on (also when the live check is off).
    const bool live = m_liveCheck->isEnabled();
    if (!live)
        m_liveCheck->setEnabled(true);
    std::vector<language::Diagnostic> problems = m_liveCheck->checkNow();
    if (!live)
        m_liveCheck->setEnabled(false);
    // A line feed inside a line is the widget's stand-in, which the text the rules read has not.
    if (m_liveCheck->rulesInUse().isOn(language::Rule::LineFeedInLine)) {
        for (const int line : standins::linesWithLineFeeds(txtEditor->document())) {
            language::Diagnostic d;
            d.rule = language::Rule::LineFeedInLine;
            d.line = line;
            d.length = 1;
            d.message = QStringLiteral("a line feed (LF) inside the line - cmd reads it as a line break, so the rest "
                                       "of the line runs as a command of its own");
            problems.push_back(std::move(d));
        }
        language::sortByLine(problems, txtEditor->document()->blockCount());
    }
    if (problems.empty()) {
        tell(QStringLiteral("No problems found."));
        return;
    }
    frmCheck dlg(problems, this);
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

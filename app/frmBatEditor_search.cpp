// SPDX-License-Identifier: GPL-3.0-or-later
// The Search menu: Find, Find Next, Find Previous, Replace and Go to Line.
#include "frmBatEditor.h"

#include "editor/documentsearch.h"
#include "editor/frmGoToLine.h"
#include "editor/matchcount.h"
#include "editor/standins.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTextBlock>

namespace {

// The selection, when it is text on one line: what Find starts with.
QString selectionOnOneLine(const QTextCursor& cursor)
{
    const QString s = cursor.selectedText();
    return s.contains(QChar(0x2029)) ? QString() : s;
}

} // namespace

void frmBatEditor::startFind(bool replacing)
{
    findDialog()->start(replacing, selectionOnOneLine(txtEditor->textCursor()));
}

editor::frmFind* frmBatEditor::findDialog()
{
    if (!m_find) {
        m_find = new editor::frmFind(this);
        // F3 and Shift+F3 work in the dialog as in the editor.
        m_find->addActions({m_actions.mnuSearchFindNext, m_actions.mnuSearchFindPrevious});
        connect(m_find, &editor::frmFind::findNext, this, &frmBatEditor::FindNext);
        connect(m_find, &editor::frmFind::findPrevious, this, &frmBatEditor::FindPrevious);
        connect(m_find, &editor::frmFind::replaceOne, this, &frmBatEditor::ReplaceOne);
        connect(m_find, &editor::frmFind::replaceAll, this, [this] { ReplaceAll(); });
        m_matchCounter = new editor::MatchCounter(txtEditor->document(), this);
        connect(m_find, &editor::frmFind::patternChanged, this, &frmBatEditor::updateHighlightedMatches);
        connect(m_find, &editor::frmFind::stopCount, m_matchCounter, &editor::MatchCounter::stop);
        connect(m_find, &editor::frmFind::stopCount, m_find, &editor::frmFind::showStopped);
        connect(m_matchCounter, &editor::MatchCounter::progress, m_find, &editor::frmFind::showCounting);
        connect(m_matchCounter, &editor::MatchCounter::finished, m_find, &editor::frmFind::showCount);
    }
    return m_find;
}

// The shown lines' matches are painted at once; the count of all of them goes on between events.
void frmBatEditor::updateHighlightedMatches()
{
    const editor::Pattern pattern(m_find->findText(), m_find->options());
    if (!m_find->isVisible() || !m_find->highlightAll() || !pattern.isValid()) {
        txtEditor->setMatchesShown(std::nullopt);
        m_matchCounter->stop();
        return;
    }
    txtEditor->setMatchesShown(pattern);
    m_matchCounter->start(pattern);
}

void frmBatEditor::FindNext() { find(true); }
void frmBatEditor::FindPrevious() { find(false); }

void frmBatEditor::find(bool forward)
{
    editor::frmFind* dialog = findDialog();
    const editor::Pattern pattern(dialog->findText(), dialog->options());
    if (!pattern.isValid()) {
        dialog->start(dialog->isReplacing(), QString());
        m_status->showMessage(pattern.problemText());
        return;
    }
    QTextCursor cursor = txtEditor->textCursor();
    // Shown with display breaks, the file's lines are searched: a match may span a break.
    const editor::DocumentLines shownLines(txtEditor->document());
    const editor::JoinedLines fileLines(txtEditor->document(), m_breaks);
    const editor::Lines& lines = m_breaks.any() ? static_cast<const editor::Lines&>(fileLines) : shownLines;
    const editor::Position from = m_breaks.any() ? fileLines.startOf(cursor, forward) : editor::startOf(cursor, forward);
    // A search through a very large text lets the window repaint as it goes.
    setBusy(true);
    const editor::Progress progress = [this](int, int) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    };
    const editor::Match match = forward ? editor::findNext(lines, pattern, from, dialog->wrap(), progress)
                                        : editor::findPrevious(lines, pattern, from, dialog->wrap(), progress);
    setBusy(false);
    if (match) {
        if (m_breaks.any())
            fileLines.select(cursor, match);
        else
            editor::select(cursor, match);
        txtEditor->setTextCursor(cursor);
    }
    showFindResult(match, forward, pattern.text());
}

void frmBatEditor::showFindResult(const editor::Match& match, bool forward, const QString& text)
{
    if (!match)
        m_status->showMessage(QStringLiteral("Cannot find \"%1\".").arg(text));
    else if (match.wrapped)
        m_status->showMessage(forward ? QStringLiteral("Passed the end of the text; continued from the top.")
                                      : QStringLiteral("Passed the top of the text; continued from the end."));
    else
        m_status->bar()->clearMessage();
}

// Replaces the selection when it is a match, then finds the next one.
void frmBatEditor::ReplaceOne()
{
    if (!editable())
        return;
    editor::frmFind* dialog = findDialog();
    const editor::Pattern pattern(dialog->findText(), dialog->options());
    QTextCursor cursor = txtEditor->textCursor();
    if (pattern.isValid() && cursor.hasSelection()) {
        const QTextBlock block = cursor.block();
        const int column = cursor.selectionStart() - block.position();
        const int length = cursor.selectionEnd() - cursor.selectionStart();
        const QString line = block.text();
        if (pattern.matchesAt(line, column, length)) {
            editor::insertFromOutside(cursor, pattern.replacementFor(line, {column, length}, dialog->replaceText()));
            txtEditor->setTextCursor(cursor);
        }
    }
    find(true);
}

// One step of the undo history however many it replaces. A large text is done in slices
// with the window repainted between them and the progress shown; what the user types
// meanwhile waits until the end, and a close asked for waits as during a run.
int frmBatEditor::ReplaceAll()
{
    if (!editable())
        return 0;
    editor::frmFind* dialog = findDialog();
    const editor::Pattern pattern(dialog->findText(), dialog->options());
    if (!pattern.isValid()) {
        find(true);
        return 0;
    }
    setBusy(true);
    const int count = editor::replaceAll(
        txtEditor->document(), pattern, dialog->replaceText(), [this](int done, int lines) {
            m_status->bar()->showMessage(QStringLiteral("Replacing... %1%").arg(qint64(done) * 100 / lines));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        });
    setBusy(false);
    m_status->showMessage(count ? QStringLiteral("Replaced %1 of \"%2\".").arg(count).arg(pattern.text())
                                : QStringLiteral("Cannot find \"%1\".").arg(pattern.text()));
    return count;
}

void frmBatEditor::mnuSearchGoTo()
{
    // By the file's lines, whatever display breaks the text is shown with.
    editor::frmGoToLine dialog(editor::fileLine(txtEditor->textCursor().blockNumber(), m_breaks) + 1,
                       txtEditor->document()->blockCount() - int(m_breaks.continued.size()), this);
    if (dialog.exec() == QDialog::Accepted)
        goToLine(editor::shownLine(dialog.line() - 1, m_breaks));
}

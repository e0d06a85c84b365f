// SPDX-License-Identifier: GPL-3.0-or-later
// Line commands: the comment toggle and its form, the matching parenthesis, bookmarks, and the
// blanks and line ends shown.
#include "frmBatEditor.h"
#include "platform/programname.h"

#include "editor/blockfacts.h"
#include "editor/lineedit.h"
#include "platform/ui.h"

#include <QAction>
#include <QTextCursor>

namespace {

// Carries out the editor's line commands and keeps two of their choices, the comment form and the
// showing of blanks, in the settings. wireLineCommands reads the choices into the menu ticks and
// the editor, and a change of tick writes them back. The commands that move the caret report in
// the status bar when there is nowhere to go.
const QString App = QString::fromLatin1(platform::ProgramName);
const QString EditorSection = QStringLiteral("Editor");
const QString CommentKey = QStringLiteral("CommentForm");
const QString BlanksKey = QStringLiteral("ShowBlanks");

} // namespace

void frmBatEditor::wireLineCommands()
{
    platform::Settings& settings = *m_services.settings;
    m_actions.mnuOptionsCommentColons->setChecked(settings.get(App, EditorSection, CommentKey, QStringLiteral("REM"))
                                                  == QLatin1String("::"));
    // Any stored value but "0" counts as on. The editor is told directly below, since ticking the
    // item reaches it only once connectMenus has joined the command.
    const bool blanks = settings.get(App, EditorSection, BlanksKey, QStringLiteral("0")) != QLatin1String("0");
    m_actions.mnuViewBlanks->setChecked(blanks);
    txtEditor->setBlanksShown(blanks);
}

void frmBatEditor::useCommentColons(bool on)
{
    // The key must stay equal to CommentKey, or wireLineCommands would not find the choice again.
    // toggleComment reads the tick itself, not the setting.
    putEditorSetting("CommentForm", on ? QStringLiteral("::") : QStringLiteral("REM"));
}

void frmBatEditor::toggleComment()
{
    if (!editable())
        return;
    QTextCursor cursor = txtEditor->textCursor();
    editor::toggleComment(cursor, m_actions.mnuOptionsCommentColons->isChecked() ? editor::CommentForm::Colons
                                                                                  : editor::CommentForm::Rem);
    txtEditor->setTextCursor(cursor);
}

void frmBatEditor::goToMatchingParenthesis()
{
    const int caret = txtEditor->textCursor().position();
    const int paren = editor::parenAt(txtEditor->document(), caret);
    const std::optional<editor::Pair> pair =
        paren >= 0 ? editor::pairOf(txtEditor->script(), txtEditor->document(), paren) : std::nullopt;
    if (!pair) {
        m_status->showMessage(QStringLiteral("The caret is at no parenthesis of a block."));
        return;
    }
    // The caret goes to the same side of the partner as it stood of its parenthesis.
    const int here = paren;
    const int at = here == pair->open ? pair->close : pair->open;
    // A negative partner means the block is one-sided, so the caret stays where it is.
    if (at < 0) {
        m_status->showMessage(here == pair->open ? QStringLiteral("This block has no closing parenthesis.")
                                                 : QStringLiteral("This parenthesis closes no block."));
        return;
    }
    QTextCursor cursor(txtEditor->document());
    // With the parenthesis at 10, the caret at 11 and the partner at 40, the caret lands at 41.
    cursor.setPosition(at + (caret - here));
    txtEditor->setTextCursor(cursor);
    txtEditor->ensureCursorVisible();
}

void frmBatEditor::goToBookmark(bool forward)
{
    if (!txtEditor->goToBookmark(forward))
        m_status->showMessage(QStringLiteral("No line has a bookmark: Ctrl+F2 sets one."));
}

void frmBatEditor::showBlanks(bool on)
{
    txtEditor->setBlanksShown(on);
    putEditorSetting("ShowBlanks", on ? QStringLiteral("1") : QStringLiteral("0"));
}

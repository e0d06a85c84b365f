// SPDX-License-Identifier: GPL-3.0-or-later
// The Edit menu: the clipboard, Select all, Copy To and Paste From.
#include "frmBatEditor.h"
#include "platform/programname.h"

#include "editor/bulkload.h"
#include "editor/editortext.h"
#include "editor/standins.h"
#include "editor/textpieces.h"
#include "platform/ui.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <new>

namespace {

const QString AppTitle = QString::fromLatin1(platform::ProgramName);

// The editor's own clipboard keys and menu would bypass the Edit commands (and their line
// rules), and its undo and zoom keys the menu items; they are sent to the menu's actions instead.
class EditKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Both events matter. An accepted ShortcutOverride would turn the key into plain input for
        // the widget, and a key whose action is disabled still arrives as a KeyPress, which the
        // widget would carry out by itself.
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            for (QKeySequence::StandardKey k :
                 {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::SelectAll,
                  QKeySequence::Undo, QKeySequence::Redo, QKeySequence::ZoomIn, QKeySequence::ZoomOut})
                if (key->matches(k)) {
                    // Not taken by the widget: the window's shortcut runs the command.
                    event->ignore();
                    return true;
                }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void frmBatEditor::wireEditMenu()
{
    connect(tmrClipboard, &QTimer::timeout, this, &frmBatEditor::tmrClipboardTick);
    // Undo and Redo follow the editor's history.
    m_actions.mnuEditUndo->setEnabled(false);
    m_actions.mnuEditRedo->setEnabled(false);
    // The signals come only when availability changes, which is why both items are first set by
    // hand.
    connect(txtEditor, &QPlainTextEdit::undoAvailable, m_actions.mnuEditUndo, &QAction::setEnabled);
    connect(txtEditor, &QPlainTextEdit::redoAvailable, m_actions.mnuEditRedo, &QAction::setEnabled);

    // The editor is the filter's parent and so deletes it.
    txtEditor->installEventFilter(new EditKeys(txtEditor));
    txtEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(txtEditor, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu only borrows the actions, so their enabled state is the same here as in the
        // menu bar, and they outlive this local object.
        QMenu menu(txtEditor);
        menu.addActions({m_actions.mnuEditUndo, m_actions.mnuEditRedo});
        menu.addSeparator();
        menu.addActions({m_actions.mnuEditCopy, m_actions.mnuEditCut, m_actions.mnuEditPaste});
        menu.addSeparator();
        menu.addAction(m_actions.mnuEditAll);
        menu.exec(txtEditor->mapToGlobal(at));
    });
}

QString frmBatEditor::selectedText() const
{
    const QTextCursor cursor = txtEditor->textCursor();
    QString text = editor::DocumentPieces(txtEditor->document(), cursor.selectionStart(), cursor.selectionEnd()).all();
    if (!m_breaks.any())
        return text;
    // The text alone does not tell where in the document it began, so the number of its first
    // block goes with it: 3 for a selection that starts in the fourth line.
    return editor::withoutBreaks(text, txtEditor->document()->findBlock(cursor.selectionStart()).blockNumber(),
                                    m_breaks);
}

// Takes text already in the widget's form; callers convert it first, with pastedToWidget or
// toWidget. Does nothing when the text is not editable.
void frmBatEditor::replaceSelection(const QString& widgetText)
{
    if (!editable())
        return;
    QTextCursor cursor = txtEditor->textCursor();
    editor::insertText(cursor, widgetText);
    txtEditor->setTextCursor(cursor);
}

void frmBatEditor::mnuEditCopy()
{
    platform::Clipboard& clipboard = *m_services.clipboard;
    if (clipboard.clear())
        clipboard.setText(selectedText());
}

void frmBatEditor::mnuEditCut()
{
    // The order of the tests counts: a text that is not editable leaves the clipboard untouched,
    // and a failed clear or setText leaves the selection in place.
    platform::Clipboard& clipboard = *m_services.clipboard;
    // Only what reached the clipboard is taken out of the text.
    if (editable() && clipboard.clear() && clipboard.setText(selectedText())) {
        QTextCursor cursor = txtEditor->textCursor();
        editor::removeText(cursor);
        txtEditor->setTextCursor(cursor);
    }
}

void frmBatEditor::mnuEditPaste()
{
    platform::Clipboard& clipboard = *m_services.clipboard;
    if (!clipboard.hasText())
        return;
    // The clipboard can change after hasText, so a missing text is handled here as well.
    const std::optional<QString> text = clipboard.text();
    if (!text || !editable())
        return;
    QTextCursor cursor = txtEditor->textCursor();
    // Either side can force this path: the incoming text has such characters, or the document may
    // hold some already. The text is then passed on raw, without pastedToWidget.
    if (editor::anyInRange(*text) || editor::mayHoldLiterals(txtEditor->document())) {
        // Characters of the stand-in ranges are the user's own here, not stand-ins.
        editor::insertFromOutside(cursor, *text);
        txtEditor->setTextCursor(cursor);
    } else {
        replaceSelection(editor::pastedToWidget(*text));
    }
}

void frmBatEditor::mnuEditAll() { txtEditor->selectAll(); }

// Polling picks up what other programs copy. Between two ticks the item can be out of date, so
// mnuEditPaste tests the same conditions again.
void frmBatEditor::tmrClipboardTick()
{
    m_actions.mnuEditPaste->setEnabled(editable() && m_services.clipboard->hasText());
}

void frmBatEditor::WriteSelection()
{
    // The document's own file is never offered, nor taken: the selection would replace it
    // while the editor still shows its old text as saved.
    if (m_document.isOwnFile(dlgSaveAs.FileName))
        dlgSaveAs.FileName.clear();
    // Asks until a name is accepted. Cancel leaves the method, the document's own file is refused
    // and cleared, and a declined replacement shows the dialog again with the name kept.
    for (;;) {
        const QString title = dlgSaveAs.DialogTitle;
        dlgSaveAs.DialogTitle = QStringLiteral("Save Selected Text To...");
        dlgSaveAs.InitDir = DefaultPathName();
        const bool chosen = dlgSaveAs.ShowSave(this);
        // The dialog object is a member used beyond this call, so its title is put back before the
        // result is looked at, on Cancel too.
        dlgSaveAs.DialogTitle = title;
        if (!chosen)
            return;
        if (m_document.isOwnFile(dlgSaveAs.FileName)) {
            tell(QStringLiteral("The selection was not written to %1: that is the file you are editing; use Save.")
                     .arg(dlgSaveAs.FileName));
            dlgSaveAs.FileName.clear();
            continue;
        }
        if (askReplace(dlgSaveAs.FileName))
            break;
    }
    const QTextCursor selection = txtEditor->textCursor();
    // These tests wait for the dialog because the second one depends on the chosen file name.
    if (refuseBrokenLines() || refuseLiteralKeptByte(dlgSaveAs.FileName, selection.selectionStart(), selection.selectionEnd()))
        return;
    editor::DocumentPieces pieces(txtEditor->document(), selection.selectionStart(), selection.selectionEnd());
    // The lambda refers to the local pieces object, which must live until writeCopy has drawn the
    // last piece.
    const auto next = [&pieces](QString& piece) { return pieces.next(piece); };
    if (const std::optional<editor::FileError> error = m_document.writeCopy(dlgSaveAs.FileName, next))
        tell(error->message);
}

void frmBatEditor::ReadSelection()
{
    const QString title = dlgOpen.DialogTitle;
    dlgOpen.DialogTitle = QStringLiteral("Paste Text From...");
    dlgOpen.InitDir = DefaultPathName();
    const bool chosen = dlgOpen.ShowOpen(this);
    dlgOpen.DialogTitle = title;
    if (!chosen)
        return;
    const QString file = dlgOpen.FileName;
    if (isDirty()) {
        // Asked only when there are unsaved changes to lose and the file counts as large;
        // largeFileSize gives no value otherwise.
        if (const std::optional<QString> size = m_document.largeFileSize(file)) {
            const int answer = m_services.messages->show(
                this,
                QStringLiteral("%1 is large (%2). The text has changes that are not saved; should memory run out "
                               "while the file is pasted, they would be lost.\n\nPaste it anyway?")
                    .arg(file, *size),
                platform::mb::YesNo + platform::mb::Question, AppTitle);
            if (answer != platform::mb::Yes)
                return;
        }
    }
    const editor::ReadResult read = m_document.readLines(file, editor::Document::Reading::Paste);
    if (!read) {
        if (read.error->kind == editor::FileError::TooLarge)
            tell(read.error->message);
        return;
    }
    if (!editable())
        return;
    try {
        QTextCursor cursor = txtEditor->textCursor();
        if (editor::mayHoldLiterals(txtEditor->document())) {
            // The file's stand-ins go in unmarked, whatever the character before them.
            cursor.beginEditBlock();
            // Must come before insertText, which uses the cursor's current format. The edit block
            // keeps the whole insertion one step of Undo.
            editor::unmarkInsertFormat(cursor);
            cursor.insertText(editor::toWidget(read.lines));
            cursor.endEditBlock();
            txtEditor->setTextCursor(cursor);
        } else {
            replaceSelection(editor::toWidget(read.lines));
        }
    } catch (const std::bad_alloc&) {
        tell(QStringLiteral("%1 could not be pasted: there is not enough memory for its text.").arg(file));
        return;
    }
    m_document.setModified(true);
}

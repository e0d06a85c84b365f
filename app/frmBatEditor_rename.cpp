// SPDX-License-Identifier: GPL-3.0-or-later
// Rename Label and Find References, from the label at the caret or a jump to it.
#include "frmBatEditor.h"

#include "app/frmReferences.h"
#include "language/labelrename.h"
#include "platform/ui.h"

#include <QAction>
#include <QTextBlock>
#include <QTextCursor>

// Gives a name only when the script defines that label. In the other two cases the user has
// already been told why, so callers just return on nullopt.
std::optional<QString> frmBatEditor::labelAtCaret()
{
    const QTextCursor cursor = txtEditor->textCursor();
    const auto at = language::labelAt(txtEditor->script(), cursor.blockNumber(), cursor.block().text(),
                                      cursor.positionInBlock());
    if (!at) {
        tell(QStringLiteral("Put the caret on a label or on a GOTO or CALL to one."));
        return std::nullopt;
    }
    if (!at->defined) {
        tell(QStringLiteral("This batch file has no label :%1.").arg(at->name));
        return std::nullopt;
    }
    return at->name;
}

void frmBatEditor::RenameLabel()
{
    if (!editable())
        return;
    const std::optional<QString> name = labelAtCaret();
    if (!name || !m_services.texts)
        return;
    QString typed = *name;
    // Asks until the name is accepted or the prompt is cancelled. A refused name is offered again,
    // trimmed, so the user can correct it instead of retyping it.
    for (;;) {
        const std::optional<QString> answer = m_services.texts->ask(
            this, QStringLiteral("Rename Label"), QStringLiteral("New name of the label :%1:").arg(*name), typed);
        if (!answer)
            return;
        typed = answer->trimmed();
        const QString refusal = language::renameRefusal(txtEditor->script(), *name, typed);
        if (refusal.isEmpty())
            break;
        m_services.messages->show(this, refusal, platform::mb::OkOnly | platform::mb::Exclamation,
                                  QStringLiteral("Rename Label"));
    }
    // The comparison is exact, so a name that differs only in case still goes on to the edits.
    if (typed == *name)
        return;
    QTextBlock block = txtEditor->document()->firstBlock();
    // The callback shares one block that only moves forward, which saves a search from the top for
    // each line. It relies on lines being asked for in ascending order: an earlier line would get
    // an empty string.
    const std::vector<language::TextEdit> spans =
        language::renameSpans(txtEditor->script(), *name, [&block](int line) {
            while (block.isValid() && block.blockNumber() < line)
                block = block.next();
            return block.isValid() && block.blockNumber() == line ? block.text() : QString();
        });
    if (spans.empty())
        return;
    // The positions of every span first, then the edits from the last: one step of Undo.
    std::vector<std::pair<int, int>> places;
    for (const language::TextEdit& e : spans) {
        const QTextBlock b = txtEditor->document()->findBlockByNumber(e.line);
        places.emplace_back(b.position() + e.column, e.length);
    }
    QTextCursor cursor(txtEditor->document());
    cursor.beginEditBlock();
    // Going backwards keeps the stored positions true. With places at 10 and 50 and a name 3
    // characters longer, editing 10 first would move the other to 53.
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
        cursor.setPosition(it->first);
        // Keeping the anchor selects the old name, so insertText replaces it.
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.insertText(typed);
    }
    cursor.endEditBlock();
}

void frmBatEditor::FindReferences()
{
    const std::optional<QString> name = labelAtCaret();
    if (!name)
        return;
    const std::vector<language::Jump> jumps = language::referencesOf(txtEditor->script(), *name);
    if (jumps.empty()) {
        tell(QStringLiteral("No GOTO or CALL jumps to :%1.").arg(*name));
        return;
    }
    std::vector<frmReferences::Row> rows;
    QTextBlock block = txtEditor->document()->firstBlock();
    // The same forward walk as in RenameLabel: the jumps must come in line order, or a row would
    // show the text of a later line.
    for (const language::Jump& j : jumps) {
        while (block.isValid() && block.blockNumber() < j.line)
            block = block.next();
        rows.push_back({j.line, j.column, block.text()});
    }
    frmReferences dlg(*name, std::move(rows), this);
    if (dlg.exec() == QDialog::Accepted && dlg.chosen())
        goToLine(dlg.chosen()->line, dlg.chosen()->column);
}

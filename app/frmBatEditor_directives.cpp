// SPDX-License-Identifier: GPL-3.0-or-later
// The Options menu: the batch directives and the Batch File Options dialog.
#include "frmBatEditor.h"

#include "directives/batchoptions.h"
#include "directives/frmOptions.h"
#include "editor/linechanges.h"
#include "editor/textpieces.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

QString frmBatEditor::ReadBatchOption(const QString& tag) { return ReadBatchOptions({tag}).front(); }

QStringList frmBatEditor::ReadBatchOptions(const QStringList& tags)
{
    editor::DocumentPieces pieces(txtEditor->document());
    return directives::ReadBatchOptions([&pieces](QString& piece) { return pieces.next(piece); }, tags,
                                        mblnOptionFound);
}

void frmBatEditor::EditBatchOptions()
{
    directives::frmOptions dlg(this);
    mblnOptionFound = false;
    const QStringList values = ReadBatchOptions(
        {directives::TitleTag, directives::UsageTag, directives::PauseTag, directives::UppercaseTag});
    dlg.txtTitle->setText(values[0]);
    dlg.txtUsage->setText(values[1]);
    dlg.chkPause->setChecked(directives::isOn(values[2]));
    dlg.chkUcase->setChecked(directives::isOn(values[3]));
    dlg.exec();
    if (dlg.OK())
        WriteBatchOptions(dlg.txtTitle->text(), dlg.txtUsage->text(), dlg.chkPause->isChecked(),
                          dlg.chkUcase->isChecked());
}

void frmBatEditor::WriteBatchOptions(const QString& title, const QString& usage, bool pause, bool uppercase)
{
    // The text is read once, in pieces, for where its directive lines are; then only the lines
    // that change are written, as one step of the undo. A rewrite that changes nothing leaves
    // the document, its modified flag and its undo alone.
    QTextDocument* const document = txtEditor->document();
    directives::DirectiveLines lines;
    editor::DocumentPieces pieces(document);
    QString piece;
    while (pieces.next(piece))
        lines.read(piece);
    if (!editor::linesAreBlocks(document, lines.count())) {
        const QString old = text();
        const QString updated = directives::WriteBatchOptions(old, title, usage, pause, uppercase);
        if (updated != old)
            replaceText(old, updated);
        return;
    }
    const std::vector<editor::LineChange> changes =
        directives::batchOptionChanges(lines, title, usage, pause, uppercase);
    if (changes.empty())
        return;
    const int caret = txtEditor->textCursor().position();
    editor::changeLines(document, changes);
    QTextCursor cursor(document);
    cursor.setPosition(std::min(caret, document->characterCount() - 1));
    txtEditor->setTextCursor(cursor);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Folding of label sections and blocks, View > Fold All and Unfold All.
#include "frmBatEditor.h"

#include "language/reader.h"

#include <QAction>
#include <QTextBlock>

namespace {

// The last line the fold starting at the line hides, as the reader sees the text; the line
// itself when none starts there. A label's section runs to the next label; a block to its ")",
// whose line stays in sight when more follows the ")" (") else (" opens a block of its own).
int foldEnd(const language::Script& script, const QTextBlock& block)
{
    const int line = block.blockNumber();
    const language::LineFacts facts = script.read(line, block.text());
    if (!facts.label.isEmpty()) {
        const std::optional<language::Section> section = script.sectionAt(line);
        return section && section->firstLine == line ? section->lastLine : line;
    }
    for (const language::BlockMark& mark : facts.blocks) {
        if (!mark.open || mark.forSet)
            continue;
        const std::optional<language::Block> b = script.blockAt({line, mark.column});
        if (!b || !b->closed() || b->close.line <= line)
            continue;
        const QTextBlock closing = block.document()->findBlockByNumber(b->close.line);
        return closing.text().trimmed() == QLatin1String(")") ? b->close.line : b->close.line - 1;
    }
    return line;
}

} // namespace

void frmBatEditor::wireFolding()
{
    BatchEdit* edit = txtEditor;
    txtEditor->setFoldSource({[edit](const QTextBlock& b) { return foldEnd(edit->script(), b) > b.blockNumber(); },
                              [edit](const QTextBlock& b) { return foldEnd(edit->script(), b); }});
    connect(m_actions.mnuViewFoldAll, &QAction::triggered, txtEditor, &BatchEdit::foldAll);
    connect(m_actions.mnuViewUnfoldAll, &QAction::triggered, txtEditor, &BatchEdit::unfoldAll);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Folding of label sections and blocks, View > Fold All and Unfold All.
#include "frmBatEditor.h"

#include "language/labels.h"

#include <QAction>
#include <QTextBlock>

namespace {

bool startsSection(const QTextBlock& block) { return !language::scanLine(block.text()).label.isEmpty(); }

// A label's section runs to the line before the next label, or to the end.
int sectionEnd(const QTextBlock& header)
{
    QTextBlock b = header.next();
    for (; b.isValid(); b = b.next())
        if (startsSection(b))
            return b.blockNumber() - 1;
    return header.document()->blockCount() - 1;
}

} // namespace

void frmBatEditor::wireFolding()
{
    txtEditor->setFoldSource({startsSection, sectionEnd});
    connect(m_actions.mnuViewFoldAll, &QAction::triggered, txtEditor, &BatchEdit::foldAll);
    connect(m_actions.mnuViewUnfoldAll, &QAction::triggered, txtEditor, &BatchEdit::unfoldAll);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Folding of label sections and blocks, View > Fold All and Unfold All; the Outline panel.
#include "frmBatEditor.h"

#include "language/ui/frmOutline.h"
#include "language/reader.h"

#include <QAction>
#include <QLineEdit>
#include <QTextBlock>
#include <QTimer>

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
    editor::BatchEdit* edit = txtEditor;
    txtEditor->setFoldSource({[edit](const QTextBlock& b) { return foldEnd(edit->script(), b) > b.blockNumber(); },
                              [edit](const QTextBlock& b) { return foldEnd(edit->script(), b); }});
}

// ---------------------------------------------------------------- the Outline panel

void frmBatEditor::showOutline(bool shown)
{
    if (!m_outline) {
        if (!shown)
            return;
        m_outline = new language::frmOutline(this);
        addDockWidget(Qt::LeftDockWidgetArea, m_outline);
        // The dock's close box unticks the menu item.
        connect(m_outline, &language::frmOutline::closed, m_actions.mnuViewOutline, [this] { m_actions.mnuViewOutline->setChecked(false); });
        connect(m_outline, &language::frmOutline::jumpTo, this, [this](int line) { goToLine(line, 0); });
        // Edits are gathered for a moment before the list is read again.
        m_outlineTimer = new QTimer(this);
        m_outlineTimer->setSingleShot(true);
        m_outlineTimer->setInterval(300);
        connect(m_outlineTimer, &QTimer::timeout, this, &frmBatEditor::refreshOutline);
        connect(txtEditor->document(), &QTextDocument::contentsChange, this, [this] {
            if (m_outline->isVisible())
                m_outlineTimer->start();
        });
        connect(txtEditor, &QPlainTextEdit::cursorPositionChanged, this, [this] {
            if (m_outline->isVisible() && !m_outlineTimer->isActive())
                m_outline->follow(txtEditor->textCursor().blockNumber());
        });
    }
    m_outline->setVisible(shown);
    if (shown) {
        refreshOutline();
        m_outline->filterBox()->setFocus();
    }
}

void frmBatEditor::refreshOutline()
{
    if (!m_outline)
        return;
    m_outline->setScript(txtEditor->script());
    m_outline->follow(txtEditor->textCursor().blockNumber());
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Folding in the editor widget: lines hidden and shown again, and their marks in the gutter.
#include "batchedit.h"

#include <QPainter>
#include <QPolygonF>
#include <QTextBlock>

namespace editor {

namespace {
// A change of more lines than this is not looked at line by line: the hidden lines are counted again.
constexpr int LargeChange = 2000;
} // namespace

// Answers kept in m_foldStarts came from the previous source, so they are dropped with it. Lines
// already hidden stay hidden, since visibility lives in the text's blocks and not in the source.
void BatchEdit::setFoldSource(FoldSource source)
{
    m_folds = std::move(source);
    m_foldStarts.clear();
    if (m_lineNumbers)
        gutterWidget()->update();
}

int BatchEdit::foldMarkWidth() const { return m_lineNumbers ? fontMetrics().height() : 0; }

// There is no list of folds: a hidden line right after this one is the whole record. On the last
// line findBlockByNumber gives an invalid block, and the answer is false.
bool BatchEdit::isFolded(int line) const
{
    const QTextBlock next = document()->findBlockByNumber(line + 1);
    return next.isValid() && !next.isVisible();
}

void BatchEdit::setBlocksVisible(QTextBlock block, int last, bool visible)
{
    if (!block.isValid() || block.blockNumber() > last)
        return;
    const int from = block.position();
    int to = from;
    for (; block.isValid() && block.blockNumber() <= last; block = block.next()) {
        if (block.isVisible() != visible) {
            block.setVisible(visible);
            m_hiddenLines += visible ? -1 : 1;
        }
        // Keeps foldsAfterChange from counting the whole text again while the number of lines
        // stays the same.
        m_foldedBlockCount = blockCount();
        to = block.position() + block.length();
    }
    // The layout measures the lines again: hidden ones take no room.
    document()->markContentsDirty(from, to - from);
    viewport()->update();
    gutterWidget()->update();
}

bool BatchEdit::fold(int line)
{
    const QTextBlock header = document()->findBlockByNumber(line);
    if (!m_folds.starts || !header.isValid() || !m_folds.starts(header))
        return false;
    // The source's end is cut to the last block number: in a text of 10 lines, an end of 12
    // becomes 9. A fold ending on its own first line has nothing to hide and is refused.
    const int last = std::min(m_folds.end(header), blockCount() - 1);
    if (last <= line)
        return false;
    // The caret stays in sight: on the fold's first line when it was inside the fold.
    const int caret = textCursor().blockNumber();
    // Done before the lines are hidden, so that the caret is never left in a hidden block.
    if (caret > line && caret <= last) {
        QTextCursor c(header);
        c.movePosition(QTextCursor::EndOfBlock);
        setTextCursor(c);
    }
    setBlocksVisible(header.next(), last, false);
    return true;
}

// Opens the whole unbroken run of hidden lines after this one, so folds nested inside open with
// it. The source is not asked, which lets foldsAfterChange open lines whose first line no longer
// starts a fold.
bool BatchEdit::unfold(int line)
{
    const QTextBlock first = document()->findBlockByNumber(line + 1);
    if (!first.isValid() || first.isVisible())
        return false;
    QTextBlock last = first;
    while (last.next().isValid() && !last.next().isVisible())
        last = last.next();
    setBlocksVisible(first, last.blockNumber(), true);
    return true;
}

void BatchEdit::foldAll()
{
    if (!m_folds.starts)
        return;
    // The outermost folds, in one pass: a fold's lines are skipped once it is folded.
    const int caret = textCursor().blockNumber();
    int caretFold = -1;
    int from = -1, to = -1;
    for (QTextBlock b = document()->begin(); b.isValid();) {
        if (!m_folds.starts(b)) {
            b = b.next();
            continue;
        }
        const int line = b.blockNumber();
        const int last = std::min(m_folds.end(b), blockCount() - 1);
        if (caret > line && caret <= last)
            caretFold = line;
        QTextBlock h = b.next();
        for (; h.isValid() && h.blockNumber() <= last; h = h.next()) {
            // Lines hidden by an earlier fold are already in the count and must not be added
            // twice.
            if (h.isVisible()) {
                h.setVisible(false);
                ++m_hiddenLines;
            }
            m_foldedBlockCount = blockCount();
            if (from < 0)
                from = h.position();
            to = h.position() + h.length();
        }
        b = h;
    }
    if (caretFold >= 0) {
        QTextCursor c(document()->findBlockByNumber(caretFold));
        c.movePosition(QTextCursor::EndOfBlock);
        setTextCursor(c);
    }
    // One range from the first fold's hidden lines to the last one's, visible lines between
    // included, so the layout is told once and not for each fold.
    if (from >= 0)
        document()->markContentsDirty(from, to - from);
    viewport()->update();
    gutterWidget()->update();
}

void BatchEdit::unfoldAll()
{
    if (m_hiddenLines == 0)
        return;
    int from = -1, to = -1;
    // Stops as soon as the count reaches zero, so the text after the last hidden line is not
    // walked. This relies on m_hiddenLines being exact.
    for (QTextBlock b = document()->begin(); b.isValid() && m_hiddenLines > 0; b = b.next())
        if (!b.isVisible()) {
            b.setVisible(true);
            --m_hiddenLines;
            if (from < 0)
                from = b.position();
            to = b.position() + b.length();
        }
    m_hiddenLines = 0;
    if (from >= 0)
        document()->markContentsDirty(from, to - from);
    viewport()->update();
    gutterWidget()->update();
}

void BatchEdit::revealCaret()
{
    if (m_hiddenLines == 0)
        return;
    QTextBlock b = textCursor().block();
    if (b.isVisible())
        return;
    // Goes back to the first line of the hidden run, because unfold wants the line before it: with
    // 4 to 9 hidden and the caret on 7, b ends at 4 and unfold gets 3.
    while (b.previous().isValid() && !b.previous().isVisible())
        b = b.previous();
    unfold(b.blockNumber() - 1);
    ensureCursorVisible();
}

// An edit may leave hidden lines after a line that starts no fold any more (its label
// deleted, a line broken in two): they are shown again.
void BatchEdit::foldsAfterChange(int from, int added)
{
    QTextBlock block = document()->findBlock(from);
    const QTextBlock last = document()->findBlock(from + added);
    if (!block.isValid())
        return;
    // Lines removed or added may have been hidden ones, or the whole text new.
    if (blockCount() != m_foldedBlockCount) {
        int hidden = 0;
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
            hidden += b.isVisible() ? 0 : 1;
        m_hiddenLines = hidden;
        m_foldedBlockCount = blockCount();
        if (hidden == 0)
            return;
    }
    // Only the walk is skipped for a large change; the count of hidden lines has been settled
    // above.
    if (last.isValid() && last.blockNumber() - block.blockNumber() > LargeChange)
        return;
    // The line after each changed line is looked at too, so a changed first line is noticed though
    // its hidden lines were not edited. If the change's end is past the text, last is invalid and
    // the walk runs to the final block.
    for (;; block = block.next()) {
        const QTextBlock next = block.next();
        if (block.isVisible() && next.isValid() && !next.isVisible()
            && !(m_folds.starts && m_folds.starts(block)))
            unfold(block.blockNumber());
        if (!next.isValid() || block == last)
            break;
    }
}

bool BatchEdit::foldStarts(const QTextBlock& block) const
{
    if (!m_folds.starts)
        return false;
    // A "no" is kept as well as a "yes", so ordinary lines are not asked about again either.
    const auto known = m_foldStarts.constFind(block.blockNumber());
    if (known != m_foldStarts.constEnd())
        return *known;
    const bool starts = m_folds.starts(block);
    m_foldStarts.insert(block.blockNumber(), starts);
    return starts;
}

void BatchEdit::paintFoldMark(QPainter& painter, const QTextBlock& block, int top, int height)
{
    if (!foldStarts(block))
        return;
    const qreal size = height * 0.5;
    // The mark sits in the middle of the gutter's rightmost column: with a gutter 60 wide and a
    // column of 18, its centre is at x = 51.
    const QPointF centre(gutterWidget()->width() - foldMarkWidth() / 2.0, top + height / 2.0);
    const bool folded = isFolded(block.blockNumber());
    QPolygonF mark;
    if (folded)   // pointing right: lines are hidden after this one
        mark << centre + QPointF(-size / 3, -size / 2) << centre + QPointF(size / 2, 0)
             << centre + QPointF(-size / 3, size / 2);
    else
        mark << centre + QPointF(-size / 2, -size / 3) << centre + QPointF(size / 2, -size / 3)
             << centre + QPointF(0, size / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(folded ? palette().color(QPalette::Highlight) : painter.pen().color());
    painter.setBrush(folded ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid));
    painter.drawPolygon(mark);
    painter.restore();
}

void BatchEdit::gutterClicked(const QPoint& at)
{
    if (at.x() < gutterWidget()->width() - foldMarkWidth())
        return;
    QTextBlock block = firstVisibleBlock();
    // The content offset turns the block's place in the text into viewport coordinates, the ones
    // the click's y is compared with.
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid() && top <= at.y()) {
        const qreal height = blockBoundingRect(block).height();
        if (block.isVisible() && at.y() < top + height) {
            // Unfolding is tried first and returns false when nothing is hidden, so one click
            // toggles. On a line that starts no fold, both calls refuse and nothing changes.
            if (!unfold(block.blockNumber()))
                fold(block.blockNumber());
            return;
        }
        top += height;
        block = block.next();
    }
}

} // namespace editor

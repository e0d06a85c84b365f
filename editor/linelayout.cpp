// SPDX-License-Identifier: GPL-3.0-or-later
#include "linelayout.h"

#include <QMetaObject>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace editor {

namespace {

// What the views repaint when lines may have moved: everything.
const QRectF Everything(0., 0., 1e9, 1e9);

} // namespace

LineLayout::LineLayout(QTextDocument* document) : QPlainTextDocumentLayout(document)
{
    m_blocks = document->blockCount();
}

LineLayout* LineLayout::of(QTextDocument* document)
{
    if (auto* ours = qobject_cast<LineLayout*>(document->documentLayout()))
        return ours;
    auto* layout = new LineLayout(document);
    document->setDocumentLayout(layout);
    return layout;
}

void LineLayout::mark(const QTextBlock& block, bool laidOut) const
{
    const auto node = std::size_t(block.fragmentIndex());
    if (node >= m_laidOut.size()) {
        if (!laidOut)
            return;
        m_laidOut.resize(std::max(node + 1, m_laidOut.size() * 2));
    }
    m_laidOut[node] = laidOut;
}

bool LineLayout::marked(const QTextBlock& block) const
{
    const auto node = std::size_t(block.fragmentIndex());
    return node < m_laidOut.size() && m_laidOut[node];
}

// Lines across the width (or one line a block when the text does not wrap), each line's leading
// taken in, as the plain text widget expects them: its painting and scrolling count on it.
void LineLayout::layOut(const QTextBlock& block) const
{
    const QTextDocument* doc = document();
    QTextLayout* layout = block.layout();
    QTextOption option = doc->defaultTextOption();
    qreal width = m_width > 0 ? m_width : qreal(INT_MAX);
    if (block.length() - 1 > LongestUnwrapped && m_viewWidth > 0
        && (option.wrapMode() == QTextOption::NoWrap || option.wrapMode() == QTextOption::ManualWrap)) {
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        width = m_viewWidth;
        m_longLaidOut = true;
    }
    layout->setTextOption(option);
    const qreal margin = doc->documentMargin();
    const qreal available = std::max<qreal>(width - 2 * margin, 1);
    qreal height = 0;
    qreal widest = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(available);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0)
            height += std::ceil(line.leading());
        widest = std::max(widest, line.naturalTextWidth() + 2 * margin);
    }
    layout->endLayout();
    mark(block, true);

    const int linesBefore = doc->lineCount();
    QTextBlock(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
    bool changed = doc->lineCount() != linesBefore;
    if (widest > m_widest) {
        m_widest = widest;
        changed = true;
    }
    if (changed)
        m_sizePending = true;
}

// Blocks are laid out here while a view measures or paints, which may be the middle of the
// view's own pass over its scroll bars: the new size goes to it when that is over.
void LineLayout::reportSizeLater() const
{
    QMetaObject::invokeMethod(const_cast<LineLayout*>(this), &LineLayout::reportSize, Qt::QueuedConnection);
}

void LineLayout::reportSize()
{
    if (!m_sizePending)
        return;
    m_sizePending = false;
    emit documentSizeChanged(documentSize());
}

QRectF LineLayout::blockBoundingRect(const QTextBlock& block) const
{
    if (!block.isValid())
        return QRectF();
    const QTextLayout* layout = block.layout();
    if (layout->lineCount() == 0) {
        const bool pending = m_sizePending;
        layOut(block);
        if (m_sizePending && !pending)
            reportSizeLater();
    }
    if (!block.isVisible())
        return QRectF();
    QRectF r(QPointF(0, 0), layout->boundingRect().bottomRight());
    if (layout->lineCount() == 1)
        r.setWidth(std::max(r.width(), layout->lineAt(0).naturalTextWidth()));
    const qreal margin = document()->documentMargin();
    r.adjust(0, 0, margin, block.next().isValid() ? 0 : margin);
    return r;
}

QSizeF LineLayout::documentSize() const { return QSizeF(m_widest, document()->lineCount()); }

QRectF LineLayout::frameBoundingRect(QTextFrame*) const
{
    return QRectF(0, 0, std::max(m_width, m_widest), qreal(INT_MAX));
}

void LineLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument* doc = document();
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(0, from + charsRemoved + charsAdded - 1));
    // A change inside one line (a key): that block alone is laid out again here, which is
    // where Qt's layout would measure every block when the longest line got shorter.
    if (first.isValid() && first == last && doc->blockCount() == m_blocks) {
        const qreal before = blockBoundingRect(first).height();
        layOut(first);
        const bool sameHeight = blockBoundingRect(first).height() == before;
        reportSize();
        if (sameHeight)
            emit updateBlock(first);
        else
            emit update(Everything);
        return;
    }
    // Blocks came or went: Qt's layout clears the changed blocks' lines, keeps the count of
    // lines and tells the views, without laying out any block.
    m_blocks = doc->blockCount();
    if (m_blocks == 1)
        m_widest = 0;
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
}

void LineLayout::setWrapWidth(qreal width)
{
    m_width = width;
    layOutAgain();
}

void LineLayout::setViewWidth(qreal width)
{
    if (width == m_viewWidth)
        return;
    m_viewWidth = width;
    if (!m_longLaidOut)
        return;
    // Only the long lines depend on it.
    m_longLaidOut = false;
    bool any = false;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        if (b.length() - 1 > LongestUnwrapped && b.layout()->lineCount() > 0) {
            b.clearLayout();
            b.setLineCount(b.isVisible() ? 1 : 0);
            mark(b, false);
            any = true;
        }
    if (any) {
        emit documentSizeChanged(documentSize());
        emit update(Everything);
    }
}

void LineLayout::layOutAgain()
{
    QTextDocument* doc = document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        b.clearLayout();
        b.setLineCount(b.isVisible() ? 1 : 0);
    }
    m_laidOut.assign(m_laidOut.size(), false);
    m_widest = 0;
    m_sizePending = false;
    emit documentSizeChanged(documentSize());
    emit update(Everything);
}

int LineLayout::releaseLayouts(int fromBlock, int count, const Kept& kept, int* released)
{
    const QTextDocument* doc = document();
    const int caret = kept.position >= 0 ? doc->findBlock(kept.position).blockNumber() : -1;
    int number = std::max(0, fromBlock);
    QTextBlock b = doc->findBlockByNumber(number);
    for (const int end = number + count; b.isValid() && number < end; b = b.next(), ++number) {
        if (!marked(b) || (number >= kept.first && number <= kept.last) || number == caret)
            continue;
        b.clearLayout();
        mark(b, false);
        if (released)
            ++*released;
    }
    return b.isValid() ? number : -1;
}

int LineLayout::blocksLaidOut() const
{
    int count = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        if (marked(b) && b.layout()->lineCount() > 0)
            ++count;
    return count;
}

} // namespace editor

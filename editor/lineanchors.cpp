// SPDX-License-Identifier: GPL-3.0-or-later
#include "lineanchors.h"

#include <QTextBlock>
#include <QTextDocument>

namespace editor {

LineAnchors::LineAnchors(QTextDocument* document, QObject* parent)
    : QObject(parent), m_document(document), m_length(document->characterCount()), m_blocks(document->blockCount())
{
    // A document tells of its changes only once it has a layout.
    document->documentLayout();
    connect(document, &QTextDocument::contentsChange, this, &LineAnchors::changed);
}

void LineAnchors::seat(Anchor& a, const QTextBlock& block)
{
    const int start = block.position();
    const int end = start + block.length() - 1;   // before its line break
    const QTextBlock next = block.next();
    a.breakBefore = block.blockNumber() > 0;
    a.text = QTextCursor(m_document);
    a.text.setPosition(start);
    a.text.setPosition(end, QTextCursor::KeepAnchor);
    a.span = QTextCursor(m_document);
    a.span.setPosition(a.breakBefore ? start - 1 : start);
    a.span.setPosition(next.isValid() ? next.position() : end, QTextCursor::KeepAnchor);
    // Text typed at the start of the next line is not the line's.
    a.span.setKeepPositionOnInsert(true);
    a.breaks = (a.breakBefore ? 1 : 0) + (next.isValid() ? 1 : 0);
    a.line = block.blockNumber();
}

int LineAnchors::hold(int line)
{
    const QTextBlock block = m_document->findBlockByNumber(line);
    if (line < 0 || !block.isValid())
        return -1;
    Anchor a;
    seat(a, block);
    m_length = m_document->characterCount();
    m_blocks = m_document->blockCount();
    const int id = m_next++;
    m_anchors.emplace(id, std::move(a));
    return id;
}

int LineAnchors::line(int id) const
{
    const auto it = m_anchors.find(id);
    return it == m_anchors.end() ? -1 : lineOf(it->second);
}

void LineAnchors::release(int id) { m_anchors.erase(id); }

void LineAnchors::releaseAll() { m_anchors.clear(); }

int LineAnchors::lineOf(const Anchor& a) const
{
    // The start of its text, which a line break typed there moves on; with no text left, the
    // line after the break before it.
    if (a.text.hasSelection())
        return m_document->findBlock(a.text.anchor()).blockNumber();
    return m_document->findBlock(a.span.anchor()).blockNumber() + (a.breakBefore ? 1 : 0);
}

bool LineAnchors::gone(const Anchor& a) const
{
    if (a.text.anchor() != a.text.position())
        return false;
    const int first = m_document->findBlock(a.span.anchor()).blockNumber();
    const int last = m_document->findBlock(a.span.position()).blockNumber();
    return last - first < a.breaks;
}

void LineAnchors::changed(int from, int removed, int added)
{
    const int before = m_length;
    const int blocks = m_blocks;
    m_length = m_document->characterCount();
    m_blocks = m_document->blockCount();
    if (m_anchors.empty())
        return;
    // The whole text replaced (a load, Select All and typing): no line is what it was.
    if (from == 0 && removed > 0 && removed >= before - 1) {
        m_anchors.clear();
        emit moved();
        return;
    }
    bool any = m_blocks != blocks;
    bool erased = false;
    for (auto it = m_anchors.begin(); it != m_anchors.end();) {
        Anchor& a = it->second;
        // Only a line whose span the change reached can have gone or moved within its lines.
        const bool reached = a.span.selectionStart() <= from + added && a.span.selectionEnd() >= from;
        if (reached && gone(a)) {
            it = m_anchors.erase(it);
            erased = true;
            continue;
        }
        // Seated afresh on the line it is on now: what the edit typed into it is its own.
        if (reached) {
            const int line = a.line;
            seat(a, m_document->findBlockByNumber(lineOf(a)));
            a.line = line;
            any = true;
        }
        ++it;
    }
    if (!any && !erased)
        return;
    bool moves = false;
    for (auto& [id, a] : m_anchors) {
        const int now = lineOf(a);
        moves = moves || now != a.line;
        a.line = now;
    }
    if (moves || erased)
        emit moved();
}

} // namespace editor

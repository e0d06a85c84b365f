// SPDX-License-Identifier: GPL-3.0-or-later
#include "documentsearch.h"

#include "editor/standins.h"

#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace editor {

// Offers a text document to the search as numbered lines, turns a cursor into a search position
// and a match into a selection, and replaces matches in place. One view takes each block as a
// line; the other joins the blocks that display breaks split, so its columns run on across a
// break. Both views only point at the document, which must outlive them. Replacement uses neither
// view: it walks the blocks itself and edits through one cursor, whose edit blocks merge into a
// single undo step.
DocumentLines::DocumentLines(const QTextDocument* document) : m_document(document), m_block(document->begin()) {}

int DocumentLines::count() const { return m_document->blockCount(); }

QString DocumentLines::line(int index) const
{
    // With no valid block, -2 keeps index 0 from passing for the neighbour of a current line; it
    // is then looked up by number.
    const int at = m_block.isValid() ? m_block.blockNumber() : -2;
    if (index == at + 1)
        m_block = m_block.next();
    else if (index == at - 1)
        m_block = m_block.previous();
    else if (index != at)
        m_block = m_document->findBlockByNumber(index);
    return m_block.text();
}

Position startOf(const QTextCursor& cursor, bool forward)
{
    const int position = forward ? cursor.selectionEnd() : cursor.selectionStart();
    const QTextBlock block = cursor.document()->findBlock(position);
    return {block.blockNumber(), position - block.position()};
}

void select(QTextCursor& cursor, const Match& match)
{
    const QTextBlock block = cursor.document()->findBlockByNumber(match.line);
    cursor.setPosition(block.position() + match.column);
    cursor.setPosition(block.position() + match.column + match.length, QTextCursor::KeepAnchor);
}

// The breaks are held by reference, so they must outlive this object and keep matching the
// document's blocks.
JoinedLines::JoinedLines(const QTextDocument* document, const editor::Breaks& breaks)
    : m_document(document), m_breaks(breaks)
{
}

int JoinedLines::count() const
{
    return editor::fileLine(m_document->blockCount() - 1, m_breaks) + 1;
}

QString JoinedLines::line(int index) const
{
    const QTextBlock first = m_document->findBlockByNumber(editor::shownLine(index, m_breaks));
    QTextBlock last = first;
    // A block's length counts its separator, hence the -1 here and in the sums below.
    qsizetype size = last.length() - 1;
    while (editor::continues(last.blockNumber(), m_breaks) && last.next().isValid()) {
        last = last.next();
        size += last.length() - 1;
    }
    if (last == first)
        return first.text();
    QString text;
    text.reserve(size);
    for (QTextBlock b = first;; b = b.next()) {
        text += b.text();
        if (b == last)
            break;
    }
    return text;
}

Position JoinedLines::startOf(const QTextCursor& cursor, bool forward) const
{
    const int position = forward ? cursor.selectionEnd() : cursor.selectionStart();
    const QTextBlock block = m_document->findBlock(position);
    // The column in the block grows by the length of each earlier block of the same file line:
    // column 5 after a block of 100 characters is column 105.
    int column = position - block.position();
    for (QTextBlock b = block.previous(); b.isValid() && editor::continues(b.blockNumber(), m_breaks);
         b = b.previous())
        column += b.length() - 1;
    return {editor::fileLine(block.blockNumber(), m_breaks), column};
}

int JoinedLines::positionOf(int line, int column, bool end) const
{
    QTextBlock block = m_document->findBlockByNumber(editor::shownLine(line, m_breaks));
    for (;;) {
        const int length = block.length() - 1;
        // A column right at a break fits both blocks. With blocks of 100 and 50 characters, column
        // 100 as a start is column 0 of the second block, as an end it is the end of the first.
        const bool past = end ? column > length : column >= length;
        if (!past || !editor::continues(block.blockNumber(), m_breaks) || !block.next().isValid())
            return block.position() + std::min(column, length);
        column -= length;
        block = block.next();
    }
}

void JoinedLines::select(QTextCursor& cursor, const Match& match) const
{
    // An empty match uses the start for both ends; at a break, the end rule would give the block
    // before and select the break.
    const int start = positionOf(match.line, match.column, false);
    cursor.setPosition(start);
    cursor.setPosition(match.length > 0 ? positionOf(match.line, match.column + match.length, true) : start,
                       QTextCursor::KeepAnchor);
}

int replaceAll(QTextDocument* document, const Pattern& pattern, const QString& replacement,
               const std::function<bool(int, int)>& betweenSlices, int sliceLines)
{
    if (!pattern.isValid())
        return 0;
    const int lines = document->blockCount();
    int total = 0;
    int sliceLeft = sliceLines;
    QTextCursor cursor(document);
    // Where the text may hold literal characters, or the replacement brings some, each match is
    // replaced alone; otherwise each line is rewritten whole.
    const bool exact = editor::mayHoldLiterals(document) || editor::anyInRange(replacement);
    bool editing = false;
    bool started = false;
    // Line by line: each line with a match is rewritten once, however many matches it has.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // The count drops before the line is handled: with sliceLines 3, the calls come before
        // blocks 2, 5 and 8, each told that number as lines done.
        if (betweenSlices && --sliceLeft <= 0) {
            sliceLeft = sliceLines;
            // The edit block is closed before the callback runs, so a stop there leaves none open
            // for the end of the function.
            if (editing) {
                cursor.endEditBlock();
                editing = false;
            }
            const int done = block.blockNumber();
            if (!betweenSlices(done, lines))
                break;
            block = document->findBlockByNumber(done);
        }
        int matches = 0;
        const QString text = block.text();
        const QString replaced = replaceIn(text, pattern, replacement, matches);
        if (!matches)
            continue;
        if (!editing) {
            // Every slice after the first joins the first one's step.
            if (started)
                cursor.joinPreviousEditBlock();
            else
                cursor.beginEditBlock();
            editing = started = true;
        }
        total += matches;
        if (exact) {
            // Match by match, from the last: the rest of the line keeps its characters' marks.
            std::vector<std::pair<Hit, QString>> hits;
            pattern.forEachMatchIn(text, [&](int at, int length) {
                hits.emplace_back(Hit{at, length}, pattern.replacementFor(text, {at, length}, replacement));
            });
            const int start = block.position();
            // Going backward keeps the earlier columns valid: with matches at 2 and 10, a longer
            // text put in at 2 first would shift the one at 10.
            for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
                cursor.setPosition(start + it->first.column);
                cursor.setPosition(start + it->first.column + it->first.length, QTextCursor::KeepAnchor);
                editor::insertFromOutside(cursor, it->second);
            }
            block = document->findBlock(start);
            continue;
        }
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + int(text.size()), QTextCursor::KeepAnchor);
        cursor.insertText(replaced);
        // The cursor stands at the end of the inserted text, so the walk goes on after it and does
        // not search it again.
        block = cursor.block();
    }
    if (editing)
        cursor.endEditBlock();
    return total;
}

} // namespace editor

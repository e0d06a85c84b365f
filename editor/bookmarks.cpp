// SPDX-License-Identifier: GPL-3.0-or-later
#include "bookmarks.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace editor {

// Keeps each bookmark as a cursor and reads its line number afresh on every call, so edits need no
// bookkeeping here. Several cursors may come to share a line; lines() merges them, and next()
// searches that merged list.
void Bookmarks::toggle(int line)
{
    const auto before = m_marks.size();
    // Two marks that edits brought onto one line go together.
    m_marks.erase(std::remove_if(m_marks.begin(), m_marks.end(),
                                 [line](const QTextCursor& c) { return c.blockNumber() == line; }),
                  m_marks.end());
    if (m_marks.size() != before)
        return;
    // A line outside the document gives an invalid block and adds no mark.
    const QTextBlock block = m_document->findBlockByNumber(line);
    if (block.isValid())
        m_marks.emplace_back(block);
}

bool Bookmarks::has(int line) const
{
    return std::any_of(m_marks.begin(), m_marks.end(), [line](const QTextCursor& c) { return c.blockNumber() == line; });
}

std::vector<int> Bookmarks::lines() const
{
    std::vector<int> out;
    out.reserve(m_marks.size());
    for (const QTextCursor& c : m_marks)
        out.push_back(c.blockNumber());
    std::sort(out.begin(), out.end());
    // unique drops only neighbours, so the sort must come first.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int Bookmarks::next(int line, bool forward) const
{
    const std::vector<int> marked = lines();
    if (marked.empty())
        return -1;
    if (forward) {
        // Strictly after line: with marks 3 and 8, 3 leads to 8, and 8 wraps to 3.
        const auto it = std::upper_bound(marked.begin(), marked.end(), line);
        return it != marked.end() ? *it : marked.front();
    }
    // The mark before the first one at or after line: 8 leads to 3, and 3 wraps to 8.
    const auto it = std::lower_bound(marked.begin(), marked.end(), line);
    return it != marked.begin() ? *(it - 1) : marked.back();
}

} // namespace editor

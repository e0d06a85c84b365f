// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bookmarked lines of a document for the session. Each is held by a cursor at the start of its
// line, which the document moves with every edit before it; a line that is deleted takes its
// mark to the line the deletion left there.

#include <QTextCursor>
#include <vector>

class QTextDocument;

namespace editor {

class Bookmarks {
public:
    explicit Bookmarks(QTextDocument* document) : m_document(document) {}

    // Marks the line, or clears its mark.
    void toggle(int line);
    bool has(int line) const;
    // The next marked line after line (before it when backward), going round the end of the
    // text; -1 when none is marked.
    int next(int line, bool forward) const;
    // The marked lines, in order, each once.
    std::vector<int> lines() const;
    bool isEmpty() const { return m_marks.empty(); }
    void clear() { m_marks.clear(); }

private:
    QTextDocument* m_document;
    std::vector<QTextCursor> m_marks;
};

} // namespace editor

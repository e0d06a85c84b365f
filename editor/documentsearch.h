// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Find and replace on the editor widget's document.

#include "editor/longlines.h"
#include "editor/search.h"

#include <QTextBlock>
#include <functional>

class QTextCursor;
class QTextDocument;

namespace editor {

// The document's blocks as lines; walking them in order costs one step a line.
class DocumentLines : public Lines {
public:
    explicit DocumentLines(const QTextDocument* document);
    int count() const override;
    QString line(int index) const override;

private:
    const QTextDocument* m_document;
    mutable QTextBlock m_block;
};

// Where a cursor's search starts: forward from the end of its selection, backward from the start.
Position startOf(const QTextCursor& cursor, bool forward);
// The match as a selection of the document.
void select(QTextCursor& cursor, const Match& match);

// The file's lines of a document shown with display breaks: a match may span a break, and is
// selected across it.
class JoinedLines : public Lines {
public:
    JoinedLines(const QTextDocument* document, const editor::Breaks& breaks);
    int count() const override;
    QString line(int index) const override;
    // Where a search from the cursor starts, in the file's lines.
    Position startOf(const QTextCursor& cursor, bool forward) const;
    void select(QTextCursor& cursor, const Match& match) const;

private:
    // The document position of a column of a file's line; at a break, the start of the next
    // block or (for the end of a match) the end of the block before.
    int positionOf(int line, int column, bool end) const;

    const QTextDocument* m_document;
    const editor::Breaks& m_breaks;
};

// Replaces every match in the document as one step of its undo history. Returns how many.
// Between slices of sliceLines lines, with the document consistent, betweenSlices is told how
// many lines are done; it may let the window repaint, and returning false stops the
// replacement there (what was replaced stays, still one step).
int replaceAll(QTextDocument* document, const Pattern& pattern, const QString& replacement,
               const std::function<bool(int linesDone, int lines)>& betweenSlices = {}, int sliceLines = 20000);

} // namespace editor

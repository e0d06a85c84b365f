// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Find and replace on the editor widget's document.

#include "editor/search.h"

#include <QTextBlock>
#include <functional>

class QTextCursor;
class QTextDocument;

namespace search {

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

// Replaces every match in the document as one step of its undo history. Returns how many.
// Between slices of sliceLines lines, with the document consistent, betweenSlices is told how
// many lines are done; it may let the window repaint, and returning false stops the
// replacement there (what was replaced stays, still one step).
int replaceAll(QTextDocument* document, const Pattern& pattern, const QString& replacement,
               const std::function<bool(int linesDone, int lines)>& betweenSlices = {}, int sliceLines = 20000);

} // namespace search

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Comparing two text documents as seen through Qt's public API, and a highlighter that shows
// what each was told.

#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>

namespace docdiff {

// Marks the first word of each line and counts lines in the block state, so that a difference in
// what the highlighter was told shows.
class Marker : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override
    {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        const qsizetype blank = text.indexOf(u' ');
        setFormat(0, int(blank < 0 ? text.size() : blank), bold);
        setCurrentBlockState(previousBlockState() + 1);
    }
};

// The first difference between the documents: text, blocks (position, length, lines, formats)
// and each block's fragments. Empty when they agree. The count of undo steps is the count of
// recorded changes, which a change recorded in one piece makes smaller: compared only when asked.
inline QString firstDifference(const QTextDocument* a, const QTextDocument* b, bool undoSteps = true)
{
    if (a->toRawText() != b->toRawText())
        return QStringLiteral("raw text differs");
    if (a->blockCount() != b->blockCount())
        return QStringLiteral("block count %1 against %2").arg(a->blockCount()).arg(b->blockCount());
    if (a->characterCount() != b->characterCount())
        return QStringLiteral("character count differs");
    int number = 0;
    for (QTextBlock x = a->begin(), y = b->begin(); x.isValid() || y.isValid(); x = x.next(), y = y.next(), ++number) {
        const QString at = QStringLiteral("block %1: ").arg(number);
        if (x.isValid() != y.isValid())
            return at + QStringLiteral("one document ends early");
        if (x.position() != y.position() || x.length() != y.length() || x.text() != y.text())
            return at + QStringLiteral("position, length or text differs");
        if (x.blockNumber() != y.blockNumber() || x.firstLineNumber() != y.firstLineNumber()
            || x.lineCount() != y.lineCount() || x.isVisible() != y.isVisible())
            return at + QStringLiteral("number, lines or visibility differs");
        if (x.blockFormat() != y.blockFormat() || x.charFormat() != y.charFormat())
            return at + QStringLiteral("block or char format differs");
        if (x.userState() != y.userState())
            return at + QStringLiteral("user state differs");
        if (x.layout() && y.layout() && x.layout()->formats() != y.layout()->formats())
            return at + QStringLiteral("highlighting differs");
        QTextBlock::iterator i = x.begin(), j = y.begin();
        for (; !i.atEnd() && !j.atEnd(); ++i, ++j) {
            const QTextFragment f = i.fragment(), g = j.fragment();
            if (f.position() != g.position() || f.text() != g.text() || f.charFormat() != g.charFormat())
                return at + QStringLiteral("fragment at %1 differs").arg(f.position());
        }
        if (i.atEnd() != j.atEnd())
            return at + QStringLiteral("fragment count differs");
    }
    if (a->isModified() != b->isModified())
        return QStringLiteral("modified flag differs");
    if (a->isUndoAvailable() != b->isUndoAvailable() || a->isRedoAvailable() != b->isRedoAvailable())
        return QStringLiteral("undo or redo availability differs");
    if (undoSteps && a->availableUndoSteps() != b->availableUndoSteps())
        return QStringLiteral("undo steps %1 against %2").arg(a->availableUndoSteps()).arg(b->availableUndoSteps());
    return QString();
}

} // namespace docdiff

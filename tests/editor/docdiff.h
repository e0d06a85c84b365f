#pragma once
// The first difference between two text documents, as seen through Qt's public API: text,
// blocks (position, length, lines, formats) and each block's fragments. Empty when they agree.
// The count of undo steps is the count of recorded changes, which a change recorded in one piece
// makes smaller: compared only when asked.

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>

namespace docdiff {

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

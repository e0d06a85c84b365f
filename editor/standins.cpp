// SPDX-License-Identifier: GPL-3.0-or-later
#include "standins.h"

#include "editor/bulkload.h"
#include "editor/editortext.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace editor {

namespace {
const char* const LiteralsFlag = "quillanLiterals";

QTextCharFormat withoutMark(QTextCharFormat format)
{
    format.clearProperty(LiteralProperty);
    return format;
}
} // namespace

bool anyInRange(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return inRange(c.unicode()); });
}

// A document that never had the property set gives an invalid value, which reads as false.
bool mayHoldLiterals(const QTextDocument* document) { return document->property(LiteralsFlag).toBool(); }

// Clears the flag and leaves any marks in place. A mark still in the text, or brought back by
// undo, would then be overlooked by the queries that test the flag first.
void forgetLiterals(QTextDocument* document) { document->setProperty(LiteralsFlag, false); }

void insertFromOutside(QTextCursor& cursor, const QString& text)
{
    QTextDocument* const document = cursor.document();
    // Read before the selection goes, and used for all that is inserted. The cursor may have taken
    // the mark from a literal character beside it, so the mark is stripped for ordinary text.
    const QTextCharFormat inherited = cursor.charFormat();
    if (!anyInRange(text)) {
        if (inherited.hasProperty(LiteralProperty))
            cursor.insertText(editor::pastedToWidget(text), withoutMark(inherited));
        else
            cursor.insertText(editor::pastedToWidget(text));
        return;
    }
    document->setProperty(LiteralsFlag, true);
    const QTextCharFormat plain = withoutMark(inherited);
    QTextCharFormat literal = plain;
    literal.setProperty(LiteralProperty, true);
    // Removal and runs form one edit block, so a single undo takes back the whole insertion.
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    // Runs of the stand-in ranges go in as they are, marked; the rest in the widget's form
    // (a CR LF never straddles two runs: neither is in the ranges).
    const qsizetype n = text.size();
    // Each round takes the longest run of one kind: "a", U+E00A, "b" goes in as three pieces, only
    // the middle one marked.
    for (qsizetype i = 0; i < n;) {
        const bool marked = inRange(text.at(i).unicode());
        qsizetype j = i + 1;
        while (j < n && inRange(text.at(j).unicode()) == marked)
            ++j;
        const QString run = text.mid(i, j - i);
        cursor.insertText(marked ? run : editor::pastedToWidget(run), marked ? literal : plain);
        i = j;
    }
    cursor.endEditBlock();
}

void unmarkInsertFormat(QTextCursor& cursor)
{
    if (!mayHoldLiterals(cursor.document()) || !cursor.charFormat().hasProperty(LiteralProperty))
        return;
    // With a selection, setCharFormat() would change the selected characters; without one it sets
    // only the format of what is inserted next. If the early return is taken, the selection is
    // left for the caller.
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    cursor.setCharFormat(withoutMark(cursor.charFormat()));
}

bool isLiteral(const QTextBlock& block, int offset)
{
    // Fragments are placed by document position. In a block at 10, offset 3 is position 13, which
    // a fragment at 12 of length 4 covers. The block's separator is in no fragment and gives
    // false.
    const int at = block.position() + offset;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (at >= f.position() && at < f.position() + f.length())
            return f.charFormat().hasProperty(LiteralProperty);
    }
    return false;
}

std::optional<QChar> firstLiteralKeptByte(const QTextDocument* document, int from, int to)
{
    if (!mayHoldLiterals(document))
        return std::nullopt;
    // A negative end stands for the end of the document.
    if (to < 0)
        to = document->characterCount();
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().hasProperty(LiteralProperty))
                continue;
            const QString text = f.text();
            for (int i = 0; i < text.size(); ++i) {
                const int at = f.position() + i;
                const char16_t c = text.at(i).unicode();
                // The first block may begin before from and the last run past to, so each
                // character's own position is tested.
                if (at >= from && at < to && ::platform::text::isKeptByte(c))
                    return text.at(i);
            }
        }
    }
    return std::nullopt;
}

std::vector<int> linesWithLineFeeds(const QTextDocument* document, std::size_t most)
{
    constexpr QChar LineFeedStandIn(char16_t(::platform::text::StandInFirst + u'\n'));
    const bool literals = mayHoldLiterals(document);
    std::vector<int> lines;
    editor::RawReader raw(document, 0);
    if (raw.valid()) {
        // Over the raw text, without a copy of each line: a save asks this every time.
        const int end = document->characterCount();
        int at = 0;
        // at is the document position of the run's first character; it must grow by the old run's
        // size before the next run replaces it.
        for (QStringView run = raw.next(end); !run.isEmpty() && lines.size() < most;
             at += int(run.size()), run = raw.next(end)) {
            for (qsizetype i = run.indexOf(LineFeedStandIn); i >= 0 && lines.size() < most;
                 i = run.indexOf(LineFeedStandIn, i + 1)) {
                const QTextBlock block = document->findBlock(at + int(i));
                // Positions only rise, so comparing with the last line listed is enough to list
                // each line once.
                if ((!lines.empty() && lines.back() == block.blockNumber())
                    || (literals && isLiteral(block, at + int(i) - block.position())))
                    continue;
                lines.push_back(block.blockNumber());
            }
        }
        return lines;
    }
    // The same answer from the blocks' own text, for when the raw reader cannot be used. A literal
    // character does not end the look at a line, as one from the file may follow it.
    for (QTextBlock block = document->begin(); block.isValid() && lines.size() < most; block = block.next()) {
        const QString text = block.text();
        for (qsizetype at = text.indexOf(LineFeedStandIn); at >= 0; at = text.indexOf(LineFeedStandIn, at + 1)) {
            if (!literals || !isLiteral(block, int(at))) {
                lines.push_back(block.blockNumber());
                break;
            }
        }
    }
    return lines;
}

} // namespace editor

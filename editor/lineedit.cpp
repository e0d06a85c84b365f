// SPDX-License-Identifier: GPL-3.0-or-later
#include "lineedit.h"

#include "editor/standins.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>

namespace editor {

namespace {

// Edits lines through a QTextCursor: indents and unindents them, toggles REM and :: comment marks,
// and handles a line break or a closing bracket at the caret. Small text functions measure indents
// and marks, and the cursor functions apply what they give. Indenting, unindenting and toggling go
// through editLines, which hands each line to a callback and then puts the caret or selection
// back. Each command is one step of undo.
constexpr int LevelBlanks = 4;

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

bool isBlankLine(QStringView line) { return indentOf(line).size() == line.size(); }

char16_t upper(QChar c) { return c.unicode() >= u'a' && c.unicode() <= u'z' ? char16_t(c.unicode() - 32) : c.unicode(); }

// The lines a cursor's selection covers, by block number.
struct Lines {
    int first;
    int last;
};

Lines linesOf(const QTextCursor& cursor)
{
    const QTextDocument* doc = cursor.document();
    const QTextBlock first = doc->findBlock(cursor.selectionStart());
    QTextBlock last = doc->findBlock(cursor.selectionEnd());
    // A selection that ends at the start of a line does not take that line in: from the middle of
    // block 2 to the start of block 5 it covers 2 to 4.
    if (cursor.hasSelection() && last != first && cursor.selectionEnd() == last.position())
        last = last.previous();
    return {first.blockNumber(), last.blockNumber()};
}

void insertAt(QTextCursor& cursor, int position, const QString& text)
{
    cursor.setPosition(position);
    editor::insertFromOutside(cursor, text);
}

void removeAt(QTextCursor& cursor, int position, int length)
{
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// Applies edit to each line of the selection, in one step of undo. edit returns the change of
// the line's length before the caret's column (for the caret without a selection).
void editLines(QTextCursor& cursor, const std::function<int(QTextCursor&, const QTextBlock&, int column)>& edit)
{
    QTextDocument* doc = cursor.document();
    const Lines lines = linesOf(cursor);
    const bool selected = cursor.hasSelection();
    const int caretColumn = cursor.positionInBlock();
    int caretShift = 0;
    QTextCursor work(doc);
    work.beginEditBlock();
    for (int n = lines.first; n <= lines.last; ++n) {
        // Looked up again each time, since earlier edits shift positions. The numbers hold only as
        // long as edit adds or removes no line breaks.
        const QTextBlock block = doc->findBlockByNumber(n);
        const int shift = edit(work, block, caretColumn);
        if (!selected)
            caretShift = shift;
    }
    work.endEditBlock();
    const QTextBlock first = doc->findBlockByNumber(lines.first);
    if (selected) {
        const QTextBlock last = doc->findBlockByNumber(lines.last);
        // The lines are selected in full, so that the next command acts on the same ones.
        cursor.setPosition(first.position());
        cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(first.position() + std::clamp(caretColumn + caretShift, 0, first.length() - 1));
    }
}

} // namespace

QStringView indentOf(QStringView line)
{
    qsizetype n = 0;
    while (n < line.size() && isBlank(line[n]))
        ++n;
    return line.left(n);
}

// One tab in the indent is enough to go on with tabs; otherwise, and for an empty indent, a level
// is four blanks.
QString levelFor(QStringView indent)
{
    return indent.contains(u'\t') ? QStringLiteral("\t") : QString(LevelBlanks, u' ');
}

int lastLevelLength(QStringView indent)
{
    if (indent.isEmpty())
        return 0;
    if (indent.back() == u'\t')
        return 1;
    int blanks = 0;
    while (blanks < indent.size() && indent[indent.size() - 1 - blanks] == u' ')
        ++blanks;
    // Steps back to the level below: 6 blanks give 2, 8 give 4. Only the blanks behind a tab can
    // be taken, so a tab and 2 blanks give 2.
    const int over = int(indent.size()) % LevelBlanks;
    return std::min(blanks, over == 0 ? LevelBlanks : over);
}

int firstLevelLength(QStringView line)
{
    if (line.startsWith(u'\t'))
        return 1;
    int blanks = 0;
    while (blanks < LevelBlanks && blanks < line.size() && line[blanks] == u' ')
        ++blanks;
    return blanks;
}

QString commentPrefix(CommentForm form)
{
    return form == CommentForm::Rem ? QStringLiteral("REM ") : QStringLiteral(":: ");
}

// Looks after the indent for :: or for REM in any case, and counts one blank that follows as part
// of the mark. Two blanks and ":: x" give from 2, length 3. REM has to end the line or have a
// blank or tab after it, so REMARK is no comment.
std::optional<Span> commentMark(QStringView line)
{
    const int at = int(indentOf(line).size());
    const QStringView rest = line.mid(at);
    if (rest.startsWith(u"::"))
        return Span{at, rest.size() > 2 && rest[2] == u' ' ? 3 : 2};
    if (rest.size() >= 3 && upper(rest[0]) == u'R' && upper(rest[1]) == u'E' && upper(rest[2]) == u'M') {
        if (rest.size() == 3)
            return Span{at, 3};
        if (isBlank(rest[3]))
            return Span{at, 4};
    }
    return std::nullopt;
}

// The new line takes only the indent that stands before the caret, plus a level when opensBlock is
// set. With the caret at column 2 of 4 leading blanks, it gets 2, and the 2 after the caret are
// dropped.
void breakLine(QTextCursor& cursor, bool opensBlock)
{
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const QString text = cursor.block().text();
    const int column = cursor.positionInBlock();
    const QStringView before = QStringView(text).left(column);
    QString indent = indentOf(before).toString();
    if (opensBlock)
        indent += levelFor(indent);
    // Blanks that stood after the caret would come before the new line's text.
    int after = 0;
    while (column + after < text.size() && isBlank(text.at(column + after)))
        ++after;
    if (after > 0) {
        cursor.setPosition(cursor.position() + after, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    editor::insertFromOutside(cursor, QStringLiteral("\r\n") + indent);
    cursor.endEditBlock();
}

// Returns false with nothing changed unless the caret stands past column 0 on a line of blanks
// only. With 8 blanks and the caret behind them, the last 4 are selected for the bracket to
// replace.
bool closeBlock(QTextCursor& cursor)
{
    if (cursor.hasSelection())
        return false;
    const QString text = cursor.block().text();
    const int column = cursor.positionInBlock();
    if (!isBlankLine(text) || column == 0)
        return false;
    const int take = lastLevelLength(QStringView(text).left(column));
    cursor.beginEditBlock();
    cursor.setPosition(cursor.position() - take, QTextCursor::KeepAnchor);
    editor::insertFromOutside(cursor, QStringLiteral(")"));
    cursor.endEditBlock();
    return true;
}

bool spansLines(const QTextCursor& cursor)
{
    if (!cursor.hasSelection())
        return false;
    const QTextDocument* doc = cursor.document();
    // Wider than linesOf: one line selected with its break counts as two here.
    return doc->findBlock(cursor.selectionStart()) != doc->findBlock(cursor.selectionEnd());
}

void indentLines(QTextCursor& cursor)
{
    editLines(cursor, [](QTextCursor& work, const QTextBlock& block, int) {
        const QString text = block.text();
        if (text.isEmpty())
            return 0;
        const QString level = levelFor(indentOf(text));
        insertAt(work, block.position(), level);
        return int(level.size());
    });
}

void unindentLines(QTextCursor& cursor)
{
    editLines(cursor, [](QTextCursor& work, const QTextBlock& block, int column) {
        const int take = firstLevelLength(block.text());
        if (take > 0)
            removeAt(work, block.position(), take);
        // The caret cannot go back past the line's start: at column 2 with 4 blanks taken it moves
        // by 2.
        return -std::min(take, column);
    });
}

void toggleComment(QTextCursor& cursor, CommentForm form)
{
    const QTextDocument* doc = cursor.document();
    const Lines lines = linesOf(cursor);
    bool allMarked = true;
    bool anyText = false;
    for (QTextBlock b = doc->findBlockByNumber(lines.first); b.isValid() && b.blockNumber() <= lines.last; b = b.next()) {
        const QString text = b.text();
        if (isBlankLine(text))
            continue;
        anyText = true;
        // One unmarked line is enough to make this a marking run. Lines already marked then get a
        // second mark, so that the next toggle brings the mix back.
        if (!commentMark(text)) {
            allMarked = false;
            break;
        }
    }
    if (!anyText)
        return;
    const QString prefix = commentPrefix(form);
    editLines(cursor, [allMarked, &prefix](QTextCursor& work, const QTextBlock& block, int column) {
        const QString text = block.text();
        if (isBlankLine(text))
            return 0;
        if (allMarked) {
            const std::optional<Span> mark = commentMark(text);
            // The first pass found a mark on each line with text, so there is one here; it may be
            // of either form, whatever form says.
            removeAt(work, block.position() + mark->from, mark->length);
            // With a mark at 4 of length 3 and the caret at column 5, the caret moves back by 1,
            // to the mark's start.
            return column <= mark->from ? 0 : -std::min(mark->length, column - mark->from);
        }
        const int at = int(indentOf(text).size());
        insertAt(work, block.position() + at, prefix);
        return column < at ? 0 : int(prefix.size());
    });
}

} // namespace editor

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Edits of whole lines: the indentation that Enter keeps, Tab and Shift+Tab on the selected
// lines, and comment marks put in and taken out. Each edit of the widget is one step of undo.

#include <QString>
#include <QStringView>
#include <optional>

class QTextCursor;

namespace editor {

// The blanks and tabs a line begins with.
QStringView indentOf(QStringView line);
// One level of indentation as an indentation has it: a tab where it holds one, else four blanks.
QString levelFor(QStringView indent);
// How many characters of the start of an indentation one level takes away: its last tab, or
// the blanks back to the previous multiple of four (at least one).
int lastLevelLength(QStringView indent);
// How many characters at the start of a line Shift+Tab takes away: a first tab, or up to four
// blanks.
int firstLevelLength(QStringView line);

enum class CommentForm { Rem, Colons };
// What a comment starts with as the toggle puts it in: "REM " or ":: ".
QString commentPrefix(CommentForm form);
// The comment mark at the start of a line, after its indentation, that the toggle takes out:
// REM in any letter case with the blank after it (or alone on the line), or "::" with one
// blank after it when there is one.
struct Span {
    int from = 0;
    int length = 0;
};
std::optional<Span> commentMark(QStringView line);

// --- on the widget, each one step of undo ---

// Enter: a line break, the new line indented as the line is (as far as the caret), one level
// more when opensBlock. Blanks after the caret go, so that the new line's indentation is the
// one given.
void breakLine(QTextCursor& cursor, bool opensBlock);
// ")" typed on a line that holds only blanks before and after the caret: the line goes back one
// level and the parenthesis goes in. False (nothing done) on any other line.
bool closeBlock(QTextCursor& cursor);
// Tab and Shift+Tab: the lines of the selection (the caret's line without one) one level in or
// out. A line that ends the selection at its very start is not one of them; empty lines stay
// empty. The selection then covers the lines whole.
void indentLines(QTextCursor& cursor);
void unindentLines(QTextCursor& cursor);
// Whether the selection covers more than one line (Tab then indents rather than typing a tab).
bool spansLines(const QTextCursor& cursor);
// The comment toggle on the same lines: when every line that is not blank has a mark, the
// marks go; otherwise each such line gets the form's prefix after its indentation.
void toggleComment(QTextCursor& cursor, CommentForm form);

} // namespace editor

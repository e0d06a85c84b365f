// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the editor asks the reader about the parenthesised blocks of the text in its widget.

#include "language/reader.h"

#include <QStringView>
#include <optional>

class QTextDocument;

namespace editor {

// Whether a line of the script, read as far as the caret (textBeforeCaret), leaves a block open:
// a "(" of a block that the same text does not close, as in "if exist x (" or ") else (".
bool opensBlock(const language::Script& script, int line, QStringView textBeforeCaret);

// The parentheses of a block, as positions in the document; -1 for one that is missing.
struct Pair {
    int open = -1;
    int close = -1;
};
// The position of the "(" or ")" just after the caret, else just before it; -1 for none. Cheap:
// a caret move asks it, and the reader is asked only when it finds one.
int parenAt(const QTextDocument* document, int caret);
// The block of a block's parenthesis at the position (from parenAt); none when it is no
// parenthesis of a block (quoted, escaped, in a variable, in a comment, a ")" that closes
// nothing) or when the script is not of this text.
std::optional<Pair> pairOf(const language::Script& script, const QTextDocument* document, int paren);

} // namespace editor

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the editor asks the language's reader about the parenthesised blocks of batch text.

#include <QStringView>
#include <optional>

class QTextDocument;

namespace blockfacts {

// Whether a line (up to the caret) leaves a block open: a "(" of a block that the same line
// does not close, as in "if exist x (" or ") else (".
bool opensBlock(QStringView line);

// The parentheses of a block, as positions in the document; -1 for one that is missing.
struct Pair {
    int open = -1;
    int close = -1;
};
// The block whose parenthesis stands just after the caret (else just before it) and its
// partner; none when the caret stands at no parenthesis of a block.
std::optional<Pair> pairAt(const QTextDocument* document, int caret);

} // namespace blockfacts

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Characters of the stand-in ranges (U+E000..U+E0FF, U+F700..U+F7FF) in the text widget. The
// reader alone makes stand-ins, from a file's bytes: they go into the widget as plain
// characters. The same characters typed, pasted or dropped are ordinary text: they go in with
// a format property that marks them as literal, so that they are never taken for what a
// stand-in stands for. Undo and redo keep the formats, and so the marks.
//
// Literal characters are rare; a document that was never given one is read at full speed.

#include "platform/text/codepage.h"

#include <QString>
#include <QStringView>
#include <QTextFormat>
#include <optional>
#include <vector>

class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace editor {

constexpr int LiteralProperty = QTextFormat::UserProperty + 0x5C1;

inline bool inRange(char16_t c) { return platform::text::isStandIn(c) || platform::text::isKeptByte(c); }
bool anyInRange(QStringView text);

// Whether literal characters may be in the document: set once one goes in, cleared when the
// whole text is replaced (which also clears the undo steps that could bring one back).
bool mayHoldLiterals(const QTextDocument* document);
void forgetLiterals(QTextDocument* document);

// Text from outside (typed, pasted, dropped): replaces the cursor's selection, put into the
// widget's form as pasted text is (editor::pastedToWidget), its characters of the
// stand-in ranges marked literal, everything else in the plain format.
void insertFromOutside(QTextCursor& cursor, const QString& text);

// Before text the reader made goes in at the cursor: the cursor's format loses the literal
// mark that it would take from the character before it. A selection is removed first, so the
// caller keeps the two in one edit block.
void unmarkInsertFormat(QTextCursor& cursor);

// Whether the character at the block's offset is literal.
bool isLiteral(const QTextBlock& block, int offset);

// The first literal kept-byte character (U+F700..U+F7FF) in [from, to): a code page would
// take it for the byte it keeps, so it cannot be stored.
std::optional<QChar> firstLiteralKeptByte(const QTextDocument* document, int from = 0, int to = -1);

// The lines (counted from 0) that hold a line feed of the file inside them: cmd reads it as a
// line break. At most `most` of them.
std::vector<int> linesWithLineFeeds(const QTextDocument* document, std::size_t most = 100);

} // namespace editor

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Replays one byte string as a text and a run of edits on two editors: one loaded and pasted into
// through the fast paths, one through the widget's own. The documents must agree after every step
// and the fast one's trees must hold. Input: the text, one byte a character from a small alphabet
// rich in line breaks, up to the first 0xFF byte; then edits of three bytes each, among them
// insertions of many lines at once. Shared by the fuzz target and the regression tests of its
// findings.

#include "editor/bulkload.h"
#include "tests/editor/docdiff.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <cstddef>
#include <cstdint>

namespace bulkreplay {

inline QString fromBytes(const std::uint8_t* data, std::size_t size)
{
    static const char16_t Alphabet[] = {u'a', u'b', u' ', u'\n', u'\r', 0x2029, 0x2028, 0xFDD0, 0xFDD1,
                                        u'x', 0,    0xE00A, u'\t', 0x00E9, 0xD83D, 0xDE00};
    QString s;
    s.reserve(qsizetype(size));
    for (std::size_t i = 0; i < size; ++i)
        s += QChar(Alphabet[data[i] % (sizeof Alphabet / sizeof Alphabet[0])]);
    return s;
}

// One edit; true when it put many lines in through the fast path (after which the fast
// document counts fewer undo steps).
inline bool edit(QTextDocument* doc, bool fast, std::uint8_t kind, std::uint8_t a, std::uint8_t b)
{
    const int length = doc->characterCount() - 1;
    const int from = length ? a * length / 255 : 0;
    const int to = length ? b * length / 255 : 0;
    QTextCursor c(doc);
    switch (kind % 7) {
    case 0: // insert
        c.setPosition(from);
        c.insertText(fromBytes(&b, 1) + fromBytes(&a, 1));
        break;
    case 1: // remove
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        break;
    case 2:
        doc->undo();
        break;
    case 3:
        doc->redo();
        break;
    case 4: // new line
        c.setPosition(from);
        c.insertBlock();
        break;
    case 6: { // many lines over a range, in one piece where the fast path takes them
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        QString lines;
        const std::uint8_t seed[] = {a, b, std::uint8_t(a + b), std::uint8_t(a ^ b)};
        for (int i = 0; i < 70 + a; ++i)
            lines += fromBytes(&seed[i % 4], 1) + (i % 5 == 2 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        lines += fromBytes(&b, 1);
        if (fast)
            return editor::insertText(c, lines) == editor::Path::Fast;
        c.insertText(lines);
        break;
    }
    default: // replace a range in one edit block
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        c.beginEditBlock();
        c.insertText(QStringLiteral("r\nr"));
        c.endEditBlock();
        break;
    }
    return false;
}

// The first disagreement, or an empty string. The editors are made here, new for each input, so
// that memory one input freed is not reached by the next unseen.
inline QString run(const std::uint8_t* data, std::size_t size)
{
    QPlainTextEdit fast, plain;
    std::size_t split = 0;
    while (split < size && data[split] != 0xFF)
        ++split;
    const QString text = fromBytes(data, split);
    editor::setPlainText(&fast, text);
    editor::setPlainText(&plain, text, editor::Path::Public);
    bool bulkInserted = false;
    const auto check = [&](const char* after) {
        QString why = docdiff::firstDifference(fast.document(), plain.document(), !bulkInserted);
        if (why.isEmpty() && editor::checkTrees(fast.document(), &why))
            return QString();
        return QString::fromLatin1(after) + QStringLiteral(": ") + why;
    };
    QString failure = check("load");
    for (std::size_t i = split + 1; failure.isEmpty() && i + 2 < size; i += 3) {
        bulkInserted = edit(fast.document(), true, data[i], data[i + 1], data[i + 2]) || bulkInserted;
        edit(plain.document(), false, data[i], data[i + 1], data[i + 2]);
        failure = check("edit");
    }
    return failure;
}

} // namespace bulkreplay

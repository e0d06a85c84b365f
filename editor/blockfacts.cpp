// SPDX-License-Identifier: GPL-3.0-or-later
#include "blockfacts.h"

#include <QTextBlock>
#include <QTextDocument>

namespace editor {

// Answers questions about blocks near the caret by asking the script reader and turning its line
// and column pairs into document positions. parenAt looks at characters alone, and pairOf takes
// its result to the script.
bool opensBlock(const language::Script& script, int line, QStringView textBeforeCaret)
{
    language::LineFacts facts;
    language::readLine(textBeforeCaret, script.stateBefore(line), nullptr, &facts);
    int open = 0;
    for (const language::BlockMark& mark : facts.blocks) {
        if (mark.forSet)
            continue;
        // A close with nothing open is dropped: ") else (" counts 0, then 1, and not -1, then 0.
        if (mark.open)
            ++open;
        else if (open > 0)
            --open;
    }
    return open > 0;
}

int parenAt(const QTextDocument* document, int caret)
{
    auto isParen = [document](int at) {
        if (at < 0)
            return false;
        const QChar c = document->characterAt(at);
        return c == u'(' || c == u')';
    };
    // With the caret inside "()", the ")" after it wins.
    return isParen(caret) ? caret : isParen(caret - 1) ? caret - 1 : -1;
}

std::optional<Pair> pairOf(const language::Script& script, const QTextDocument* document, int paren)
{
    // A differing line count means the script was read from another text.
    if (paren < 0 || script.lineCount() != document->blockCount())
        return std::nullopt;
    const QTextBlock block = document->findBlock(paren);
    const std::optional<language::Block> found = script.blockAt({block.blockNumber(), paren - block.position()});
    if (!found)
        return std::nullopt;
    auto position = [document](const language::Position& p) {
        const QTextBlock b = document->findBlockByNumber(p.line);
        // length() counts the block's separator: "abc" has length 4 and columns 0 to 2.
        return b.isValid() && p.column < b.length() - 1 ? b.position() + p.column : -1;
    };
    Pair pair;
    pair.open = position(found->open);
    pair.close = found->closed() ? position(found->close) : -1;
    if (pair.open != paren && pair.close != paren)
        return std::nullopt;
    return pair;
}

} // namespace editor

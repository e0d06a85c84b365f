// SPDX-License-Identifier: GPL-3.0-or-later
#include "blockfacts.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace blockfacts {

bool opensBlock(const language::Script& script, int line, QStringView textBeforeCaret)
{
    language::LineFacts facts;
    language::readLine(textBeforeCaret, script.stateBefore(line), nullptr, &facts);
    int open = 0;
    for (const language::BlockMark& mark : facts.blocks) {
        if (mark.forSet)
            continue;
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
    return isParen(caret) ? caret : isParen(caret - 1) ? caret - 1 : -1;
}

namespace {

// Lines walked from the parenthesis before the whole text's pairs are asked for instead.
constexpr int LongestWalk = 50000;

bool mayHoldParens(const QString& text) { return text.contains(u'(') || text.contains(u')'); }

// The partner of marks[index] on the block's line, by walking the lines from it; gaveUp when
// the walk went too far to say.
std::optional<language::Position> walkToPartner(const language::Script& script, const QTextBlock& block,
                                                const std::vector<language::BlockMark>& marks, std::size_t index,
                                                bool& gaveUp)
{
    const language::BlockMark& mark = marks[index];
    const int line = block.blockNumber();
    if (mark.forSet) {
        // A FOR's set closes on its own line.
        int depth = 0;
        if (mark.open) {
            for (std::size_t i = index + 1; i < marks.size(); ++i)
                if (marks[i].forSet && (marks[i].open ? ++depth : depth-- == 0))
                    return language::Position{line, marks[i].column};
        } else {
            for (std::size_t i = index; i-- > 0;)
                if (marks[i].forSet && (!marks[i].open ? ++depth : depth-- == 0))
                    return language::Position{line, marks[i].column};
        }
        return std::nullopt;
    }
    if (mark.open) {
        int depth = 0;
        for (std::size_t i = index + 1; i < marks.size(); ++i)
            if (!marks[i].forSet && (marks[i].open ? ++depth : depth-- == 0))
                return language::Position{line, marks[i].column};
        int walked = 0;
        for (QTextBlock b = block.next(); b.isValid(); b = b.next()) {
            if (++walked > LongestWalk) {
                gaveUp = true;
                return std::nullopt;
            }
            const QString text = b.text();
            if (!mayHoldParens(text))
                continue;
            for (const language::BlockMark& m : script.read(b.blockNumber(), text).blocks)
                if (!m.forSet && (m.open ? ++depth : depth-- == 0))
                    return language::Position{b.blockNumber(), m.column};
        }
        return std::nullopt;
    }
    int depth = 0;
    for (std::size_t i = index; i-- > 0;)
        if (!marks[i].forSet && (!marks[i].open ? ++depth : depth-- == 0))
            return language::Position{line, marks[i].column};
    int walked = 0;
    for (QTextBlock b = block.previous(); b.isValid(); b = b.previous()) {
        if (++walked > LongestWalk)
            return std::nullopt;
        const QString text = b.text();
        if (!mayHoldParens(text))
            continue;
        const std::vector<language::BlockMark> before = script.read(b.blockNumber(), text).blocks;
        for (auto it = before.rbegin(); it != before.rend(); ++it)
            if (!it->forSet && (!it->open ? ++depth : depth-- == 0))
                return language::Position{b.blockNumber(), it->column};
    }
    return std::nullopt;
}

} // namespace

std::optional<Pair> pairOf(const language::Script& script, const QTextDocument* document, int paren)
{
    if (paren < 0 || script.lineCount() != document->blockCount())
        return std::nullopt;
    const QTextBlock block = document->findBlock(paren);
    const int column = paren - block.position();
    const std::vector<language::BlockMark> marks = script.read(block.blockNumber(), block.text()).blocks;
    const auto here = std::find_if(marks.begin(), marks.end(), [column](const language::BlockMark& m) {
        return m.column == column;
    });
    if (here == marks.end())
        return std::nullopt;
    const bool open = here->open;
    // A ")" with no block open before it closes nothing.
    if (!open && !here->forSet) {
        int depth = script.stateBefore(block.blockNumber()).depth;
        for (auto m = marks.begin(); m != here; ++m)
            if (!m->forSet)
                depth = m->open ? depth + 1 : std::max(0, depth - 1);
        if (depth == 0)
            return std::nullopt;
    }
    bool gaveUp = false;
    std::optional<language::Position> partner =
        walkToPartner(script, block, marks, std::size_t(here - marks.begin()), gaveUp);
    if (gaveUp) {
        // A partner far away, or none: the whole text's pairs say which.
        const std::optional<language::Block> found = script.blockAt({block.blockNumber(), column});
        if (!found)
            return std::nullopt;
        partner = open ? (found->closed() ? std::optional(found->close) : std::nullopt) : std::optional(found->open);
    }
    auto position = [document](const language::Position& p) {
        const QTextBlock b = document->findBlockByNumber(p.line);
        return b.isValid() && p.column < b.length() - 1 ? b.position() + p.column : -1;
    };
    Pair pair;
    (open ? pair.open : pair.close) = paren;
    if (partner)
        (open ? pair.close : pair.open) = position(*partner);
    return pair;
}

} // namespace blockfacts

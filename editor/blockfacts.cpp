// SPDX-License-Identifier: GPL-3.0-or-later
#include "blockfacts.h"

#include "language/batchlexer.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <vector>

namespace blockfacts {

bool opensBlock(QStringView line)
{
    int open = 0;
    for (const language::Token& t : language::lexLine(line)) {
        if (t.kind != language::TokenKind::Operator || t.length != 1)
            continue;
        const QChar c = line[t.start];
        if (c == u'(')
            ++open;
        else if (c == u')' && open > 0)
            --open;
    }
    return open > 0;
}

namespace {

// The block parentheses of a line, by column, with +1 for "(" and -1 for ")".
std::vector<std::pair<int, int>> parensOf(const QString& line)
{
    std::vector<std::pair<int, int>> out;
    for (const language::Token& t : language::lexLine(line))
        if (t.kind == language::TokenKind::Operator && t.length == 1) {
            const QChar c = line.at(t.start);
            if (c == u'(' || c == u')')
                out.emplace_back(t.start, c == u'(' ? 1 : -1);
        }
    return out;
}

} // namespace

std::optional<Pair> pairAt(const QTextDocument* document, int caret)
{
    auto isParen = [document](int at) {
        const QChar c = at >= 0 ? document->characterAt(at) : QChar();
        return c == u'(' || c == u')';
    };
    int at = isParen(caret) ? caret : isParen(caret - 1) ? caret - 1 : -1;
    if (at < 0)
        return std::nullopt;
    const QTextBlock block = document->findBlock(at);
    const int column = at - block.position();
    const auto parens = parensOf(block.text());
    auto here = std::find_if(parens.begin(), parens.end(), [column](const auto& p) { return p.first == column; });
    if (here == parens.end())
        return std::nullopt;
    const int step = here->second;
    Pair pair;
    (step > 0 ? pair.open : pair.close) = at;
    // The partner: the first parenthesis, on this line and then the lines after (before), that
    // brings the depth back.
    int depth = 0;
    QTextBlock b = block;
    bool first = true;
    while (b.isValid()) {
        auto list = first ? parens : parensOf(b.text());
        if (step < 0)
            std::reverse(list.begin(), list.end());
        for (const auto& p : list) {
            if (first && (step > 0 ? p.first <= column : p.first >= column))
                continue;
            depth += p.second * step;
            if (depth < 0) {
                (step > 0 ? pair.close : pair.open) = b.position() + p.first;
                return pair;
            }
        }
        first = false;
        b = step > 0 ? b.next() : b.previous();
    }
    return pair;
}

} // namespace blockfacts

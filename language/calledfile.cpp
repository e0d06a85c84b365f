// SPDX-License-Identifier: GPL-3.0-or-later
#include "calledfile.h"

namespace language {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u',' || c == u';' || c == u'='; }

// The word from `at` on: a quoted one to its closing quote, else to a blank or an operator.
QStringView wordAt(QStringView line, int at)
{
    if (at >= line.size())
        return {};
    int end = at;
    if (line[at] == u'"') {
        end = int(line.indexOf(u'"', at + 1));
        end = end < 0 ? int(line.size()) : end + 1;
    } else {
        while (end < line.size() && !isBlank(line[end]) && line[end] != u'&' && line[end] != u'|'
               && line[end] != u'>' && line[end] != u'<' && line[end] != u')')
            ++end;
    }
    return line.mid(at, end - at);
}

int skipBlanks(QStringView line, int at)
{
    while (at < line.size() && isBlank(line[at]))
        ++at;
    return at;
}

bool isBatchName(QStringView name)
{
    return name.endsWith(QLatin1String(".bat"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".cmd"), Qt::CaseInsensitive);
}

} // namespace

std::optional<CalledFile> calledFileAt(QStringView line, const LineState& before, int column)
{
    std::vector<Token> tokens;
    readLine(line, before, &tokens, nullptr);
    for (const Token& t : tokens) {
        if (t.kind != TokenKind::Command)
            continue;
        const QStringView word = line.mid(t.start, t.length);
        const bool call = word.compare(QLatin1String("call"), Qt::CaseInsensitive) == 0;
        const bool start = word.compare(QLatin1String("start"), Qt::CaseInsensitive) == 0;
        if (!call && !start)
            continue;
        int at = skipBlanks(line, t.start + t.length);
        if (start) {
            // START's title (the first quoted word) and its switches come before the program.
            if (at < line.size() && line[at] == u'"') {
                at = skipBlanks(line, at + int(wordAt(line, at).size()));
            }
            while (at < line.size() && line[at] == u'/')
                at = skipBlanks(line, at + int(wordAt(line, at).size()));
        }
        const QStringView written = wordAt(line, at);
        QStringView name = written;
        if (name.startsWith(u'"'))
            name = name.mid(1, name.endsWith(u'"') && name.size() > 1 ? name.size() - 2 : name.size() - 1);
        if (name.isEmpty() || name.startsWith(u':') || !isBatchName(name) || name.contains(u'%') || name.contains(u'!'))
            continue;
        const bool spans = column < 0 || (column >= t.start && column <= at + written.size());
        if (spans)
            return CalledFile{name.toString(), at, int(written.size())};
    }
    return std::nullopt;
}

} // namespace language

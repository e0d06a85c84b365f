// SPDX-License-Identifier: GPL-3.0-or-later
#include "search.h"

namespace search {

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

bool hasLineBreak(const QString& s)
{
    for (QChar c : s)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0x2028 || c.unicode() == 0x2029)
            return true;
    return false;
}

// Counts the lines a search visits and reports every so often.
class Ticker {
public:
    Ticker(const Progress& progress, int lines) : m_progress(progress), m_lines(lines) {}
    // False when the search is to stop.
    bool next()
    {
        if (!m_progress || ++m_done % ProgressLines != 0)
            return true;
        return m_progress(m_done, m_lines);
    }

private:
    const Progress& m_progress;
    const int m_lines;
    int m_done = 0;
};

} // namespace

Pattern::Pattern(const QString& text, Options options) : m_text(text), m_options(options)
{
    if (text.isEmpty())
        m_problem = Empty;
    else if (hasLineBreak(text))
        m_problem = LineBreak;
    else {
        m_wordAtStart = isWordChar(text.front());
        m_wordAtEnd = isWordChar(text.back());
    }
}

bool Pattern::isWholeWordAt(QStringView line, int at) const
{
    if (m_wordAtStart && at > 0 && isWordChar(line[at - 1]))
        return false;
    const int end = at + length();
    if (m_wordAtEnd && end < line.size() && isWordChar(line[end]))
        return false;
    return true;
}

int Pattern::indexIn(QStringView line, int from) const
{
    if (!isValid())
        return -1;
    const Qt::CaseSensitivity cs = m_options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype at = line.indexOf(m_text, from, cs); at >= 0; at = line.indexOf(m_text, at + 1, cs))
        if (!m_options.wholeWord || isWholeWordAt(line, int(at)))
            return int(at);
    return -1;
}

int Pattern::lastIndexIn(QStringView line, int end) const
{
    if (!isValid() || end - length() < 0)
        return -1;
    const Qt::CaseSensitivity cs = m_options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype at = line.lastIndexOf(m_text, end - length(), cs); at >= 0;
         at = at > 0 ? line.lastIndexOf(m_text, at - 1, cs) : -1)
        if (!m_options.wholeWord || isWholeWordAt(line, int(at)))
            return int(at);
    return -1;
}

namespace {

Match matchAt(const Pattern& pattern, int line, int column, bool wrapped)
{
    Match m;
    m.line = line;
    m.column = column;
    m.length = pattern.length();
    m.wrapped = wrapped;
    return m;
}

} // namespace

Match findNext(const Lines& lines, const Pattern& pattern, Position from, bool wrap, const Progress& progress)
{
    Match m;
    const int n = lines.count();
    if (!pattern.isValid() || n == 0)
        return m;
    from.line = std::clamp(from.line, 0, n - 1);
    auto found = [&](int line, int column, bool wrapped) { return matchAt(pattern, line, column, wrapped); };
    Ticker ticker(progress, n);
    const QString first = lines.line(from.line);
    if (int at = pattern.indexIn(first, from.column); at >= 0)
        return found(from.line, at, false);
    for (int i = from.line + 1; i < n; ++i) {
        if (int at = pattern.indexIn(lines.line(i)); at >= 0)
            return found(i, at, false);
        if (!ticker.next())
            return m;
    }
    if (!wrap)
        return m;
    for (int i = 0; i < from.line; ++i) {
        if (int at = pattern.indexIn(lines.line(i)); at >= 0)
            return found(i, at, true);
        if (!ticker.next())
            return m;
    }
    // Back in the line the search began in: a match that starts before the caret, even one
    // that runs across it.
    if (int at = pattern.indexIn(first); at >= 0 && at < from.column)
        return found(from.line, at, true);
    return m;
}

Match findPrevious(const Lines& lines, const Pattern& pattern, Position from, bool wrap, const Progress& progress)
{
    Match m;
    const int n = lines.count();
    if (!pattern.isValid() || n == 0)
        return m;
    from.line = std::clamp(from.line, 0, n - 1);
    auto found = [&](int line, int column, bool wrapped) { return matchAt(pattern, line, column, wrapped); };
    Ticker ticker(progress, n);
    const QString first = lines.line(from.line);
    if (int at = pattern.lastIndexIn(first, std::min(from.column, int(first.size()))); at >= 0)
        return found(from.line, at, false);
    for (int i = from.line - 1; i >= 0; --i) {
        const QString line = lines.line(i);
        if (int at = pattern.lastIndexIn(line, int(line.size())); at >= 0)
            return found(i, at, false);
        if (!ticker.next())
            return m;
    }
    if (!wrap)
        return m;
    for (int i = n - 1; i > from.line; --i) {
        const QString line = lines.line(i);
        if (int at = pattern.lastIndexIn(line, int(line.size())); at >= 0)
            return found(i, at, true);
        if (!ticker.next())
            return m;
    }
    if (int at = pattern.lastIndexIn(first, int(first.size())); at >= 0 && at + pattern.length() > from.column)
        return found(from.line, at, true);
    return m;
}

QString replaceIn(QStringView line, const Pattern& pattern, const QString& replacement, int& matches)
{
    matches = 0;
    QString out;
    int done = 0;
    pattern.forEachIn(line, [&](int at) {
        if (matches++ == 0)
            out.reserve(line.size() + replacement.size() - pattern.length());
        out.append(line.mid(done, at - done)).append(replacement);
        done = at + pattern.length();
    });
    if (matches == 0)
        return line.toString();
    out.append(line.mid(done));
    return out;
}

} // namespace search

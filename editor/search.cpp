// SPDX-License-Identifier: GPL-3.0-or-later
#include "search.h"

namespace editor {

namespace {

// Searches text one line at a time, forwards or backwards, and replaces matches within a line. A
// Pattern is checked once when built; its find() and findLast() then give a Hit inside a single
// line, and findNext() and findPrevious() walk the Lines with them, turning the Hit into a Match
// that knows its line. Both walks try the caret's line first, then the lines beyond it, then, with
// wrap, the other side and last the caret's line again. A Ticker counts the lines between and lets
// the caller stop the walk. Counting and replacing share Pattern::forEachMatchIn(), so they agree
// on what is a match.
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
        // Without a callback nothing is counted. With one, a search of 50000 lines calls it at
        // 20000 and at 40000 lines; the calls between only count and go on.
        if (!m_progress || ++m_done % ProgressLines != 0)
            return true;
        return m_progress(m_done, m_lines);
    }

private:
    // Held by reference, so the callback must outlive the Ticker; the searches below pass their
    // own parameter.
    const Progress& m_progress;
    const int m_lines;
    int m_done = 0;
};

} // namespace

// Keeps the first problem found. The empty test comes first because front() and back() need a
// character. A typed \n in a regular expression is a backslash and a letter, not a line break, and
// passes. The word flags are set for literal text only, since the ends of an expression say
// nothing about the ends of its matches.
Pattern::Pattern(const QString& text, Options options) : m_text(text), m_options(options)
{
    if (text.isEmpty()) {
        m_problem = Empty;
    } else if (hasLineBreak(text)) {
        m_problem = LineBreak;
    } else if (options.regex) {
        m_regex.setPattern(text);
        m_regex.setPatternOptions(options.matchCase ? QRegularExpression::NoPatternOption
                                                    : QRegularExpression::CaseInsensitiveOption);
        if (!m_regex.isValid())
            m_problem = BadExpression;
    } else {
        m_wordAtStart = isWordChar(text.front());
        m_wordAtEnd = isWordChar(text.back());
    }
}

QString Pattern::problemText() const
{
    switch (m_problem) {
    case NoProblem:
        break;
    case Empty:
        return QStringLiteral("Type the text to find.");
    case LineBreak:
        return QStringLiteral("A search cannot go across lines.");
    case BadExpression:
        // The offset counts from 0 and the user from 1: an error at offset 0 is reported at
        // character 1.
        return QStringLiteral("\"%1\" is not a valid regular expression: %2 (at character %3).")
            .arg(m_text, m_regex.errorString())
            .arg(m_regex.patternErrorOffset() + 1);
    }
    return QString();
}

bool Pattern::isWholeWordAt(QStringView line, int at, int length) const
{
    // An empty match has no end characters to look at, and line[at] may lie past the end of the
    // line.
    if (length == 0)
        return true;
    // For a regular expression the matched characters decide: \d+ begins with a backslash but
    // matches digits. Each side is tested only where the match's own end is a word character, so
    // "%1" is accepted in "a%1" and refused in "%10".
    const bool wordAtStart = m_options.regex ? isWordChar(line[at]) : m_wordAtStart;
    const bool wordAtEnd = m_options.regex ? isWordChar(line[at + length - 1]) : m_wordAtEnd;
    if (wordAtStart && at > 0 && isWordChar(line[at - 1]))
        return false;
    const int end = at + length;
    if (wordAtEnd && end < line.size() && isWordChar(line[end]))
        return false;
    return true;
}

Hit Pattern::find(QStringView line, int from) const
{
    // A start equal to the line's length is let through, as an expression such as $ can still
    // match nothing there.
    if (!isValid() || from > line.size())
        return {};
    if (m_options.regex) {
        for (int at = from; at <= line.size();) {
            // The whole line is passed with an offset, not cut at it, so that ^ and look-behind
            // still see what comes before.
            const QRegularExpressionMatch m = m_regex.match(line, at);
            if (!m.hasMatch())
                return {};
            const Hit hit{int(m.capturedStart()), int(m.capturedLength())};
            if (!m_options.wholeWord || isWholeWordAt(line, hit.column, hit.length))
                return hit;
            // A match refused as a whole word moves the search on by one character, not by the
            // match's length, so one that overlaps it is still tried.
            at = hit.column + 1;
        }
        return {};
    }
    const Qt::CaseSensitivity cs = m_options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int length = int(m_text.size());
    for (qsizetype at = line.indexOf(m_text, from, cs); at >= 0; at = line.indexOf(m_text, at + 1, cs))
        if (!m_options.wholeWord || isWholeWordAt(line, int(at), length))
            return {int(at), length};
    return {};
}

Hit Pattern::findLast(QStringView line, int end) const
{
    if (!isValid())
        return {};
    if (m_options.regex) {
        // The matches that start before the end, from the left; the last that also ends there.
        Hit last;
        // A match that runs past end is not kept, but the scan goes on, as a later start may fit.
        // With abc|b in "abc" and end 2, the match at 0 ends at 3 and is passed over; the next, at
        // 1, ends at 2 and is kept.
        for (int at = 0; at <= end;) {
            const Hit h = find(line, at);
            if (!h || h.column > end)
                break;
            if (h.column + h.length <= end)
                last = h;
            at = h.column + 1;
        }
        return last;
    }
    const int length = int(m_text.size());
    if (end - length < 0)
        return {};
    const Qt::CaseSensitivity cs = m_options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The search starts at the last column where the text still fits before end: for "ab" in
    // "abab" with end 3 that is column 1, and the match found is at 0. The test for at > 0 matters
    // because lastIndexOf() takes -1 as the end of the line and would begin again from there.
    for (qsizetype at = line.lastIndexOf(m_text, end - length, cs); at >= 0;
         at = at > 0 ? line.lastIndexOf(m_text, at - 1, cs) : -1)
        if (!m_options.wholeWord || isWholeWordAt(line, int(at), length))
            return {int(at), length};
    return {};
}

bool Pattern::matchesAt(QStringView line, int column, int length) const
{
    if (!isValid())
        return false;
    if (m_options.regex) {
        // Anchored at the column: the match found from there may start later.
        const QRegularExpressionMatch m =
            m_regex.match(line, column, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        return m.hasMatch() && m.capturedLength() == length
            && (!m_options.wholeWord || isWholeWordAt(line, column, length));
    }
    return length == m_text.size() && find(line, column).column == column;
}

QString Pattern::replacementFor(QStringView line, Hit hit, const QString& replacement) const
{
    if (!m_options.regex)
        return replacement;
    // A Hit carries no groups, so the expression is matched again at its column to get them. The
    // line must therefore be the whole line the hit was found in, not a part of it.
    const QRegularExpressionMatch m = m_regex.match(line, hit.column, QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchorAtOffsetMatchOption);
    QString out;
    out.reserve(replacement.size());
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        // A backslash that ends the replacement has nothing to escape and stays as it is.
        if (c != u'\\' || i + 1 == replacement.size()) {
            out += c;
            continue;
        }
        const QChar n = replacement.at(i + 1);
        // One digit is read, so \12 is group 1 followed by a 2. isDigit() also accepts digits of
        // other scripts, for which subtracting '0' would give no group number; the limit keeps to
        // ASCII.
        if (n.isDigit() && n.unicode() < 0x80) {
            out += m.captured(n.unicode() - u'0');
            ++i;
        } else if (n == u'\\') {
            // Both backslashes are used up here, so \\1 gives the text \1 and not a group.
            out += n;
            ++i;
        } else {
            // Before any other character the backslash is ordinary text, and the next round adds
            // the character itself.
            out += c;
        }
    }
    return out;
}

int countIn(QStringView line, const Pattern& pattern)
{
    int n = 0;
    // Matches do not overlap: "aa" is counted twice in "aaaa", not three times.
    pattern.forEachMatchIn(line, [&n](int, int) { ++n; });
    return n;
}

namespace {

Match matchAt(int line, Hit hit, bool wrapped)
{
    Match m;
    m.line = line;
    m.column = hit.column;
    m.length = hit.length;
    m.wrapped = wrapped;
    return m;
}

// The first match from a column; an empty match just there is the one the caret already
// stands at, and the search goes on past it.
Hit firstFrom(const Pattern& pattern, QStringView line, int from)
{
    Hit h = pattern.find(line, from);
    // With from at the end of the line, from + 1 lies past it and find() gives nothing, so the
    // caller moves on to another line.
    if (h && h.length == 0 && h.column == from)
        h = pattern.find(line, from + 1);
    return h;
}

// The mirror of firstFrom(): an empty match at end itself is passed over. At column 0 nothing lies
// further left, so the caller goes on to the line above.
Hit lastUpTo(const Pattern& pattern, QStringView line, int end)
{
    Hit h = pattern.findLast(line, end);
    if (h && h.length == 0 && h.column == end)
        h = end > 0 ? pattern.findLast(line, end - 1) : Hit{};
    return h;
}

} // namespace

Match findNext(const Lines& lines, const Pattern& pattern, Position from, bool wrap, const Progress& progress)
{
    Match m;
    const int n = lines.count();
    if (!pattern.isValid() || n == 0)
        return m;
    // Must follow the test for no lines, as a clamp to 0..-1 is undefined. The column is left
    // alone: one past the line's end finds nothing in this line.
    from.line = std::clamp(from.line, 0, n - 1);
    Ticker ticker(progress, n);
    const QString first = lines.line(from.line);
    if (const Hit h = firstFrom(pattern, first, from.column))
        return matchAt(from.line, h, false);
    for (int i = from.line + 1; i < n; ++i) {
        if (const Hit h = pattern.find(lines.line(i)))
            return matchAt(i, h, false);
        // Asked only after the line has been searched, so a match in the line that makes a report
        // due is still returned.
        if (!ticker.next())
            return m;
    }
    if (!wrap)
        return m;
    for (int i = 0; i < from.line; ++i) {
        if (const Hit h = pattern.find(lines.line(i)))
            return matchAt(i, h, true);
        if (!ticker.next())
            return m;
    }
    // Back in the line the search began in: a match that starts before the caret, even one
    // that runs across it.
    if (const Hit h = pattern.find(first); h && h.column < from.column)
        return matchAt(from.line, h, true);
    return m;
}

Match findPrevious(const Lines& lines, const Pattern& pattern, Position from, bool wrap, const Progress& progress)
{
    Match m;
    const int n = lines.count();
    if (!pattern.isValid() || n == 0)
        return m;
    from.line = std::clamp(from.line, 0, n - 1);
    Ticker ticker(progress, n);
    const QString first = lines.line(from.line);
    // The column is cut to the line's length here, because findLast() takes it as the place a
    // match must end by.
    if (const Hit h = lastUpTo(pattern, first, std::min(from.column, int(first.size()))))
        return matchAt(from.line, h, false);
    for (int i = from.line - 1; i >= 0; --i) {
        const QString line = lines.line(i);
        if (const Hit h = pattern.findLast(line, int(line.size())))
            return matchAt(i, h, false);
        if (!ticker.next())
            return m;
    }
    if (!wrap)
        return m;
    for (int i = n - 1; i > from.line; --i) {
        const QString line = lines.line(i);
        if (const Hit h = pattern.findLast(line, int(line.size())))
            return matchAt(i, h, true);
        if (!ticker.next())
            return m;
    }
    // Takes a match only if it ends after the caret; those before it were tried at the start. With
    // "foo" and the caret at column 1, the first try has no room for the text, and this one finds
    // 0 to 3 and returns it as wrapped.
    if (const Hit h = pattern.findLast(first, int(first.size())); h && h.column + h.length > from.column)
        return matchAt(from.line, h, true);
    return m;
}

QString replaceIn(QStringView line, const Pattern& pattern, const QString& replacement, int& matches)
{
    matches = 0;
    QString out;
    int done = 0;
    pattern.forEachMatchIn(line, [&](int at, int length) {
        if (matches++ == 0)
            out.reserve(line.size() + replacement.size());
        // done is where the last match ended in the old line, so the text between matches is
        // copied unchanged. Replacing "a" by "bb" in "xay" adds "x" and "bb", sets done to 2, and
        // the tail "y" makes "xbby". Groups are read from the old line, never from the text built
        // so far.
        out.append(line.mid(done, at - done)).append(pattern.replacementFor(line, {at, length}, replacement));
        done = at + length;
    });
    if (matches == 0)
        return line.toString();
    out.append(line.mid(done));
    return out;
}

} // namespace editor

// SPDX-License-Identifier: GPL-3.0-or-later
#include "labels.h"

#include <algorithm>

namespace language {

namespace {

inline bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}
// The interpreter's token delimiters.
inline bool isDelimiter(QChar c)
{
    return isBlank(c) || c == u',' || c == u';' || c == u'=';
}
inline bool isSpecial(QChar c)
{
    return c == u'&' || c == u'|' || c == u'<' || c == u'>' || c == u'(' || c == u')';
}
inline bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}
inline bool sameWord(QStringView a, QLatin1String upper)
{
    return a.compare(upper, Qt::CaseInsensitive) == 0;
}

// Where the interpreter ends the name of a label line: at a blank or one of + : & | < > ( ) ".
inline bool endsLabelName(QChar c)
{
    return isBlank(c) || isSpecial(c) || c == u'+' || c == u':' || c == u'"';
}

// Cut at the first of the characters interpreters may take for the end of a label.
QStringView shortName(QStringView name)
{
    for (qsizetype k = 1; k < name.size(); ++k) {
        const QChar c = name[k];
        if (c == u',' || c == u';' || c == u'=' || c == u':' || c == u'+')
            return name.left(k);
    }
    return name;
}

// A variable that the interpreter replaces before it reads the line's words: %name%, %name:a=b%,
// !name! (with delayed expansion). Returns the index after it, or `at` when there is none there.
// Parameters (%1, %~dp0, %*) and FOR variables (%%a) are not of this kind.
qsizetype variableEnd(QStringView s, qsizetype at)
{
    const QChar open = s[at];
    if (open != u'%' && open != u'!')
        return at;
    if (at + 1 >= s.size())
        return at;
    const QChar first = s[at + 1];
    if (open == u'%' && (first == u'%' || first == u'~' || first == u'*' || first.isDigit()))
        return at;
    const qsizetype close = s.indexOf(open, at + 1);
    return close > at + 1 ? close + 1 : at;
}

// One line's commands, read the way the interpreter splits them: separators (&, &&, |, ||),
// blocks in parentheses, IF conditions and FOR headers in front of a command, quotes and ^
// escapes that hide separators, REM and labels that end the line. Nothing else of a command
// matters here, so ECHO text or a SET value that says "goto" is passed over.
class LineScanner {
public:
    LineScanner(QStringView s, LineFacts& out) : m_s(s), m_out(out) {}

    void run()
    {
        bool atCommand = true;
        while (atCommand && !atEnd())
            atCommand = command();
    }

private:
    bool atEnd() const { return m_i >= m_s.size(); }
    QChar at(qsizetype k) const { return k < m_s.size() ? m_s[k] : QChar(); }
    QChar cur() const { return at(m_i); }
    void clamp() { m_i = std::min(m_i, m_s.size()); }

    void skipDelimiters()
    {
        while (!atEnd() && isDelimiter(cur()))
            ++m_i;
    }
    // As above but keeping '=', which IF compares with.
    void skipBlanks()
    {
        while (!atEnd() && (isBlank(cur()) || cur() == u',' || cur() == u';'))
            ++m_i;
    }

    // One argument: up to a delimiter or special character outside quotes.
    QStringView operand()
    {
        const qsizetype start = m_i;
        bool quoted = false;
        while (!atEnd()) {
            const QChar c = cur();
            if (quoted) {
                quoted = c != u'"';
                ++m_i;
            } else if (c == u'"') {
                quoted = true;
                ++m_i;
            } else if (c == u'^') {
                m_i += 2;
            } else if (c == u'%' && at(m_i + 1) == u'%') {
                m_i += 2;   // a FOR variable's %%: not the start of %name%
            } else if (const qsizetype v = variableEnd(m_s, m_i); v != m_i) {
                m_i = v;   // its value, not its text, is what the line holds: "!x:a=b!" is one word
            } else if (isDelimiter(c) || isSpecial(c)) {
                break;
            } else {
                ++m_i;
            }
        }
        clamp();
        return m_s.mid(start, m_i - start);
    }

    // A command word: its letters, when what follows cannot belong to a longer name.
    QStringView keyword()
    {
        qsizetype k = m_i;
        while (k < m_s.size() && isAsciiLetter(m_s[k]))
            ++k;
        return m_s.mid(m_i, k - m_i);
    }
    bool endsKeyword(qsizetype k, bool colonEnds) const
    {
        if (k >= m_s.size())
            return true;
        const QChar c = m_s[k];
        return isDelimiter(c) || isSpecial(c) || (colonEnds && c == u':');
    }

    // At a command's start: true when another command follows on this line (m_i at it).
    bool command()
    {
        for (;;) {
            skipDelimiters();
            if (atEnd())
                return false;
            const QChar c = cur();
            if (c == u'@') {
                ++m_i;
            } else if (c == u'(') {
                ++m_depth;
                ++m_i;
            } else if (c == u')') {
                ++m_i;
                if (m_depth > 0)
                    --m_depth;
                return afterBlock();
            } else if (const qsizetype v = variableEnd(m_s, m_i); v != m_i && v < m_s.size() && isBlank(m_s[v])) {
                m_i = v;   // a macro in front of the command ("%VERBOSE% goto x"): read what follows
            } else {
                break;
            }
        }
        if (cur() == u':')
            return false;   // a label or "::" comment inside a block: the rest is never run
        const qsizetype start = m_i;
        const QStringView word = keyword();
        const qsizetype after = start + word.size();
        if (sameWord(word, QLatin1String("REM")) && endsKeyword(after, true))
            return false;
        if (sameWord(word, QLatin1String("GOTO")) && endsKeyword(after, true)) {
            m_i = after;
            jump(Jump::Goto, start);
            return skipToSeparator();
        }
        if (sameWord(word, QLatin1String("CALL")) && endsKeyword(after, true)) {
            m_i = after;
            skipDelimiters();
            if (cur() == u':')
                jump(Jump::Call, start);
            return skipToSeparator();
        }
        if (sameWord(word, QLatin1String("IF")) && (endsKeyword(after, false) || at(after) == u'/')) {
            m_i = after;
            return ifCommand();
        }
        if (sameWord(word, QLatin1String("FOR")) && (endsKeyword(after, false) || at(after) == u'/')) {
            m_i = after;
            return forCommand();
        }
        return skipToSeparator();
    }

    // The target of a GOTO or CALL, m_i after the command word.
    void jump(Jump::Kind kind, qsizetype commandStart)
    {
        skipDelimiters();
        const qsizetype start = m_i;
        bool skipped = false;
        bool quoted = false;
        bool escaped = false;
        while (!atEnd()) {
            const QChar c = cur();
            if (quoted) {
                quoted = c != u'"';
            } else if (c == u'"') {
                quoted = skipped = true;
            } else if (c == u'^') {
                escaped = true;
                // A caret at the end of the line joins the next line to it: the target goes on
                // there, out of this line's sight.
                if (m_i + 1 >= m_s.size())
                    skipped = true;
                ++m_i;
            } else if (isBlank(c) || isSpecial(c)) {
                break;
            } else if (c == u'%' || c == u'!') {
                skipped = true;
            }
            ++m_i;
        }
        clamp();
        QString target = m_s.mid(start, m_i - start).toString();
        if (escaped) {
            // ^x stands for x
            QString plain;
            for (qsizetype k = 0; k < target.size(); ++k) {
                if (target[k] == u'^' && k + 1 < target.size())
                    ++k;
                plain.append(target[k]);
            }
            target = plain;
        }
        Jump j;
        j.kind = kind;
        j.column = int(target.isEmpty() ? commandStart : start);
        const bool colon = target.startsWith(u':');
        if (colon)
            target.remove(0, 1);
        if (kind == Jump::Call && target.startsWith(u':'))
            target.remove(0, 1);   // "call ::name" runs :name
        j.eof = colon && target.compare(QLatin1String("EOF"), Qt::CaseInsensitive) == 0;
        j.skipped = skipped;
        j.target = target;
        m_out.jumps.push_back(j);
    }

    // Past the rest of a command, to the start of the next one on this line.
    bool skipToSeparator()
    {
        bool quoted = false;
        while (!atEnd()) {
            const QChar c = cur();
            if (quoted) {
                quoted = c != u'"';
                ++m_i;
                continue;
            }
            switch (c.unicode()) {
            case u'"':
                quoted = true;
                ++m_i;
                break;
            case u'^':
                m_i += 2;
                break;
            case u'>':
            case u'<':
                ++m_i;
                if (cur() == u'>')
                    ++m_i;
                if (cur() == u'&')
                    ++m_i;   // 2>&1: a handle, not a separator
                break;
            case u'&':
            case u'|':
                ++m_i;
                if (cur() == c)
                    ++m_i;
                return true;
            case u')':
                ++m_i;
                if (m_depth > 0) {
                    --m_depth;
                    return afterBlock();
                }
                break;
            default:
                ++m_i;
            }
        }
        clamp();
        return false;
    }

    // After a block's ')': ELSE and a command, a separator, another ')', or more of the command.
    bool afterBlock()
    {
        skipDelimiters();
        if (atEnd())
            return false;
        const QChar c = cur();
        if (c == u'&' || c == u'|') {
            ++m_i;
            if (cur() == c)
                ++m_i;
            return true;
        }
        if (c == u')' || c == u'(')
            return true;
        const QStringView word = keyword();
        if (sameWord(word, QLatin1String("ELSE")) && endsKeyword(m_i + word.size(), false)) {
            m_i += word.size();
            return true;
        }
        return skipToSeparator();
    }

    // IF [/I] [NOT] condition command
    bool ifCommand()
    {
        skipBlanks();
        QStringView t = operand();
        if (sameWord(t, QLatin1String("/I"))) {
            skipBlanks();
            t = operand();
        }
        if (sameWord(t, QLatin1String("NOT"))) {
            skipBlanks();
            t = operand();
        }
        if (sameWord(t, QLatin1String("ERRORLEVEL")) || sameWord(t, QLatin1String("EXIST"))
            || sameWord(t, QLatin1String("DEFINED")) || sameWord(t, QLatin1String("CMDEXTVERSION"))) {
            skipDelimiters();   // "IF ERRORLEVEL = 1": DOS takes the '=' for a blank
            operand();
            return true;
        }
        // t is the left side of a comparison.
        skipBlanks();
        if (cur() == u'=' && at(m_i + 1) == u'=') {
            m_i += 2;
            while (cur() == u'=')
                ++m_i;
            skipBlanks();
            operand();
            return true;
        }
        const QStringView op = operand();
        static const char* const ops[] = {"EQU", "NEQ", "LSS", "LEQ", "GTR", "GEQ"};
        for (const char* o : ops) {
            if (sameWord(op, QLatin1String(o))) {
                skipBlanks();
                operand();
                return true;
            }
        }
        return skipToSeparator();
    }

    // FOR [options] %%v IN (set) DO command
    bool forCommand()
    {
        for (;;) {
            skipBlanks();
            if (atEnd())
                return false;
            const qsizetype before = m_i;
            const QStringView t = operand();
            if (sameWord(t, QLatin1String("IN")))
                break;
            if (m_i == before)
                ++m_i;   // a character no operand takes ('=', a special): pass it
        }
        skipBlanks();
        if (cur() != u'(')
            return skipToSeparator();
        bool quoted = false;
        for (++m_i; !atEnd(); ++m_i) {
            const QChar c = cur();
            if (quoted)
                quoted = c != u'"';
            else if (c == u'"')
                quoted = true;
            else if (c == u')')
                break;
        }
        if (atEnd())
            return false;
        ++m_i;
        skipBlanks();
        const QStringView word = keyword();
        if (!sameWord(word, QLatin1String("DO")) || !endsKeyword(m_i + word.size(), false))
            return skipToSeparator();
        m_i += word.size();
        return true;
    }

    QStringView m_s;
    LineFacts& m_out;
    qsizetype m_i = 0;
    int m_depth = 0;
};

// Only lines that may jump need the full reading: those holding "goto" or "call" in any case.
bool mayJump(QStringView line)
{
    const char16_t* p = line.utf16();
    const qsizetype n = line.size();
    for (qsizetype k = 0; k + 4 <= n; ++k) {
        const char16_t c = p[k] | 0x20;
        if (c == u'g') {
            if ((p[k + 1] | 0x20) == u'o' && (p[k + 2] | 0x20) == u't' && (p[k + 3] | 0x20) == u'o')
                return true;
        } else if (c == u'c') {
            if ((p[k + 1] | 0x20) == u'a' && (p[k + 2] | 0x20) == u'l' && (p[k + 3] | 0x20) == u'l')
                return true;
        }
    }
    return false;
}

} // namespace

QString labelKey(QStringView name)
{
    return name.toString().toUpper();
}

std::vector<std::size_t> rankLabels(const std::vector<Label>& labels, QStringView typed)
{
    std::vector<std::size_t> exact, prefix, inside;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const QString& name = labels[k].name;
        if (typed.isEmpty()) {
            inside.push_back(k);
            continue;
        }
        // One search a name: where it first holds the text tells the group.
        const qsizetype at = name.indexOf(typed, 0, Qt::CaseInsensitive);
        if (at == 0 && name.size() == typed.size())
            exact.push_back(k);
        else if (at == 0)
            prefix.push_back(k);
        else if (at > 0)
            inside.push_back(k);
    }
    exact.insert(exact.end(), prefix.begin(), prefix.end());
    exact.insert(exact.end(), inside.begin(), inside.end());
    return exact;
}

QList<QString> targetKeys(QStringView target)
{
    QList<QString> keys{labelKey(target)};
    const QStringView cut = shortName(target);
    if (cut.size() != target.size())
        keys.append(labelKey(cut));
    return keys;
}

LineFacts scanLine(QStringView line)
{
    LineFacts facts;
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i < line.size() && line[i] == u':') {
        ++i;
        if (i < line.size() && line[i] == u':')
            return facts;   // "::" comment
        qsizetype end = i;
        while (end < line.size() && !endsLabelName(line[end]))
            ++end;
        const QStringView name = line.mid(i, end - i);
        if (!name.isEmpty()) {
            // ":####", ":#----#", ":----": banners between routines, which no jump names.
            if (!std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); }))
                return facts;
            facts.label = name.toString();
            const QStringView cut = shortName(name);
            if (cut.size() != name.size())
                facts.looseNames.append(cut.toString());
        } else if (end < line.size() && isBlank(line[end])) {
            // ": name": some interpreters skip the blank after the colon.
            while (end < line.size() && isBlank(line[end]))
                ++end;
            qsizetype wordEnd = end;
            while (wordEnd < line.size() && !isBlank(line[wordEnd]))
                ++wordEnd;
            if (wordEnd > end)
                facts.looseNames.append(line.mid(end, wordEnd - end).toString());
        }
        return facts;
    }
    if (mayJump(line))
        LineScanner(line.mid(i), facts).run();
    for (Jump& j : facts.jumps)
        j.column += int(i);
    return facts;
}

void LabelIndex::setText(QStringView text, QStringView separator)
{
    m_entries.clear();
    int line = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = separator.isEmpty() ? -1 : text.indexOf(separator, start);
        const QStringView l = text.mid(start, (end < 0 ? text.size() : end) - start);
        LineFacts facts = scanLine(l);
        if (!facts.isEmpty())
            m_entries.push_back({line, std::make_unique<LineFacts>(std::move(facts))});
        ++line;
        if (end < 0)
            break;
        start = end + separator.size();
    }
    m_lineCount = line;
}

void LabelIndex::setLines(const QList<QString>& lines)
{
    m_entries.clear();
    m_lineCount = 0;
    replaceLines(0, 0, lines);
}

void LabelIndex::replaceLines(int first, int removed, const QList<QString>& added)
{
    first = std::clamp(first, 0, m_lineCount);
    removed = std::clamp(removed, 0, m_lineCount - first);
    const auto byLine = [](const Entry& e, int line) { return e.line < line; };
    auto from = std::lower_bound(m_entries.begin(), m_entries.end(), first, byLine);
    const auto to = std::lower_bound(from, m_entries.end(), first + removed, byLine);
    const int delta = int(added.size()) - removed;
    if (delta != 0)
        for (auto it = to; it != m_entries.end(); ++it)
            it->line += delta;
    std::vector<Entry> fresh;
    for (int k = 0; k < added.size(); ++k) {
        LineFacts facts = scanLine(added[k]);
        if (!facts.isEmpty())
            fresh.push_back({first + k, std::make_unique<LineFacts>(std::move(facts))});
    }
    // Retyping a line keeps the number of entries: replace them where they stand.
    const std::size_t old = std::size_t(to - from);
    const std::size_t common = std::min(old, fresh.size());
    from = std::move(fresh.begin(), fresh.begin() + std::ptrdiff_t(common), from);
    if (old > common)
        m_entries.erase(from, from + std::ptrdiff_t(old - common));
    else if (fresh.size() > common)
        m_entries.insert(from, std::make_move_iterator(fresh.begin() + std::ptrdiff_t(common)),
                         std::make_move_iterator(fresh.end()));
    m_lineCount += delta;
}

std::vector<Label> LabelIndex::labels() const
{
    std::vector<Label> out;
    for (const Entry& e : m_entries)
        if (!e.facts->label.isEmpty())
            out.push_back({e.facts->label, e.line});
    return out;
}

std::vector<Jump> LabelIndex::jumps() const
{
    std::vector<Jump> out;
    for (const Entry& e : m_entries)
        for (Jump j : e.facts->jumps) {
            j.line = e.line;
            out.push_back(std::move(j));
        }
    return out;
}

QSet<QString> LabelIndex::labelKeys() const
{
    QSet<QString> keys;
    for (const Entry& e : m_entries) {
        if (!e.facts->label.isEmpty())
            keys.insert(labelKey(e.facts->label));
        for (const QString& n : e.facts->looseNames)
            keys.insert(labelKey(n));
    }
    return keys;
}

} // namespace language

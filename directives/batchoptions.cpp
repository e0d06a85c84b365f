// SPDX-License-Identifier: GPL-3.0-or-later
#include "batchoptions.h"

#include "textcase.h"

#include <algorithm>
#include <array>

namespace directives {

namespace {

// Whether a character other than ASCII upper-cases to the ASCII character c (as the dotless i
// does to I); found once from the character tables.
bool hasNonAsciiLowerForm(char16_t c)
{
    static const std::array<bool, 128> table = [] {
        std::array<bool, 128> t{};
        for (char32_t u = 128; u < 0x10000; ++u) {
            if (QChar::isSurrogate(u))
                continue;
            const char32_t up = QChar::toUpper(u);
            if (up < 128)
                t[up] = true;
        }
        return t;
    }();
    return c < 128 && table[c];
}

} // namespace

QString ReadBatchOption(const QString& text, const QString& tag, bool& found)
{
    const QString upperTag = upperSameLength(tag);
    if (upperTag.isEmpty()) {
        found = true;   // the empty tag stands at the start of every text
        qsizetype end = 0;
        while (end < text.size() && text[end].unicode() >= 32)
            ++end;
        return text.left(end);
    }
    // Search the text itself rather than an upper-cased copy of it: no copy of a large text per
    // read, and the case mapping keeps lengths, so the value is cut from the same positions.
    const QStringView t(text);
    const qsizetype last = t.size() - upperTag.size();
    const auto valueAt = [&](qsizetype i) {
        const qsizetype start = i + upperTag.size();
        qsizetype end = start;
        while (end < t.size() && t[end].unicode() >= 32)
            ++end;
        found = true;
        return text.mid(start, end - start);
    };
    const char16_t first = upperTag[0].unicode();
    if (first < 128 && !hasNonAsciiLowerForm(first)) {
        // The tag can only begin at its first letter in one of its two ASCII forms: let the
        // library's fast single-character search find the candidates.
        const char16_t lower = first >= u'A' && first <= u'Z' ? char16_t(first + 32) : first;
        qsizetype nextUpper = t.indexOf(QChar(first), 0);
        qsizetype nextLower = lower == first ? -1 : t.indexOf(QChar(lower), 0);
        for (;;) {
            const qsizetype i = nextUpper < 0 ? nextLower
                                : nextLower < 0 ? nextUpper
                                                : std::min(nextUpper, nextLower);
            if (i < 0 || i > last)
                return QString();
            if (upperMatchesAt(t, i, upperTag))
                return valueAt(i);
            if (i == nextUpper)
                nextUpper = t.indexOf(QChar(first), i + 1);
            else
                nextLower = t.indexOf(QChar(lower), i + 1);
        }
    }
    for (qsizetype i = 0; i <= last; ++i)
        if (upperMatchesAt(t, i, upperTag))
            return valueAt(i);
    return QString();
}

QStringList ReadBatchOptions(const std::function<bool(QString&)>& nextPiece, const QStringList& tags, bool& found)
{
    QStringList values(tags.size());
    std::vector<bool> seen(std::size_t(tags.size()), false);
    qsizetype missing = tags.size();
    QString piece;
    while (missing > 0 && nextPiece(piece)) {
        for (qsizetype k = 0; k < tags.size(); ++k) {
            if (seen[std::size_t(k)])
                continue;
            bool here = false;
            const QString value = ReadBatchOption(piece, tags[k], here);
            if (here) {
                values[k] = value;
                seen[std::size_t(k)] = true;
                found = true;
                --missing;
            }
        }
    }
    return values;
}

bool isOn(const QString& value)
{
    return upperSameLength(value) == QLatin1String("YES");
}


namespace {

// The directive lines as the writer matches and writes them, in the order of DirectiveLines.
enum Directive { Title, Usage, Pause, Uppercase };
const std::array<QString, 4> Starts = {QStringLiteral("Rem Title "), QStringLiteral("Rem Usage "),
                                       QStringLiteral("Rem Pause "), QStringLiteral("Rem Uppercase ")};
const std::array<QString, 4>& upperStarts()
{
    static const std::array<QString, 4> upper = {upperSameLength(Starts[0]), upperSameLength(Starts[1]),
                                                 upperSameLength(Starts[2]), upperSameLength(Starts[3])};
    return upper;
}

QString yesNo(bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); }

// The list of lines as the writer changes it, one operation at a time, with positions numbered
// from 1 as the writer counts them: runs of the text's own lines, and lines written. It stays a
// handful of entries whatever the size of the text.
class LineModel {
public:
    explicit LineModel(const DirectiveLines& lines) : m_lines(lines)
    {
        if (lines.count() > 0)
            m_items.push_back(Item{0, lines.count(), QString(), false});
    }

    qsizetype size() const
    {
        qsizetype n = 0;
        for (const Item& item : m_items)
            n += item.size();
        return n;
    }

    // The position of the first line that begins with the directive; 0 if none. Of the text's
    // own lines only the first one found can be first, and it is still there: only the
    // operation of its own directive touches it.
    qsizetype find(Directive d) const
    {
        const qsizetype original = m_lines.found()[d].line;
        qsizetype pos = 1;
        for (const Item& item : m_items) {
            if (item.written ? upperMatchesAt(item.line, 0, upperStarts()[d])
                             : original >= item.from && original < item.to)
                return item.written ? pos : pos + original - item.from;
            pos += item.size();
        }
        return 0;
    }

    // The line at a position, as it stands now.
    QString line(qsizetype pos)
    {
        const Item& item = m_items[split(pos)];
        if (item.written)
            return item.line;
        for (const DirectiveLines::Found& f : m_lines.found())
            if (f.line == item.from)
                return f.text;
        return QString();   // not a directive line: never asked for
    }

    void set(qsizetype pos, const QString& text)
    {
        const std::size_t k = split(pos);
        m_items[k] = Item{0, 0, text, true};
    }

    void remove(qsizetype pos)
    {
        const std::size_t k = split(pos);
        m_items.erase(m_items.begin() + qsizetype(k));
    }

    // A line added after the first, as the writer adds: the first line added to an empty list
    // is cut at its line breaks like a whole text.
    void add(const QString& text)
    {
        if (m_items.empty()) {
            for (const QString& piece : text.split(QStringLiteral("\r\n")))
                m_items.push_back(Item{0, 0, piece, true});
            return;
        }
        const std::size_t second = split(2);   // may split a run: before the iterator is taken
        m_items.insert(m_items.begin() + qsizetype(second), Item{0, 0, text, true});
    }

    // The changes from the text's lines to these.
    std::vector<editor::LineChange> changes() const
    {
        std::vector<editor::LineChange> out;
        editor::LineChange change;
        bool pending = false;
        qsizetype next = 0;   // the first of the text's lines not yet passed
        for (const Item& item : m_items) {
            if (item.written) {
                change.lines << item.line;
                pending = true;
                continue;
            }
            if (pending || item.from > next) {
                change.from = next;
                change.to = item.from;
                out.push_back(std::move(change));
                change = {};
                pending = false;
            }
            next = item.to;
        }
        if (pending || next < m_lines.count()) {
            change.from = next;
            change.to = m_lines.count();
            out.push_back(std::move(change));
        }
        return out;
    }

private:
    struct Item {
        qsizetype from, to;   // the text's own lines [from, to)
        QString line;         // or a line written
        bool written;
        qsizetype size() const { return written ? 1 : to - from; }
    };

    // Makes the line at pos an entry of its own and gives its index (past the end: the end).
    std::size_t split(qsizetype pos)
    {
        qsizetype at = 1;
        for (std::size_t k = 0; k < m_items.size(); ++k) {
            Item& item = m_items[k];
            if (pos >= at + item.size()) {
                at += item.size();
                continue;
            }
            if (item.written)
                return k;
            const qsizetype line = item.from + (pos - at);
            std::size_t index = k;
            if (line > item.from) {
                m_items.insert(m_items.begin() + qsizetype(k), Item{item.from, line, QString(), false});
                ++index;
            }
            Item& rest = m_items[index];
            rest.from = line;
            if (rest.to > line + 1) {
                m_items.insert(m_items.begin() + qsizetype(index) + 1, Item{line + 1, rest.to, QString(), false});
                m_items[index].to = line + 1;
            }
            return index;
        }
        return m_items.size();
    }

    const DirectiveLines& m_lines;
    std::vector<Item> m_items;
};

// A flag line is replaced when present and added only when the flag is set.
void writeFlag(LineModel& lines, Directive d, bool on)
{
    const QString line = QStringLiteral("REM ") + Starts[d].mid(4) + yesNo(on);
    if (const qsizetype k = lines.find(d)) {
        if (lines.line(k) != line)
            lines.set(k, line);
    } else if (on) {
        lines.add(line);
    }
}

// A text line is replaced while the value is not empty, and removed when it is.
void writeText(LineModel& lines, Directive d, const QString& value)
{
    const QString line = QStringLiteral("REM ") + Starts[d].mid(4) + value;
    if (const qsizetype k = lines.find(d)) {
        if (value.isEmpty())
            lines.remove(k);
        else if (lines.line(k) != line)
            lines.set(k, line);
    } else if (!value.isEmpty()) {
        lines.add(line);
    }
}

} // namespace

void DirectiveLines::read(QStringView lines)
{
    if (lines.isEmpty())
        return;
    m_any = true;
    const std::array<QString, 4>& upper = upperStarts();
    qsizetype start = 0;
    for (;;) {
        // Lines that begin with none of the directives differ from them in the first letter.
        const char16_t c = start < lines.size() ? lines[start].unicode() : 0;
        if (m_missing > 0 && (c == u'R' || c == u'r' || c >= 128)) {
            for (std::size_t d = 0; d < m_found.size(); ++d) {
                if (m_found[d].line >= 0 || !upperMatchesAt(lines, start, upper[d]))
                    continue;
                const qsizetype end = editor::nextBreak(lines, start);
                m_found[d] = Found{m_breaks, lines.mid(start, (end < 0 ? lines.size() : end) - start).toString()};
                --m_missing;
                break;
            }
        }
        const qsizetype next = editor::nextBreak(lines, start);
        if (next < 0)
            return;
        ++m_breaks;
        start = next + 2;
    }
}

std::vector<editor::LineChange> batchOptionChanges(const DirectiveLines& lines, const QString& title,
                                                       const QString& usage, bool pause, bool uppercase)
{
    // Each new line goes second, so the lines one call adds end up in the order title, usage,
    // pause, uppercase below the first line.
    LineModel model(lines);
    writeFlag(model, Uppercase, uppercase);
    writeFlag(model, Pause, pause);
    writeText(model, Usage, usage);
    writeText(model, Title, title);
    return model.changes();
}

QString WriteBatchOptions(const QString& text, const QString& title, const QString& usage, bool pause, bool uppercase)
{
    DirectiveLines lines;
    lines.read(text);
    return editor::changeLines(text, batchOptionChanges(lines, title, usage, pause, uppercase));
}

} // namespace directives

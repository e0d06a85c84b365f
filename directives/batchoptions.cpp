#include "batchoptions.h"

#include "stringlist.h"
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

bool isOn(const QString& value)
{
    return upperSameLength(value) == QLatin1String("YES");
}


namespace {

// The directive lines as the writer matches and writes them.
const QString TitleStart = QStringLiteral("Rem Title ");
const QString UsageStart = QStringLiteral("Rem Usage ");
const QString PauseStart = QStringLiteral("Rem Pause ");
const QString UppercaseStart = QStringLiteral("Rem Uppercase ");

QString yesNo(bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); }

// A flag line is replaced when present and added only when the flag is set.
void writeFlag(StringList& lines, const QString& start, bool on)
{
    const QString line = QStringLiteral("REM ") + start.mid(4) + yesNo(on);
    if (const qsizetype k = lines.FindLeft(start))
        lines.setItem(k, line);
    else if (on)
        lines.Add(line, 1);
}

// A text line is replaced while the value is not empty, and removed when it is.
void writeText(StringList& lines, const QString& start, const QString& value)
{
    const QString line = QStringLiteral("REM ") + start.mid(4) + value;
    if (const qsizetype k = lines.FindLeft(start)) {
        if (value.isEmpty())
            lines.Remove(k);
        else
            lines.setItem(k, line);
    } else if (!value.isEmpty()) {
        lines.Add(line, 1);
    }
}

} // namespace

// Each new line goes second, so the lines one call adds end up in the order title, usage,
// pause, uppercase below the first line.
QString WriteBatchOptions(const QString& text, const QString& title, const QString& usage, bool pause, bool uppercase)
{
    StringList lines;
    lines.setDelimiter(QStringLiteral("\r\n"));
    lines.setValue(text);
    writeFlag(lines, UppercaseStart, uppercase);
    writeFlag(lines, PauseStart, pause);
    writeText(lines, UsageStart, usage);
    writeText(lines, TitleStart, title);
    return lines.Value();
}

} // namespace directives

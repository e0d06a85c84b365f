#include "batchoptions.h"

#include "stringlist.h"
#include "textcase.h"

namespace directives {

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
    // Walk the text itself rather than an upper-cased copy of it: no copy of a large text per
    // read, and the case mapping keeps lengths, so the value is cut from the same positions.
    const QStringView t(text);
    const char16_t* const p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t first = upperTag[0].unicode();
    const char16_t firstLower = first >= u'A' && first <= u'Z' ? char16_t(first + 32) : first;
    const qsizetype last = t.size() - upperTag.size();
    for (qsizetype i = 0; i <= last; ++i) {
        const char16_t c = p[i];
        if (c < 128) {
            if (c != first && c != firstLower)
                continue;
        } else {
            qsizetype len;
            const char32_t up = upperAt(t, i, len);
            if (len == 1 && up != first)
                continue;
        }
        if (!upperMatchesAt(t, i, upperTag))
            continue;
        const qsizetype start = i + upperTag.size();
        qsizetype end = start;
        while (end < t.size() && p[end] >= 32)
            ++end;
        found = true;
        return text.mid(start, end - start);
    }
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

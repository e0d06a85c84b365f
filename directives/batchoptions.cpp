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
    const char16_t first = upperTag[0].unicode();
    const qsizetype last = t.size() - upperTag.size();
    for (qsizetype i = 0; i <= last; ++i) {
        qsizetype len;
        if (upperAt(t, i, len) != first && len == 1)
            continue;
        if (!upperMatchesAt(t, i, upperTag))
            continue;
        const qsizetype start = i + upperTag.size();
        qsizetype end = start;
        while (end < t.size() && t[end].unicode() >= 32)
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

} // namespace directives

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Letter case for the directives, on the toolkit's texts: the fold of platform/text/letters.h in
// the variant that keeps the length of a text, so that a position found in the upper-cased form
// is the same position in the text itself.

#include "platform/text/letters.h"

#include <QChar>
#include <QString>
#include <QStringView>

namespace directives {

// The upper-case form of the character (or surrogate pair) at i; len gets its length in
// UTF-16 units, 1 or 2.
inline char32_t upperAt(QStringView s, qsizetype i, qsizetype& len)
{
    const char16_t c = s[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
        len = 2;
        return platform::text::upperSameLength(QChar::surrogateToUcs4(c, s[i + 1].unicode()));
    }
    len = 1;
    return platform::text::upperSameLength(c);
}

// The upper-case form of s, of the same length.
inline QString upperSameLength(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        qsizetype len;
        const char32_t up = upperAt(s, i, len);
        if (len == 1)
            out.append(QChar(char16_t(up)));
        else
            out.append(QChar::fromUcs4(up));
        i += len;
    }
    return out;
}

// Whether s, upper-cased, begins with upperPrefix (already upper-cased by upperSameLength)
// at position at.
inline bool upperMatchesAt(QStringView s, qsizetype at, QStringView upperPrefix)
{
    if (s.size() - at < upperPrefix.size())
        return false;
    // Only the units inside the compared span count, as if s were cut there.
    const QStringView span = s.mid(at, upperPrefix.size());
    qsizetype j = 0;
    while (j < upperPrefix.size()) {
        qsizetype len;
        const char32_t up = upperAt(span, j, len);
        if (len == 1) {
            if (upperPrefix[j].unicode() != up)
                return false;
        } else if (QChar::highSurrogate(up) != upperPrefix[j].unicode()
                   || QChar::lowSurrogate(up) != upperPrefix[j + 1].unicode()) {
            return false;
        }
        j += len;
    }
    return true;
}

} // namespace directives

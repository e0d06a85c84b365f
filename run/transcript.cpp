// SPDX-License-Identifier: GPL-3.0-or-later
#include "transcript.h"

namespace run {

QString plainTranscript(const QString& shown)
{
    QString out;
    out.reserve(shown.size());
    const qsizetype n = shown.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = shown[i];
        if (c == u'\r') {
            if (i + 1 < n && shown[i + 1] == u'\n')
                continue;
            out += u'\n';
            continue;
        }
        if (c != u'\x1b') {
            out += c;
            continue;
        }
        if (i + 1 >= n)
            break;
        const QChar kind = shown[++i];
        if (kind == u'[') {
            // Parameters and intermediates up to the final byte.
            while (i + 1 < n && !(shown[i + 1] >= u'@' && shown[i + 1] <= u'~'))
                ++i;
            ++i;
        } else if (kind == u']') {
            // Up to BEL or ESC backslash.
            while (i + 1 < n && shown[i + 1] != u'\a' && !(shown[i + 1] == u'\x1b' && i + 2 < n && shown[i + 2] == u'\\'))
                ++i;
            i += i + 1 < n && shown[i + 1] == u'\a' ? 1 : 2;
        } else if (kind == u'(' || kind == u')') {
            ++i;   // a character set: one more character
        }
    }
    return out;
}

int keepLastLines(QString& text, int maxLines)
{
    if (maxLines <= 0 || text.isEmpty())
        return 0;
    // A final line feed ends the last line; it opens none.
    qsizetype at = text.size() - (text.endsWith(u'\n') ? 1 : 0);
    int lines = 0;
    while (at > 0) {
        const qsizetype nl = text.lastIndexOf(u'\n', at - 1);
        if (nl < 0)
            return 0;
        if (++lines == maxLines) {
            int dropped = 0;
            for (qsizetype i = 0; i <= nl; ++i)
                dropped += text[i] == u'\n';
            text.remove(0, nl + 1);
            return dropped;
        }
        at = nl;
    }
    return 0;
}

} // namespace run

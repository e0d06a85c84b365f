// SPDX-License-Identifier: GPL-3.0-or-later
#include "transcript.h"

#include <QStringView>

namespace run {

QString plainTranscript(const QString& shown)
{
    // Written straight into a buffer of the input's size: the result is never longer.
    QString out(shown.size(), Qt::Uninitialized);
    QChar* const start = out.data();
    QChar* w = start;
    const QChar* const in = shown.constData();
    const qsizetype n = shown.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = in[i];
        if (c == u'\r') {
            if (i + 1 < n && in[i + 1] == u'\n')
                continue;
            *w++ = u'\n';
            continue;
        }
        if (c != u'\x1b') {
            *w++ = c;
            continue;
        }
        if (i + 1 >= n)
            break;
        const QChar kind = in[++i];
        if (kind == u'[') {
            // Parameters and intermediates up to the final byte.
            while (i + 1 < n && !(in[i + 1] >= u'@' && in[i + 1] <= u'~'))
                ++i;
            ++i;
        } else if (kind == u']') {
            // Up to BEL or ESC backslash.
            while (i + 1 < n && in[i + 1] != u'\a' && !(in[i + 1] == u'\x1b' && i + 2 < n && in[i + 2] == u'\\'))
                ++i;
            i += i + 1 < n && in[i + 1] == u'\a' ? 1 : 2;
        } else if (kind == u'(' || kind == u')') {
            ++i;   // a character set: one more character
        }
    }
    out.truncate(w - start);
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
            const int dropped = int(QStringView(text).left(nl + 1).count(u'\n'));
            text.remove(0, nl + 1);
            return dropped;
        }
        at = nl;
    }
    return 0;
}

std::size_t startOfLastLines(std::string_view bytes, int maxLines)
{
    if (maxLines <= 0 || bytes.empty())
        return 0;
    std::size_t at = bytes.size() - (bytes.back() == '\n' ? 1 : 0);
    for (int lines = 0; at > 0;) {
        const std::size_t nl = bytes.rfind('\n', at - 1);
        if (nl == std::string_view::npos)
            return 0;
        if (++lines == maxLines)
            return nl + 1;
        at = nl;
    }
    return 0;
}

} // namespace run

// SPDX-License-Identifier: GPL-3.0-or-later
#include "recode.h"

#include "editor/standins.h"

namespace editor {

namespace {

QString stays(const platform::CodePage& from) { return QStringLiteral("The code page stays %1.").arg(from.name()); }

// The code is padded to four hex digits: é is shown with U+00e9.
QString character(QChar c)
{
    return QStringLiteral("the character \"%1\" (U+%2)").arg(c).arg(c.unicode(), 4, 16, QLatin1Char('0'));
}

} // namespace

// Tries the change in memory and reports the first obstacle: a typed kept-byte character, then one
// the new page cannot encode, then one that does not survive encoding and decoding.
std::optional<QString> whyNotKept(const QTextDocument* document, const QString& text, const platform::CodePage& from,
                                  const platform::CodePage& to)
{
    // A typed character of the kept-byte range is no byte of the file: no page stores it.
    if (const std::optional<QChar> literal = editor::firstLiteralKeptByte(document))
        return QStringLiteral("The text holds %1, which no code page can store. %2").arg(character(*literal), stays(from));
    QByteArray bytes;
    QChar bad;
    qsizetype at = -1;
    if (!to.encode(text, bytes, &bad)) {
        at = text.indexOf(bad);
    } else {
        // Each character must come back as itself, not as another the bytes also stand for.
        const QString back = to.decode(bytes);
        for (qsizetype k = 0; k < text.size() && at < 0; ++k)
            if (k >= back.size() || back[k] != text[k])
                at = k;
        // The lengths are compared too, since extra characters after a matching start would
        // otherwise go unnoticed.
        if (at < 0 && back.size() == text.size())
            return std::nullopt;
        // When the decoded text is merely longer, at is still -1 and becomes 0, so the first
        // character is named; an empty text yields a null character instead of a read out of
        // range.
        at = std::max<qsizetype>(0, std::min(at, text.size() - 1));
        bad = text.isEmpty() ? QChar() : text[at];
    }
    const char16_t c = bad.unicode();
    // A kept byte's value is its distance from KeptByteFirst: a distance of 10 is shown as 0x0A.
    if (c >= platform::text::KeptByteFirst && c <= platform::text::KeptByteLast)
        return QStringLiteral("The text holds the byte %1, which stands for no character in the code page %2, so it "
                              "cannot be kept in the code page %3. %4")
            .arg(QStringLiteral("0x") + QString::number(int(c - platform::text::KeptByteFirst), 16).toUpper().rightJustified(2, u'0'),
                 from.name(), to.name(), stays(from));
    return QStringLiteral("The text holds %1, which the code page %2 cannot store. %3")
        .arg(character(bad), to.name(), stays(from));
}

} // namespace editor

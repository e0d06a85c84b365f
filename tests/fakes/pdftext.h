// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads back what the toolkit's PDF writer wrote: the document's title, and per page the runs of
// text it drew (each with its place and fill colour), decoded through the fonts' ToUnicode maps.
// Only as much of PDF as that writer uses.

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace pdftext {

// Parses PDF bytes into pages of positioned, coloured text that tests can compare as plain rows.
// The read function indexes the numbered objects, takes the title, then follows the page tree to
// each page's resources and content stream. Font maps are built before the content is scanned,
// since the glyph codes there mean nothing without them. Each text block of the content becomes at
// most one run, and rows later sorts the runs and joins them into lines.
struct Run {
    double x = 0, y = 0;
    QColor color;
    QString text;
};

struct Page {
    QList<Run> runs;
    // The runs joined into rows, top to bottom, each row left to right.
    QStringList rows() const
    {
        QList<Run> sorted = runs;
        // The comparison is exact, with no tolerance, so that the ordering stays consistent for
        // the sort. Runs at the same place keep the order in which they were drawn.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Run& a, const Run& b) {
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        });
        QStringList out;
        double y = -1e9;
        for (const Run& r : sorted) {
            // Each run is compared with the one before it, not with the start of the row: heights
            // 100, 100.3 and 101 give two rows, as 0.3 is within the limit and 0.7 is not. Texts
            // are joined without a space.
            if (out.isEmpty() || std::abs(r.y - y) > 0.5)
                out.append(QString());
            out.last() += r.text;
            y = r.y;
        }
        return out;
    }
    QString all() const { return rows().join(QLatin1Char('\n')); }
};

struct Document {
    // Stays false when the data lacks the PDF header or no page tree is found; a title may already
    // be set in the second case.
    bool ok = false;
    QString title;
    QList<Page> pages;
};

namespace detail {

inline QByteArray inflate(const QByteArray& data)
{
    QByteArray framed(4, '\0');
    // qUncompress expects a four-byte big-endian length before the zlib data, which a PDF stream
    // does not have, so an estimate is put in front. For 1000 bytes it is 64000 + 4096 = 68096,
    // written as 00 01 0A 00.
    const quint32 guess = quint32(data.size()) * 64 + 4096;
    framed[0] = char(guess >> 24);
    framed[1] = char(guess >> 16);
    framed[2] = char(guess >> 8);
    framed[3] = char(guess);
    framed += data;
    return qUncompress(framed);
}

// The objects of the file by number: their dictionary text, and their stream (inflated).
struct Object {
    QByteArray dict;
    QByteArray stream;
};

inline QHash<int, Object> objects(const QByteArray& pdf)
{
    QHash<int, Object> out;
    static const QRegularExpression start(QStringLiteral("(?:^|\\n)(\\d+) 0 obj\\n"));
    qsizetype pos = 0;
    // Latin-1 turns each byte into exactly one character, so offsets matched in this string are
    // also valid in pdf.
    const QString latin = QString::fromLatin1(pdf);
    for (QRegularExpressionMatch m = start.match(latin, pos); m.hasMatch(); m = start.match(latin, pos)) {
        const qsizetype body = m.capturedEnd();
        const qsizetype end = pdf.indexOf("endobj", body);
        if (end < 0)
            break;
        Object o;
        const QByteArray text = pdf.mid(body, end - body);
        const qsizetype s = text.indexOf("stream\n");
        if (s >= 0) {
            o.dict = text.left(s);
            qsizetype e = text.lastIndexOf("endstream");
            // The 7 is the length of "stream" and its newline. The line break before "endstream"
            // is not part of the data and is cut off next.
            QByteArray raw = text.mid(s + 7, e - s - 7);
            if (raw.endsWith('\n'))
                raw.chop(1);
            o.stream = o.dict.contains("/FlateDecode") ? inflate(raw) : raw;
        } else {
            o.dict = text;
        }
        out.insert(m.captured(1).toInt(), o);
        // The search resumes after the object's body, so bytes inside a stream that look like an
        // object header are not taken for one.
        pos = end;
    }
    return out;
}

// Finds an indirect reference by its key: "/Resources 5 0 R" gives 5. The result is -1 when the
// key is absent or its value is written in place.
inline int reference(const QByteArray& dict, const char* key)
{
    const QRegularExpression re(QStringLiteral("%1 (\\d+) 0 R").arg(QRegularExpression::escape(QLatin1String(key))));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(dict));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

inline QMap<int, QString> toUnicode(const QByteArray& cmap)
{
    QMap<int, QString> map;
    const QString text = QString::fromLatin1(cmap);
    auto hexChar = [](const QString& h) { return QString(QChar(char16_t(h.toInt(nullptr, 16)))); };
    // Three items parted by single spaces are required, which tells a range from the two-item
    // pairs of a bfchar section that are written one to a line.
    static const QRegularExpression range(QStringLiteral("<([0-9A-Fa-f]+)> <([0-9A-Fa-f]+)> (\\[[^\\]]*\\]|<[0-9A-Fa-f]+>)"));
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
    for (auto it = range.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int from = m.captured(1).toInt(nullptr, 16), to = m.captured(2).toInt(nullptr, 16);
        const QString target = m.captured(3);
        if (target.startsWith(QLatin1Char('['))) {
            int code = from;
            // An array names one target per code; the loop ends at whichever runs out first, the
            // array or the range.
            for (auto h = hex.globalMatch(target); h.hasNext() && code <= to; ++code)
                map.insert(code, hexChar(h.next().captured(1)));
        } else {
            // A single target counts upwards with the code: <0003> <0005> <0041> maps 3, 4 and 5
            // to A, B and C.
            const int first = target.mid(1, target.size() - 2).toInt(nullptr, 16);
            for (int code = from; code <= to; ++code)
                map.insert(code, QString(QChar(char16_t(first + code - from))));
        }
    }
    // Pairs are looked for only inside bfchar sections, because the looser pattern would also
    // match the first two items of a range.
    static const QRegularExpression chars(QStringLiteral("beginbfchar(.*?)endbfchar"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression pair(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    for (auto it = chars.globalMatch(text); it.hasNext();)
        for (auto p = pair.globalMatch(it.next().captured(1)); p.hasNext();) {
            const QRegularExpressionMatch m = p.next();
            map.insert(m.captured(1).toInt(nullptr, 16), hexChar(m.captured(2)));
        }
    return map;
}

inline QString literalString(const QByteArray& dict, const char* key)
{
    const qsizetype at = dict.indexOf(key);
    if (at < 0)
        return QString();
    qsizetype i = dict.indexOf('(', at);
    QByteArray bytes;
    for (++i; i < dict.size() && dict[i] != ')'; ++i) {
        // The backslash is dropped and the next byte kept as it is, so an escaped parenthesis does
        // not end the string.
        if (dict[i] == '\\' && i + 1 < dict.size())
            ++i;
        bytes += dict[i];
    }
    // These two bytes mark big-endian UTF-16, so the rest is read in pairs: 00 41 becomes "A".
    // Without the mark each byte is one Latin-1 character.
    if (bytes.startsWith("\xfe\xff")) {
        QString s;
        for (qsizetype k = 2; k + 1 < bytes.size(); k += 2)
            s += QChar(char16_t((uchar(bytes[k]) << 8) | uchar(bytes[k + 1])));
        return s;
    }
    return QString::fromLatin1(bytes);
}

} // namespace detail

inline Document read(const QByteArray& pdf)
{
    using namespace detail;
    Document doc;
    if (!pdf.startsWith("%PDF-"))
        return doc;
    const QHash<int, Object> objs = objects(pdf);
    for (const Object& o : objs)
        if (o.dict.contains("/Title")) {
            doc.title = literalString(o.dict, "/Title");
            break;
        }
    // The pages in the order of the page tree's kids.
    int root = -1;
    for (auto it = objs.begin(); it != objs.end(); ++it)
        if (it->dict.contains("/Type /Pages"))
            root = it.key();
    if (root < 0)
        return doc;
    static const QRegularExpression kid(QStringLiteral("(\\d+) 0 R"));
    // The text is cut at the first closing bracket below, so later references in the dictionary
    // are not taken for pages. Each kid is treated as a page itself, which presumes a tree of one
    // level.
    const QByteArray kidsText = objs[root].dict.mid(objs[root].dict.indexOf("/Kids"));
    // The branches below tell the operators apart by group: 1 is the font name, 2 and 3 the move,
    // 4 the glyph codes, 5 to 7 the fill colour. BT and ET fill no group and are compared as whole
    // words.
    static const QRegularExpression token(
        QStringLiteral("(/\\w+) [\\d.]+ Tf|(-?[\\d.]+) (-?[\\d.]+) Td|<([0-9A-Fa-f]*)> Tj|([\\d.]+) ([\\d.]+) ([\\d.]+) scn|BT|ET"));
    for (auto k = kid.globalMatch(QString::fromLatin1(kidsText.left(kidsText.indexOf(']')))); k.hasNext();) {
        // Since objs is const, looking up an unknown number, even the -1 of reference, yields an
        // empty object and adds nothing to the hash.
        const Object& pageObj = objs[k.next().captured(1).toInt()];
        const Object& resources = objs[reference(pageObj.dict, "/Resources")];
        Page page;
        QHash<QString, QMap<int, QString>> fonts;
        static const QRegularExpression fontRef(QStringLiteral("/(F\\d+) (\\d+) 0 R"));
        for (auto f = fontRef.globalMatch(QString::fromLatin1(resources.dict)); f.hasNext();) {
            const QRegularExpressionMatch m = f.next();
            const int cmap = reference(objs[m.captured(2).toInt()].dict, "/ToUnicode");
            // The slash is kept in the key because the content stream names fonts that way. A font
            // without a map gets an empty one, and its glyphs then read as "?".
            fonts.insert(QLatin1Char('/') + m.captured(1), cmap >= 0 ? toUnicode(objs[cmap].stream) : QMap<int, QString>());
        }
        const QString content = QString::fromLatin1(objs[reference(pageObj.dict, "/Contents")].stream);
        QMap<int, QString> font;
        QColor color;
        Run run;
        bool inText = false, placed = false;
        double x = 0, y = 0;
        for (auto t = token.globalMatch(content); t.hasNext();) {
            const QRegularExpressionMatch m = t.next();
            const QString whole = m.captured(0);
            if (whole == QLatin1String("BT")) {
                inText = true;
                placed = false;
                // Moves are relative within one text block, so the position starts again from
                // zero, while the fill colour set earlier carries over.
                x = y = 0;
                run = Run();
                run.color = color;
            } else if (whole == QLatin1String("ET")) {
                // A ligature glyph (ff, fi) of a fallback font stands for its letters.
                run.text = run.text.normalized(QString::NormalizationForm_KC);
                if (inText && !run.text.isEmpty())
                    page.runs.append(run);
                inText = false;
            } else if (!m.captured(1).isEmpty()) {
                font = fonts.value(m.captured(1));
            } else if (!m.captured(2).isEmpty()) {
                x += m.captured(2).toDouble();
                y += m.captured(3).toDouble();
                // Only the first move places the run. After moves of (10, -20) and (5, 0) the
                // position is (15, -20), but the run stays at x 10, y 20. The sign is flipped so
                // that y grows downwards, as the sorting in rows needs.
                if (!placed) {
                    run.x = x;
                    run.y = -y;
                    placed = true;
                }
            } else if (m.capturedLength(4) > 0 || whole.endsWith(QLatin1String("Tj"))) {
                const QString hex = m.captured(4);
                // Each glyph code takes four hex digits: <00240025> is the codes 0x24 and 0x25.
                // Leftover digits are ignored.
                for (int i = 0; i + 4 <= hex.size(); i += 4) {
                    QString c = font.value(hex.mid(i, 4).toInt(nullptr, 16), QStringLiteral("?"));
                    run.text += c == QLatin1String("\t") ? QStringLiteral(" ") : c;
                }
            } else if (!m.captured(5).isEmpty()) {
                color = QColor::fromRgbF(m.captured(5).toFloat(), m.captured(6).toFloat(), m.captured(7).toFloat());
                // A run holds a single colour, so the last one set inside the block applies to all
                // its text.
                if (inText)
                    run.color = color;
            }
        }
        doc.pages.append(page);
    }
    // Reached even if the tree lists no kids, so ok does not promise that there is a page.
    doc.ok = true;
    return doc;
}

} // namespace pdftext

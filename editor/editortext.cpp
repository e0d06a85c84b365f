// SPDX-License-Identifier: GPL-3.0-or-later
#include "editortext.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace editor {

namespace {
constexpr char16_t StandInBase = platform::text::StandInFirst;

// Characters the widget cannot hold inside a line (it breaks lines at all but NUL, U+FDD0 and
// U+FDD1 being its frame marks), and their stand-ins.
inline bool needsStandIn(char16_t c)
{
    return c == 0 || c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}
inline char16_t standIn(char16_t c)
{
    return c >= 0x2028 ? char16_t(StandInBase + (c & 0xFF)) : char16_t(StandInBase + c);
}
inline bool isStandIn(char16_t c) { return c != fromWidgetChar(c); }
inline char16_t original(char16_t c) { return fromWidgetChar(c); }
} // namespace

namespace {

// Writes the widget's form of [p, end) from o on; o may be p itself (the form is never longer).
qsizetype convertToWidget(const char16_t* p, const char16_t* const end, char16_t* o)
{
    char16_t* const start = o;
    while (p != end) {
        const char16_t c = *p++;
        if (c == u'\r' && p != end && *p == u'\n') {
            *o++ = u'\n';
            ++p;
        } else {
            *o++ = needsStandIn(c) ? standIn(c) : c;
        }
    }
    return o - start;
}

} // namespace

QString toWidget(const QString& editorText)
{
    QString out(editorText.size(), Qt::Uninitialized);
    const char16_t* p = reinterpret_cast<const char16_t*>(editorText.constData());
    out.truncate(convertToWidget(p, p + editorText.size(), reinterpret_cast<char16_t*>(out.data())));
    return out;
}

QString toWidget(QString&& editorText)
{
    QString text = std::move(editorText);
    if (!text.isDetached())
        return toWidget(std::as_const(text));
    char16_t* p = reinterpret_cast<char16_t*>(text.data());
    text.truncate(convertToWidget(p, p + text.size(), p));
    return text;
}

qsizetype decodeToWidget(const platform::text::CodePage& page, const char* bytes, std::size_t size, char16_t* out,
                         qsizetype* longest)
{
    // Each byte's character in the widget's form; bit 16 marks a byte that decodes to CR, bit 17
    // one that decodes to LF: the two in a row are one line break.
    constexpr std::uint32_t Cr = 0x10000, Lf = 0x20000;
    std::uint32_t form[256];
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        char16_t c = 0;
        page.decode(&byte, 1, &c);
        form[b] = std::uint32_t(needsStandIn(c) ? standIn(c) : c) | (c == u'\r' ? Cr : 0) | (c == u'\n' ? Lf : 0);
    }
    // Each byte is read before its character is written, and a character takes two bytes: at
    // byte i of the upper half, the writing is at most at byte 2i + 1 of the room, short of it.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* const end = p + size;
    char16_t* o = out;
    char16_t* line = out;
    qsizetype most = 0;
    while (p != end) {
        const std::uint32_t f = form[*p++];
        if ((f & Cr) && p != end && (form[*p] & Lf)) {
            most = std::max(most, qsizetype(o - line));
            *o++ = u'\n';
            line = o;
            ++p;
        } else {
            *o++ = char16_t(f);
        }
    }
    if (longest)
        *longest = std::max(most, qsizetype(o - line));
    return o - out;
}

QString fromWidget(const QString& rawText)
{
    qsizetype breaks = 0;
    for (QChar c : rawText)
        if (c.unicode() == 0x2029 || c.unicode() == u'\n')
            ++breaks;
    QString out(rawText.size() + breaks, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (QChar ch : rawText) {
        const char16_t c = ch.unicode();
        if (c == 0x2029 || c == u'\n') {
            *o++ = u'\r';
            *o++ = u'\n';
        } else {
            *o++ = isStandIn(c) ? original(c) : c;
        }
    }
    return out;
}

QString pastedToWidget(const QString& text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    char16_t* const start = o;
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = p + text.size();
    while (p != end) {
        const char16_t c = *p++;
        if (c == u'\r') {
            if (p != end && *p == u'\n')
                ++p;
            *o++ = u'\n';
        } else if (c == u'\n' || c == 0x2028 || c == 0x2029) {
            *o++ = u'\n';
        } else {
            *o++ = needsStandIn(c) ? standIn(c) : c;
        }
    }
    out.truncate(o - start);
    return out;
}

namespace {

// The line breaks (CR LF) in text[0, end), counted as toWidget finds them.
qsizetype breaksBefore(const QString& text, qsizetype end)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype breaks = 0;
    for (qsizetype i = 0; i + 1 < end; ++i)
        if (p[i] == u'\r' && p[i + 1] == u'\n') {
            ++breaks;
            ++i;
        }
    return breaks;
}

} // namespace

WidgetEdit editBetween(const QString& oldText, const QString& newText)
{
    const qsizetype oldSize = oldText.size(), newSize = newText.size();
    const qsizetype most = std::min(oldSize, newSize);
    const char16_t* a = reinterpret_cast<const char16_t*>(oldText.constData());
    const char16_t* b = reinterpret_cast<const char16_t*>(newText.constData());
    qsizetype prefix = 0;
    while (prefix < most && a[prefix] == b[prefix])
        ++prefix;
    // Back to the start of the line the difference is in: just after a whole CR LF.
    qsizetype start = prefix;
    while (start > 0 && !(start >= 2 && a[start - 2] == u'\r' && a[start - 1] == u'\n'))
        --start;
    qsizetype suffix = 0;
    while (suffix < most - start && a[oldSize - 1 - suffix] == b[newSize - 1 - suffix])
        ++suffix;
    // On to the start of a line within the common end (or to the text's end): the kept end
    // begins just after a CR LF that both texts share.
    qsizetype tail = suffix;
    while (tail > 0 && !(tail + 2 <= suffix && a[oldSize - tail - 2] == u'\r' && a[oldSize - tail - 1] == u'\n'))
        --tail;
    WidgetEdit edit;
    edit.from = int(start - breaksBefore(oldText, start));
    const qsizetype oldEnd = oldSize - tail;
    edit.to = int(oldEnd - breaksBefore(oldText, oldEnd));
    edit.text = toWidget(newText.mid(start, newSize - tail - start));
    return edit;
}

QString lfLinesToCrLf(const QString& collected)
{
    // Every collected line ends in CR LF; the LFs inside the lines are the file's line ends.
    QString out;
    out.reserve(collected.size() + collected.size() / 16);
    qsizetype start = 0;
    while (start < collected.size()) {
        qsizetype end = collected.indexOf(QLatin1String("\r\n"), start);
        if (end < 0)
            end = collected.size();
        QStringView line = QStringView(collected).mid(start, end - start);
        // A line that ended in its LF needs no second break.
        const bool endsInLf = line.endsWith(u'\n');
        if (endsInLf)
            line.chop(1);
        for (const QChar c : line) {
            if (c == u'\n')
                out.append(QLatin1String("\r\n"));
            else
                out.append(c);
        }
        out.append(QLatin1String("\r\n"));
        start = end + 2;
    }
    return out;
}

QString appendRead(const QString& oldText, const QString& collected)
{
    if (oldText.isEmpty())
        return collected;
    QString out;
    out.reserve(oldText.size() + 2 + collected.size());
    out.append(oldText).append(QLatin1String("\r\n")).append(collected);
    return out;
}

} // namespace editor

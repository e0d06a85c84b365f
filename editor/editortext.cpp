#include "editortext.h"

namespace editortext {

namespace {
constexpr char16_t StandInBase = 0xE000;

// Characters the widget cannot hold inside a line, and their stand-ins.
inline bool needsStandIn(char16_t c)
{
    return c == 0 || c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}
inline char16_t standIn(char16_t c)
{
    return c == 0x2028 ? char16_t(StandInBase + 0x28) : c == 0x2029 ? char16_t(StandInBase + 0x29) : char16_t(StandInBase + c);
}
inline bool isStandIn(char16_t c)
{
    return c == StandInBase || c == StandInBase + u'\n' || c == StandInBase + u'\r' || c == StandInBase + 0x28
        || c == StandInBase + 0x29;
}
inline char16_t original(char16_t c)
{
    const char16_t off = char16_t(c - StandInBase);
    return off == 0x28 ? char16_t(0x2028) : off == 0x29 ? char16_t(0x2029) : off;
}
} // namespace

QString toWidget(const QString& editorText)
{
    QString out(editorText.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const char16_t* p = reinterpret_cast<const char16_t*>(editorText.constData());
    const char16_t* const end = p + editorText.size();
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
    out.truncate(o - start);
    return out;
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
            *o++ = c == 0 ? standIn(c) : c;
        }
    }
    out.truncate(o - start);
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

} // namespace editortext

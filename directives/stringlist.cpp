// SPDX-License-Identifier: GPL-3.0-or-later
#include "stringlist.h"

#include "textcase.h"

#include <algorithm>

namespace directives {

StringListError::StringListError() : std::runtime_error("Invalid StringList LetItem index") {}

// The next occurrence of the delimiter in m_source at or after from, letter case counting; -1
// if none. Looks for its first character with the fast single-character search, then compares.
qsizetype StringList::find(qsizetype from) const
{
    const QStringView text(m_source);
    const QStringView d(m_delimiter);
    if (d.size() > 8)   // long delimiters: the library's search stays linear for any of them
        return text.indexOf(d, from, Qt::CaseSensitive);
    const QChar first = d.front();
    const qsizetype last = text.size() - d.size();
    while (from <= last) {
        const qsizetype p = text.indexOf(first, from);
        if (p < 0 || p > last)
            return -1;
        if (text.mid(p, d.size()) == d)
            return p;
        from = p + 1;
    }
    return -1;
}

namespace {
// A text whose characters the list may point into for as long as it holds it: shared when it
// has its own allocation, copied when it only refers to characters someone else owns
// (QString::fromRawData).
QString held(const QString& text)
{
    if (!text.data_ptr().isMutable() && !text.isEmpty())
        return QString(text.constData(), text.size());
    return text;
}
} // namespace

// The data of a QString stays where it is while the QString object moves inside m_owned.
StringList::Piece StringList::own(const QString& text)
{
    m_owned.append(held(text));
    return Piece{m_owned.constLast().constData(), text.size(), text.isEmpty() ? u'\0' : text[0].unicode()};
}

void StringList::checkIndex(qsizetype Index) const
{
    if (Index < 1 || Index > Count())
        throw StringListError();
}

void StringList::setDelimiter(const QString& delimiter)
{
    m_delimiter = delimiter;
}

// The pieces are cut at the occurrences found from left to right, each search resuming after
// the whole occurrence before it, and the rest after the last one is the final piece (empty
// when the text ends with a delimiter). For a delimiter that cannot overlap itself this is the
// same as counting every occurrence and cutting at each. For one that can (such as "||"),
// counting overlapping occurrences would make pieces that were never cut and lose characters;
// cutting non-overlapping occurrences instead always joins back to the text: "a|||b" at "||"
// gives "a" and "|b".
// An empty delimiter cuts nothing: the text is one piece and the items are joined without
// anything between them.
void StringList::setValue(const QString& text)
{
    m_items.clear();
    m_owned.clear();
    m_source = held(text);   // shared, not copied
    const QChar* const base = m_source.constData();
    if (text.isEmpty())
        return;
    const qsizetype dlen = m_delimiter.size();
    if (dlen == 0) {
        m_items.push_back(Piece{base, text.size(), base[0].unicode()});
        return;
    }
    qsizetype start = 0;
    for (;;) {
        const qsizetype p = find(start);
        if (p < 0)
            break;
        m_items.push_back(Piece{base + start, p - start, p > start ? base[start].unicode() : u'\0'});
        start = p + dlen;
    }
    m_items.push_back(Piece{base + start, text.size() - start, start < text.size() ? base[start].unicode() : u'\0'});
}

QString StringList::Value() const
{
    if (m_items.empty())
        return QString();
    qsizetype total = m_delimiter.size() * (Count() - 1);
    for (const Piece& item : m_items)
        total += view(item).size();
    QString out(total, Qt::Uninitialized);
    QChar* o = out.data();
    auto put = [&o](QStringView v) {
        std::copy(v.begin(), v.end(), o);
        o += v.size();
    };
    for (qsizetype k = 0; k < Count(); ++k) {
        if (k > 0)
            put(m_delimiter);
        put(view(m_items[k]));
    }
    return out;
}

void StringList::Add(const QString& strNewString, std::optional<qsizetype> vntPos, std::optional<bool> vntBefore)
{
    if (m_items.empty()) {
        setValue(strNewString);
        return;
    }
    qsizetype pos = Count() + 1;
    if (vntPos) {
        const bool before = vntBefore.value_or(false);
        pos = before ? *vntPos : *vntPos + 1;
    }
    // A position outside the list goes to the nearer end rather than out of it.
    pos = std::clamp<qsizetype>(pos, 1, Count() + 1);
    const Piece piece = own(strNewString);
    m_items.insert(m_items.begin() + (pos - 1), piece);
}

void StringList::Insert(qsizetype& Index, const QString& strItem, std::optional<bool> vntBefore)
{
    checkIndex(Index);
    if (!vntBefore.value_or(true))
        ++Index;
    const Piece piece = own(strItem);
    m_items.insert(m_items.begin() + (Index - 1), piece);
}

void StringList::setItem(qsizetype Index, const QString& text)
{
    checkIndex(Index);
    m_items[Index - 1] = own(text);
}

QString StringList::Item(qsizetype Index) const
{
    checkIndex(Index);
    return view(m_items[Index - 1]).toString();
}

qsizetype StringList::FindLeft(const QString& Target) const
{
    const QString upper = upperSameLength(Target);
    const qsizetype L = upper.size();
    if (L == 0)
        return m_items.empty() ? 0 : 1;
    // Most items differ in their first character: a cheap test on it comes first.
    const char16_t first = upper[0].unicode();
    const char16_t firstLower = first >= u'A' && first <= u'Z' ? char16_t(first + 32) : first;
    const Piece* const items = m_items.data();
    for (qsizetype k = 0, n = Count(); k < n; ++k) {
        const Piece& item = items[k];
        if (item.length < L)
            continue;
        const char16_t c = item.first;
        if (c < 128 && c != first && c != firstLower)
            continue;
        if (upperMatchesAt(view(item), 0, upper))
            return k + 1;
    }
    return 0;
}

void StringList::Remove(qsizetype Index)
{
    checkIndex(Index);
    m_items.erase(m_items.begin() + (Index - 1));
}

} // namespace directives

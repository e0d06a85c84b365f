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
    return Piece{m_owned.constLast().constData(), text.size()};
}

void StringList::checkIndex(qsizetype Index) const
{
    if (Index < 1 || Index > m_items.size())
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
        m_items.append(Piece{base, text.size()});
        return;
    }
    qsizetype start = 0;
    for (;;) {
        const qsizetype p = find(start);
        if (p < 0)
            break;
        m_items.append(Piece{base + start, p - start});
        start = p + dlen;
    }
    m_items.append(Piece{base + start, text.size() - start});
}

QString StringList::Value() const
{
    if (m_items.isEmpty())
        return QString();
    qsizetype total = m_delimiter.size() * (m_items.size() - 1);
    for (const Piece& item : m_items)
        total += view(item).size();
    QString out(total, Qt::Uninitialized);
    QChar* o = out.data();
    auto put = [&o](QStringView v) {
        std::copy(v.begin(), v.end(), o);
        o += v.size();
    };
    for (qsizetype k = 0; k < m_items.size(); ++k) {
        if (k > 0)
            put(m_delimiter);
        put(view(m_items[k]));
    }
    return out;
}

void StringList::Add(const QString& strNewString, std::optional<qsizetype> vntPos, std::optional<bool> vntBefore)
{
    if (m_items.isEmpty()) {
        setValue(strNewString);
        return;
    }
    qsizetype pos = m_items.size() + 1;
    if (vntPos) {
        const bool before = vntBefore.value_or(false);
        pos = before ? *vntPos : *vntPos + 1;
    }
    // A position outside the list goes to the nearer end rather than out of it.
    pos = std::clamp<qsizetype>(pos, 1, m_items.size() + 1);
    m_items.insert(pos - 1, own(strNewString));
}

void StringList::Insert(qsizetype& Index, const QString& strItem, std::optional<bool> vntBefore)
{
    checkIndex(Index);
    if (!vntBefore.value_or(true))
        ++Index;
    m_items.insert(Index - 1, own(strItem));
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
    for (qsizetype k = 0; k < m_items.size(); ++k)
        if (upperMatchesAt(view(m_items[k]), 0, upper))
            return k + 1;
    return 0;
}

void StringList::Remove(qsizetype Index)
{
    checkIndex(Index);
    m_items.removeAt(Index - 1);
}

} // namespace directives

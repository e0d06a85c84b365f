#include "stringlist.h"

#include "textcase.h"

#include <algorithm>

namespace directives {

StringListError::StringListError() : std::runtime_error("Invalid StringList LetItem index") {}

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
    if (text.isEmpty())
        return;
    const qsizetype dlen = m_delimiter.size();
    if (dlen == 0) {
        m_items.append(text);
        return;
    }
    qsizetype start = 0;
    for (;;) {
        const qsizetype p = text.indexOf(m_delimiter, start, Qt::CaseSensitive);
        if (p < 0)
            break;
        m_items.append(text.mid(start, p - start));
        start = p + dlen;
    }
    m_items.append(text.mid(start));
}

QString StringList::Value() const
{
    if (m_items.isEmpty())
        return QString();
    qsizetype total = m_delimiter.size() * (m_items.size() - 1);
    for (const QString& item : m_items)
        total += item.size();
    QString out;
    out.reserve(total);
    for (qsizetype k = 0; k < m_items.size(); ++k) {
        if (k > 0)
            out.append(m_delimiter);
        out.append(m_items[k]);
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
    m_items.insert(pos - 1, strNewString);
}

void StringList::Insert(qsizetype& Index, const QString& strItem, std::optional<bool> vntBefore)
{
    checkIndex(Index);
    if (!vntBefore.value_or(true))
        ++Index;
    m_items.insert(Index - 1, strItem);
}

void StringList::setItem(qsizetype Index, const QString& text)
{
    checkIndex(Index);
    m_items[Index - 1] = text;
}

QString StringList::Item(qsizetype Index) const
{
    checkIndex(Index);
    return m_items[Index - 1];
}

qsizetype StringList::FindLeft(const QString& Target) const
{
    const QString upper = upperSameLength(Target);
    for (qsizetype k = 0; k < m_items.size(); ++k)
        if (upperMatchesAt(m_items[k], 0, upper))
            return k + 1;
    return 0;
}

void StringList::Remove(qsizetype Index)
{
    checkIndex(Index);
    m_items.removeAt(Index - 1);
}

} // namespace directives

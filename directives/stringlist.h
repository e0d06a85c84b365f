// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An ordered list of texts numbered from 1, filled by splitting one text at a delimiter and
// read back by joining its items with it. The directive writer's rules are told with it, line
// by line (tests/directives/writebylist.h), and the tests and the directives' fuzz target
// check the writer against that telling. The writer itself (batchoptions.h) finds its lines in
// one pass and changes only those, so the program does not link this list.

#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace directives {

// A bad index given to Item, Remove or Insert. The list is left as it was.
class StringListError : public std::runtime_error {
public:
    StringListError();
    int Number() const { return 1; }
    QString Description() const { return QStringLiteral("Invalid StringList LetItem index"); }
};

class StringList {
public:
    StringList() = default;

    void setDelimiter(const QString& delimiter);
    QString Delimiter() const { return m_delimiter; }

    // Adds an item. On an empty list the text is split like a Value write and the position is
    // not looked at. Without vntPos the item is appended; with it, it goes before item vntPos
    // when vntBefore is true, after it otherwise (the default).
    void Add(const QString& strNewString, std::optional<qsizetype> vntPos = std::nullopt,
             std::optional<bool> vntBefore = std::nullopt);
    // Inserts before item Index (the default) or after it; Index then holds the new item's
    // position.
    void Insert(qsizetype& Index, const QString& strItem, std::optional<bool> vntBefore = std::nullopt);
    void setItem(qsizetype Index, const QString& text);
    QString Item(qsizetype Index) const;
    // The position of the first item that begins with Target, letter case ignored; 0 if none.
    qsizetype FindLeft(const QString& Target) const;
    void Remove(qsizetype Index);
    qsizetype Count() const { return qsizetype(m_items.size()); }

    // The items joined by the delimiter.
    QString Value() const;
    // Replaces all items by the pieces of text; the empty text gives no items.
    void setValue(const QString& text);

private:
    // An item is a span of characters: of the last text split (so that the lines of a large
    // text are never copied one by one) or of a text given to Add, Insert or setItem, which the
    // list keeps in m_owned. Texts replaced or removed stay held until the next Value write;
    // a list lives for one rewrite.
    struct Piece {
        const QChar* data;
        qsizetype length;
        char16_t first;   // data[0], or 0 for an empty item: kept here so a search stays in this array
    };
    static QStringView view(const Piece& piece) { return QStringView(piece.data, piece.length); }
    Piece own(const QString& text);
    qsizetype find(qsizetype from) const;
    void checkIndex(qsizetype Index) const;

    QString m_delimiter = QStringLiteral("|");
    QString m_source;
    QList<QString> m_owned;
    std::vector<Piece> m_items;
};

} // namespace directives

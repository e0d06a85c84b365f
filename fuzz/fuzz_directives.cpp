// SPDX-License-Identifier: GPL-3.0-or-later
// Splits and joins arbitrary texts at arbitrary delimiters, and runs the directive reader and
// writer on arbitrary texts. Input: one byte giving the delimiter's length (0 to 7) and the
// flags, then the delimiter, then the text, as UTF-16 code units.
#include "directives/batchoptions.h"
#include "directives/stringlist.h"
#include "tests/directives/writebylist.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

namespace {

QString units(const std::uint8_t* data, std::size_t count)
{
    QString s(qsizetype(count), Qt::Uninitialized);
    for (std::size_t i = 0; i < count; ++i) {
        char16_t u;
        std::memcpy(&u, data + 2 * i, 2);
        s[qsizetype(i)] = QChar(u);
    }
    return s;
}

// Whether the delimiter's beginning repeats its end, so that two occurrences can overlap.
bool overlapsItself(const QString& d)
{
    for (qsizetype k = 1; k < d.size(); ++k)
        if (QStringView(d).left(k) == QStringView(d).right(k))
            return true;
    return false;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t head = data[0];
    ++data;
    --size;
    const std::size_t dlen = std::min<std::size_t>(head & 7, size / 2);
    const QString delimiter = units(data, dlen);
    const QString text = units(data + 2 * dlen, (size - 2 * dlen) / 2);

    directives::StringList l;
    l.setDelimiter(delimiter);
    l.setValue(text);
    // Every delimiter joins back; for one that cannot overlap itself the pieces also hold no
    // delimiter.
    check(l.Value() == text);
    if (!delimiter.isEmpty() && !overlapsItself(delimiter))
        for (qsizetype k = 1; k <= l.Count(); ++k)
            check(!l.Item(k).contains(delimiter));
    check(text.isEmpty() == (l.Count() == 0));

    const qsizetype hit = l.FindLeft(delimiter);
    check(hit >= 0 && hit <= l.Count());
    try {
        l.Remove(l.Count() + 1);
        check(false);
    } catch (const directives::StringListError& e) {
        check(e.Number() == 1);
    }

    // A run of list operations taken from the text, checked against a plain vector.
    {
        std::vector<QString> model;
        for (qsizetype k = 1; k <= l.Count(); ++k)
            model.push_back(l.Item(k));
        for (qsizetype i = 0; i < std::min<qsizetype>(text.size(), 24); ++i) {
            const unsigned u = text[i].unicode();
            const qsizetype n = qsizetype(model.size());
            const qsizetype index = qsizetype(u >> 4) % (n + 3) - 1;   // -1 to n + 1: some out of range
            const bool valid = index >= 1 && index <= n;
            const QString item = QString::number(u);
            try {
                switch (u % 5) {
                case 0:
                    if (n == 0)
                        break;   // an empty list splits what it is given; covered above
                    l.Add(item, index, bool(u & 8));
                    model.insert(model.begin() + std::clamp<qsizetype>((u & 8) ? index : index + 1, 1, n + 1) - 1,
                                 item);
                    break;
                case 1: {
                    qsizetype at = index;
                    l.Insert(at, item, bool(u & 8));
                    check(valid && at == ((u & 8) ? index : index + 1));
                    model.insert(model.begin() + (at - 1), item);
                    break;
                }
                case 2:
                    l.setItem(index, item);
                    check(valid);
                    model[std::size_t(index - 1)] = item;
                    break;
                case 3:
                    l.Remove(index);
                    check(valid);
                    model.erase(model.begin() + (index - 1));
                    break;
                default:
                    check(l.Item(index) == model[std::size_t(index - 1)]);
                    break;
                }
            } catch (const directives::StringListError&) {
                check(!valid);
            }
            check(l.Count() == qsizetype(model.size()));
        }
        for (qsizetype k = 1; k <= l.Count(); ++k)
            check(l.Item(k) == model[std::size_t(k - 1)]);
    }

    const bool pause = head & 8, uppercase = head & 16;
    const QString title = (head & 32) ? QString() : delimiter;
    const QString usage = (head & 64) ? QString() : QStringLiteral("u");
    const QString written = directives::WriteBatchOptions(text, title, usage, pause, uppercase);
    check(written == tests::writeByList(text, title, usage, pause, uppercase));
    bool found = false;
    directives::ReadBatchOption(written, directives::PauseTag, found);
    check(!pause || found);
    // With values that each stay one line, a second rewrite finds the lines the first one wrote
    // and changes nothing. (An empty value removes one line per rewrite, so it is left out.)
    if (!title.isEmpty() && !usage.isEmpty() && !title.contains(QLatin1Char('\r'))
        && !title.contains(QLatin1Char('\n')))
        check(directives::WriteBatchOptions(written, title, usage, pause, uppercase) == written);
    return 0;
}

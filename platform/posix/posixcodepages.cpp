// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codepages.h"

#include <QHash>
#include <mutex>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <vector>

#include <cstdlib>

namespace platform {

namespace {

QString converterName(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return QStringLiteral("windows-1252");
    bool isNumber = false;
    const int number = n.toInt(&isNumber);
    QString candidate = n;
    // The Windows pages by number: the ANSI pages and the double-byte ones; the rest are the
    // OEM (console) pages.
    const bool windows = (number >= 1250 && number <= 1258) || number == 874 || number == 932 || number == 936
                      || number == 949 || number == 950;
    if (isNumber)
        candidate = windows ? QStringLiteral("windows-%1").arg(number) : QStringLiteral("IBM%1").arg(number);
    QStringDecoder probe(candidate.toLatin1().constData());
    return probe.isValid() ? candidate : QStringLiteral("windows-1252");
}

// Each probe of bytes followed by LF, decoded at once: the character each probe gives, or 0
// when it does not give exactly one. LF is never part of a character in these pages.
std::vector<char32_t> decodeEach(const QString& name, const std::vector<QByteArray>& probes)
{
    QByteArray all;
    for (const QByteArray& p : probes)
        all += p + '\n';
    QStringDecoder decoder(name.toLatin1().constData(), QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(all);
    std::vector<char32_t> out(probes.size(), 0);
    qsizetype start = 0;
    for (std::size_t k = 0; k < probes.size(); ++k) {
        const qsizetype end = probes[k] == "\n" ? start + 1 : decoded.indexOf(u'\n', start);
        if (end < 0)
            break;
        if (end - start == 1 && decoded.at(start).unicode() != 0xFFFD)
            out[k] = decoded.at(start).unicode();
        start = end + 1;
    }
    return out;
}

// A double-byte page: its single bytes, and every lead and trail byte pair whose character the
// converter also writes back as that pair (the others are second spellings, kept as bytes).
platform::text::CodePage makeDoubleByte(const QString& name)
{
    std::vector<QByteArray> singles;
    for (int b = 0; b < 256; ++b)
        singles.emplace_back(1, char(b));
    const std::vector<char32_t> single = decodeEach(name, singles);
    std::array<char32_t, 256> chars{};
    std::copy(single.begin(), single.end(), chars.begin());

    std::vector<QByteArray> probes;
    std::vector<std::size_t> codes;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char pair[2] = {char(lead), char(trail)};
            probes.emplace_back(pair, 2);
            codes.push_back(std::size_t(lead) << 8 | std::size_t(trail));
        }
    const std::vector<char32_t> decoded = decodeEach(name, probes);
    QString written;
    written.reserve(qsizetype(decoded.size()) * 2);
    for (char32_t c : decoded) {
        written.append(QChar(char16_t(c ? c : u'?')));
        written.append(QLatin1Char('\n'));
    }
    QStringEncoder encoder(name.toLatin1().constData(), QStringConverter::Flag::Stateless);
    const QList<QByteArray> back = QByteArray(encoder.encode(written)).split('\n');
    std::vector<char32_t> pairs(65536, 0);
    for (std::size_t k = 0; k < probes.size() && k < std::size_t(back.size()); ++k)
        if (decoded[k] != 0 && back[qsizetype(k)] == probes[k])
            pairs[codes[k]] = decoded[k];
    return platform::text::CodePage(name.toStdString(), chars, pairs);
}

platform::text::CodePage makeCodePage(const QString& name)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    QStringDecoder decoder(name.toLatin1().constData());
    const QString decoded = decoder.decode(all);
    // Fewer characters than bytes: some bytes begin a character of two.
    if (decoded.size() != 256)
        return makeDoubleByte(name);
    std::array<char32_t, 256> chars{};
    for (int b = 0; b < 256; ++b)
        chars[std::size_t(b)] = decoded.at(b).unicode();
    return platform::text::CodePage(name.toStdString(), chars);
}

} // namespace

platform::text::CodePage codePageNamed(const std::string& name)
{
    // Kept for the life of the program; the live check asks from its worker thread too.
    static std::mutex guard;
    static QHash<QString, platform::text::CodePage> byConverter;
    static QHash<QString, platform::text::CodePage> byName;
    const std::lock_guard<std::mutex> lock(guard);
    const QString given = QString::fromStdString(name);
    auto named = byName.find(given);
    if (named != byName.end())
        return *named;
    const QString converter = converterName(given);
    auto it = byConverter.find(converter);
    if (it == byConverter.end())
        it = byConverter.insert(converter, makeCodePage(converter));
    byName.insert(given, *it);
    return *it;
}

platform::text::CodePage systemCodePage()
{
    const char* name = std::getenv("QUILLAN_CODEPAGE");
    return codePageNamed(name ? name : "");
}

std::string consoleCodePage()
{
    const char* name = std::getenv("QUILLAN_CONSOLE_CODEPAGE");
    return name ? std::string(name) : std::string();
}

} // namespace platform

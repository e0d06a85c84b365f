#include "platform/codepages.h"

#include <QHash>
#include <QString>
#include <QStringDecoder>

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
    if (isNumber)
        candidate = (number >= 1250 && number <= 1258) ? QStringLiteral("windows-%1").arg(number)
                                                        : QStringLiteral("IBM%1").arg(number);
    QStringDecoder probe(candidate.toLatin1().constData());
    return probe.isValid() ? candidate : QStringLiteral("windows-1252");
}

text::CodePage makeCodePage(const QString& name)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    QStringDecoder decoder(name.toLatin1().constData());
    const QString decoded = decoder.decode(all);
    std::array<char32_t, 256> chars{};
    // A converter that does not give one character a byte keeps every byte as itself.
    if (decoded.size() == 256)
        for (int b = 0; b < 256; ++b)
            chars[std::size_t(b)] = decoded.at(b).unicode();
    return text::CodePage(name.toStdString(), chars);
}

} // namespace

text::CodePage codePageNamed(const std::string& name)
{
    // Made on the one user-interface thread, and kept for the life of the program.
    static QHash<QString, text::CodePage> byConverter;
    static QHash<QString, text::CodePage> byName;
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

text::CodePage systemCodePage()
{
    const char* name = std::getenv("QUILLAN_CODEPAGE");
    return codePageNamed(name ? name : "");
}

} // namespace platform

#include "codepage.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

namespace platform {

// A byte-for-character table each way, made once per code page from the system's converter.
// Lookups keep reading and writing a large file cheap, and they are exact: a character the
// page has no byte of its own for is refused, never replaced by a look-alike.
struct CodePage::Tables {
    QString name;
    std::array<char16_t, 256> toUnicode{};
    std::array<qint16, 65536> toByte{};   // -1: no byte
};

namespace {

// Where the converter gives no character of its own for a byte (or gives one twice), the byte
// is kept as a private-use character, so that it still comes back as itself.
constexpr char16_t KeptByteBase = 0xF700;

std::shared_ptr<const CodePage::Tables> makeTables(const QString& name)
{
    auto t = std::make_shared<CodePage::Tables>();
    t->name = name;
    t->toByte.fill(-1);
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    QStringDecoder decoder(name.toLatin1().constData());
    const QString decoded = decoder.decode(all);
    const bool oneEach = decoded.size() == 256;
    for (int b = 0; b < 256; ++b) {
        char16_t c = oneEach ? decoded.at(b).unicode() : char16_t(KeptByteBase + b);
        if (c == 0xFFFD || QChar::isSurrogate(c) || t->toByte[c] != -1)
            c = char16_t(KeptByteBase + b);
        t->toUnicode[std::size_t(b)] = c;
        t->toByte[c] = qint16(b);
    }
    return t;
}

std::shared_ptr<const CodePage::Tables> tablesFor(const QString& name)
{
    // Made on the one user-interface thread, and kept for the life of the program.
    static QHash<QString, std::shared_ptr<const CodePage::Tables>> cache;
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.insert(name, makeTables(name));
    return *it;
}

} // namespace

QString CodePage::converterName(const QString& name)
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

CodePage::CodePage(const QString& name) : m_tables(tablesFor(converterName(name))) {}

QString CodePage::name() const { return m_tables->name; }

QString CodePage::decode(const QByteArray& bytes) const
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const auto& table = m_tables->toUnicode;
    for (const char b : bytes)
        *o++ = table[static_cast<unsigned char>(b)];
    return out;
}

bool CodePage::encode(const QString& text, QByteArray& bytes, QChar* firstBad) const
{
    bytes.resize(text.size());
    char* o = bytes.data();
    const auto& table = m_tables->toByte;
    for (const QChar c : text) {
        const qint16 b = table[c.unicode()];
        if (b < 0) {
            if (firstBad)
                *firstBad = c;
            return false;
        }
        *o++ = char(b);
    }
    return true;
}

} // namespace platform

#include "codepage.h"

#include "utf8.h"

namespace text {

struct CodePage::Tables {
    std::string name;
    std::array<char16_t, 256> toUnicode{};
    std::array<std::int16_t, 65536> toByte{};   // -1: no byte
};

namespace {

// Where the converter gives no character of its own for a byte, the byte is kept as a
// private-use character.
constexpr char16_t KeptByteBase = 0xF700;

std::shared_ptr<const CodePage::Tables> makeTables(const std::string& name, const std::array<char32_t, 256>& chars)
{
    auto t = std::make_shared<CodePage::Tables>();
    t->name = name;
    t->toByte.fill(-1);
    for (std::size_t b = 0; b < 256; ++b) {
        char32_t c = chars[b];
        // A character outside the 16-bit range, or the surrogate halves, cannot stand alone in
        // a UTF-16 unit.
        if ((c == 0 && b != 0) || c == 0xFFFD || c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)
            || t->toByte[c] != -1)
            c = char32_t(KeptByteBase + b);
        t->toUnicode[b] = char16_t(c);
        t->toByte[c] = std::int16_t(b);
    }
    return t;
}

const std::shared_ptr<const CodePage::Tables>& windows1252Tables()
{
    static const std::shared_ptr<const CodePage::Tables> tables = [] {
        std::array<char32_t, 256> chars{};
        for (std::size_t b = 0; b < 256; ++b)
            chars[b] = windows1252(static_cast<unsigned char>(b));
        return makeTables("windows-1252", chars);
    }();
    return tables;
}

} // namespace

char32_t windows1252(unsigned char byte)
{
    // 0x80..0x9F; the five bytes the page leaves unassigned stand for the C1 controls of the
    // same number, as the system converters have them.
    static const char16_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return byte >= 0x80 && byte < 0xA0 ? High[byte - 0x80] : char32_t(byte);
}

CodePage::CodePage() : m_tables(windows1252Tables()) {}

CodePage::CodePage(const std::string& name, const std::array<char32_t, 256>& toUnicode)
    : m_tables(makeTables(name, toUnicode))
{
}

const std::string& CodePage::name() const { return m_tables->name; }

void CodePage::decode(const char* bytes, std::size_t n, char16_t* out) const
{
    const auto& table = m_tables->toUnicode;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = table[static_cast<unsigned char>(bytes[i])];
}

bool CodePage::encode(const char16_t* text, std::size_t n, char* out, std::size_t* bad) const
{
    const auto& table = m_tables->toByte;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int16_t b = table[text[i]];
        if (b < 0) {
            if (bad)
                *bad = i;
            return false;
        }
        out[i] = char(b);
    }
    return true;
}

bool CodePage::toCodePage(const std::string& utf8, std::string& bytes) const
{
    bytes.clear();
    bytes.reserve(utf8.size());
    const auto& table = m_tables->toByte;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c;
        if (!text::nextCodePoint(utf8, i, c) || c > 0xFFFF || table[c] < 0)
            return false;
        bytes += char(table[c]);
    }
    return true;
}

std::string CodePage::fromCodePage(const std::string& bytes) const
{
    std::string out;
    out.reserve(bytes.size());
    const auto& table = m_tables->toUnicode;
    for (const char b : bytes)
        appendUtf8(out, table[static_cast<unsigned char>(b)]);
    return out;
}

} // namespace text

// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepage.h"

#include "utf8.h"

namespace platform::text {

// Filled once by makeTables and then held as const, so copies of a CodePage can share one set.
struct CodePage::Tables {
    std::string name;
    std::array<char16_t, 256> toUnicode{};
    std::array<std::int16_t, 65536> toByte{};   // -1: no byte
    // Double-byte pages only.
    bool multibyte = false;
    // Set only for a byte that begins at least one pair in fromPair.
    std::array<bool, 256> lead{};
    std::vector<char16_t> fromPair;      // lead * 256 + trail: the character, 0 for none
    // 0 is free to mean none because pair codes start at 0x100.
    std::vector<std::uint16_t> toPair;   // character: lead * 256 + trail, 0 for none
};

namespace {


// A character a table can take: one UTF-16 unit (no surrogate half), no replacement
// character, none of the program's stand-ins.
bool takeable(char32_t c)
{
    return c != 0xFFFD && c <= 0xFFFF && !(c >= 0xD800 && c <= 0xDFFF) && !isStandIn(c) && !isKeptByte(c);
}

// Gives each of the 256 bytes a character of its own, so toUnicode and toByte are exact inverses.
// When two bytes claim one character, the lower byte gets it.
std::shared_ptr<CodePage::Tables> makeTables(const std::string& name, const std::array<char32_t, 256>& chars)
{
    auto t = std::make_shared<CodePage::Tables>();
    t->name = name;
    t->toByte.fill(-1);
    for (std::size_t b = 0; b < 256; ++b) {
        // takeable() must come before the toByte lookup, as it keeps c within the table. A byte
        // 0x81 with no character becomes U+F781, and toByte[0xF781] is 0x81; no other byte can
        // hold that place, since takeable() refuses the kept range.
        char32_t c = chars[b];
        if ((c == 0 && b != 0) || !takeable(c) || t->toByte[c] != -1)
            c = char32_t(KeptByteFirst + b);
        t->toUnicode[b] = char16_t(c);
        t->toByte[c] = std::int16_t(b);
    }
    return t;
}

std::shared_ptr<const CodePage::Tables> makeTables(const std::string& name, const std::array<char32_t, 256>& singles,
                                                  const std::vector<char32_t>& pairs)
{
    // The single bytes go in first, so they win over any pair for the same character, and a lead
    // byte given as 0 already has its kept character for when it stands alone.
    std::shared_ptr<CodePage::Tables> t = makeTables(name, singles);
    t->multibyte = true;
    t->fromPair.assign(65536, 0);
    t->toPair.assign(65536, 0);
    for (std::size_t code = 0x100; code < 65536 && code < pairs.size(); ++code) {
        const char32_t c = pairs[code];
        // Codes are visited in rising order, so the lowest pair of a character is the one stored.
        // A skipped pair stays 0 in fromPair, which makes decode() take its bytes one by one.
        if (c == 0 || !takeable(c) || t->toByte[c] != -1 || t->toPair[c] != 0)
            continue;
        t->fromPair[code] = char16_t(c);
        t->toPair[c] = std::uint16_t(code);
        t->lead[code >> 8] = true;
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

CodePage::CodePage(const std::string& name, const std::array<char32_t, 256>& singles,
                   const std::vector<char32_t>& pairs)
    : m_tables(makeTables(name, singles, pairs))
{
}

const std::string& CodePage::name() const { return m_tables->name; }

bool CodePage::isMultibyte() const { return m_tables->multibyte; }

// Keeps no state between calls: a pair split over two buffers is not joined, so its lead byte is
// decoded alone. The result never has more units than there are bytes.
std::size_t CodePage::decode(const char* bytes, std::size_t n, char16_t* out) const
{
    const Tables& t = *m_tables;
    if (!t.multibyte) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = t.toUnicode[static_cast<unsigned char>(bytes[i])];
        return n;
    }
    std::size_t o = 0;
    for (std::size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // A lead byte at the very end has no trail to read and falls through to the single-byte
        // table, as does one whose pair is not in the table.
        if (t.lead[b] && i + 1 < n) {
            const char16_t c = t.fromPair[std::size_t(b) << 8 | static_cast<unsigned char>(bytes[i + 1])];
            if (c != 0) {
                out[o++] = c;
                i += 2;
                continue;
            }
        }
        out[o++] = t.toUnicode[b];
        ++i;
    }
    return o;
}

// Stops at the first unit without bytes; *written is set either way, *bad only on failure.
// Surrogate halves are in neither table, so a character above U+FFFF fails at its first half.
bool CodePage::encode(const char16_t* text, std::size_t n, char* out, std::size_t* written, std::size_t* bad) const
{
    const Tables& t = *m_tables;
    std::size_t o = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Kept bytes are ordinary entries here, so U+F781 goes out as 0x81 again where 0x81 was
        // kept.
        const std::int16_t b = t.toByte[text[i]];
        if (b >= 0) {
            out[o++] = char(b);
            continue;
        }
        const std::uint16_t pair = t.multibyte ? t.toPair[text[i]] : 0;
        if (pair == 0) {
            if (bad)
                *bad = i;
            if (written)
                *written = o;
            return false;
        }
        // Lead byte first: a pair stored as 0x82A0 is written as 82 A0.
        out[o++] = char(pair >> 8);
        out[o++] = char(pair & 0xFF);
    }
    if (written)
        *written = o;
    return true;
}

bool CodePage::toCodePage(const std::string& utf8, std::string& bytes) const
{
    bytes.clear();
    std::u16string units;
    units.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c;
        // The tables cover 16 bits only; without the range check the cast below would cut a larger
        // code point down to a different character.
        if (!platform::text::nextCodePoint(utf8, i, c) || c > 0xFFFF)
            return false;
        units += char16_t(c);
    }
    // Room for the worst case, as encode() does not check the space; the size is cut to what was
    // written afterwards. The content of bytes counts only when the result is true.
    bytes.resize(units.size() * maxBytesPerChar());
    std::size_t written = 0;
    if (!encode(units.data(), units.size(), bytes.data(), &written))
        return false;
    bytes.resize(written);
    return true;
}

std::string CodePage::fromCodePage(const std::string& bytes) const
{
    std::u16string units(bytes.size(), u'\0');
    units.resize(decode(bytes.data(), bytes.size(), units.data()));
    std::string out;
    out.reserve(bytes.size());
    // No table holds a surrogate half, so each unit is a whole code point and can be encoded
    // alone.
    for (const char16_t c : units)
        appendUtf8(out, c);
    return out;
}

} // namespace platform::text

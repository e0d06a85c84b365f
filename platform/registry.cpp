/*
 * Converts text between UTF-8 and Windows-1252 bytes, one character at a time. Going to bytes,
 * each code point is decoded, then taken over as it is or searched for in a 32-entry table; going
 * back, the byte indexes the same table and the result is encoded as UTF-8. Only the way to bytes
 * can fail, for malformed UTF-8 or a character the page lacks.
 */
#include "registry.h"

namespace platform {

namespace {

// 0x80..0x9F of Windows-1252; the five unassigned bytes stand for the C1 controls of the same
// number, so that every byte survives a round trip.
const char32_t HighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The size of c picks one to four bytes: U+20AC falls in the three-byte case and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The next code point, or false for a malformed sequence.
bool nextUtf8(const std::string& s, std::size_t& i, char32_t& c)
{
    const unsigned char b = static_cast<unsigned char>(s[i]);
    int extra = 0;
    if (b < 0x80) {
        c = b;
    } else if ((b & 0xE0) == 0xC0) {
        c = b & 0x1F;
        extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
        c = b & 0x0F;
        extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
        c = b & 0x07;
        extra = 3;
    } else {
        return false;
    }
    // A sequence cut off by the end of the text fails here, before the loop reads past it; the
    // caller must pass i below s.size().
    if (i + extra >= s.size())
        return false;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cont = static_cast<unsigned char>(s[i + k]);
        if ((cont & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (cont & 0x3F);
    }
    // Only a complete sequence moves i; after a failure it points at the lead byte.
    i += extra + 1;
    return true;
}

} // namespace

bool utf8ToWindows1252(const std::string& utf8, std::string& bytes)
{
    bytes.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c;
        if (!nextUtf8(utf8, i, c))
            return false;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes += char(c);
            continue;
        }
        int found = -1;
        // The entries are all different, so at most one matches: U+20AC gives index 0 and byte
        // 0x80, while U+0080 is not in the table and fails.
        for (int k = 0; k < 32; ++k)
            if (HighTable[k] == c)
                found = k;
        if (found < 0)
            return false;
        bytes += char(0x80 + found);
    }
    return true;
}

std::string windows1252ToUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        appendUtf8(out, (b >= 0x80 && b < 0xA0) ? HighTable[b - 0x80] : char32_t(b));
    }
    return out;
}

bool Registry::toCodePage(const std::string& utf8, std::string& bytes) const { return utf8ToWindows1252(utf8, bytes); }

std::string Registry::fromCodePage(const std::string& bytes) const { return windows1252ToUtf8(bytes); }

} // namespace platform

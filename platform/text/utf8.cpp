// SPDX-License-Identifier: GPL-3.0-or-later
#include "utf8.h"

namespace platform::text {

// Converts between UTF-8 bytes and code points, one character at a time. nextCodePoint takes the
// length from the lead byte and moves i only on success, so a caller can step over a bad byte
// itself; i must be below s.size().
bool nextCodePoint(std::string_view s, std::size_t& i, char32_t& c)
{
    const unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    char32_t cp = 0;
    if (b < 0x80) {
        cp = b;
    } else if ((b & 0xE0) == 0xC0) {
        cp = b & 0x1F;
        extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
        cp = b & 0x0F;
        extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
        cp = b & 0x07;
        extra = 3;
    } else {
        return false;
    }
    // The last byte needed is at i + extra: a lone 0xC3 at the end gives 0 + 1 >= 1 and is
    // refused.
    if (i + extra >= s.size())
        return false;
    for (std::size_t k = 1; k <= extra; ++k) {
        const unsigned char cont = static_cast<unsigned char>(s[i + k]);
        if ((cont & 0xC0) != 0x80)
            return false;
        // Each continuation byte adds six bits: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (cont & 0x3F);
    }
    c = cp;
    i += extra + 1;
    return true;
}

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

} // namespace platform::text

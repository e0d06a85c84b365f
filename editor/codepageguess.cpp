// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepageguess.h"

#include <algorithm>

namespace editor {

namespace {

bool isAsciiLetter(unsigned char b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
bool isBox(unsigned char b) { return b >= 0xB0 && b <= 0xDF; }
// Box drawing in 437 where 850 has letters (Á Â À ã Ã ð Ð Ê Ë È ı Í Î Ï ¦ Ì) and 437 has
// the double-and-single boxes.
bool is437Only(unsigned char b)
{
    return (b >= 0xB5 && b <= 0xB7) || b == 0xC6 || b == 0xC7 || (b >= 0xD0 && b <= 0xD8) || b == 0xDD || b == 0xDE;
}

// Whether the bytes beyond ASCII all make UTF-8 characters (of two to four bytes, no overlong
// form, no surrogate); multi counts the characters.
bool isUtf8(std::string_view s, std::size_t& multi)
{
    multi = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t n;
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF)
            n = 1;
        else if (b >= 0xE0 && b <= 0xEF) {
            n = 2;
            if (b == 0xE0)
                low = 0xA0;
            if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3;
            if (b == 0xF0)
                low = 0x90;
            if (b == 0xF4)
                high = 0x8F;
        } else
            return false;
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size())
                return multi > 0;   // cut off at the end of the sample
            const auto c = static_cast<unsigned char>(s[i + k]);
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
                return false;
        }
        ++multi;
        i += n + 1;
    }
    return true;
}

} // namespace

Guess guess(std::string_view bytes, std::size_t most)
{
    const std::string_view s = bytes.substr(0, std::min(most, bytes.size()));
    if (std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return Guess::None;
    std::size_t multi = 0;
    if (isUtf8(s, multi) && multi > 0)
        return Guess::Utf8;

    // Signs of an OEM page against signs of 1252 text.
    std::size_t oem = 0, ansi = 0;
    bool only437 = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80)
            continue;
        const unsigned char before = i > 0 ? static_cast<unsigned char>(s[i - 1]) : ' ';
        const unsigned char after = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : ' ';
        // Bytes 1252 leaves unassigned are letters in the OEM pages (ü ì Å É Ø).
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
            oem += 2;
        } else if (isBox(b) && (isBox(before) || isBox(after))) {
            // A run of box drawing; 1252 has capitals and signs there, seldom side by side.
            ++oem;
            if (is437Only(b))
                only437 = true;
        } else if (b <= 0xA5 && isAsciiLetter(before) && isAsciiLetter(after) && b != 0x92) {
            // An OEM letter inside a word ("caf\x82s"); 1252 has punctuation there, but for
            // the apostrophe of "don't".
            ++oem;
        } else if (b >= 0xC0 && (isAsciiLetter(before) || isAsciiLetter(after))) {
            // A 1252 letter in a word ("caf\xE9").
            ++ansi;
        }
    }
    if (oem < 2 || oem <= 2 * ansi)
        return Guess::None;
    return only437 ? Guess::Oem437 : Guess::Oem850;
}

const char* number(Guess guess)
{
    switch (guess) {
    case Guess::Oem850:
        return "850";
    case Guess::Oem437:
        return "437";
    case Guess::Utf8:
        return "65001";
    case Guess::None:
        break;
    }
    return "";
}

} // namespace editor

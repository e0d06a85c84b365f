// SPDX-License-Identifier: GPL-3.0-or-later
#include "letters.h"

#include "utf8.h"

#include <algorithm>
#include <vector>

namespace platform::text {

namespace {

// Maps characters to upper case through a range table and compares UTF-8 texts by the results.
// Each comparison turns both texts into code point lists with upperCodePoints, which calls upper
// on each decoded character, and then compares the lists element by element. caseKey writes the
// same list back as bytes. The binary search in upper needs UpperRanges sorted by first.
struct Range {
    char32_t first, last;
    int delta;
    unsigned stride;
};

const Range UpperRanges[] = {
#include "uppercase.inc"
};

// Code points of a UTF-8 text, upper-cased; a stray byte as a value outside Unicode, where it
// cannot meet a real character.
std::vector<char32_t> upperCodePoints(std::string_view s)
{
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t c;
        if (nextCodePoint(s, i, c)) {
            out.push_back(upper(c));
        } else {
            out.push_back(0x110000u + static_cast<unsigned char>(s[i]));
            ++i;
        }
    }
    return out;
}

} // namespace

char32_t upper(char32_t c)
{
    if (c < 128)
        return c >= U'a' && c <= U'z' ? c - 32 : c;
    const Range* end = std::end(UpperRanges);
    const Range* r = std::upper_bound(std::begin(UpperRanges), end, c,
                                      [](char32_t v, const Range& range) { return v < range.first; });
    if (r == std::begin(UpperRanges))
        return c;
    // upper_bound found the first range that begins after c, so the one before it is the only
    // candidate.
    --r;
    // With first 0x101 and stride 2, 0x103 is mapped but 0x102 is returned as it is.
    if (c > r->last || (c - r->first) % r->stride != 0)
        return c;
    return char32_t(int(c) + r->delta);
}

bool equalIgnoringCase(std::string_view a, std::string_view b) { return upperCodePoints(a) == upperCodePoints(b); }

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    const std::vector<char32_t> t = upperCodePoints(text), p = upperCodePoints(prefix);
    // The size test must come first, since std::equal reads p.size() elements from t.
    return t.size() >= p.size() && std::equal(p.begin(), p.end(), t.begin());
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    const std::vector<char32_t> t = upperCodePoints(text), s = upperCodePoints(suffix);
    return t.size() >= s.size() && std::equal(s.begin(), s.end(), t.end() - std::ptrdiff_t(s.size()));
}

std::string caseKey(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : upperCodePoints(text)) {
        // A stray byte 0xFF was stored as 0x1100FF and comes back here as the same single byte.
        if (c >= 0x110000u)
            out += char(c - 0x110000u);
        else
            appendUtf8(out, c);
    }
    return out;
}

} // namespace platform::text

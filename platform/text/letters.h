// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Letter case as the Windows shell and environment ignore it: each character is upper-cased on
// its own by the simple Unicode mapping (never "SS" for a sharp s), and then compared exactly.

#include <string>
#include <string_view>

namespace platform::text {

// The upper case of a code point; the code point itself when it has none.
char32_t upper(char32_t c);
// The upper case of a UTF-16 unit or surrogate pair that stays the same length: a mapping that
// would leave or enter the supplementary planes is not taken, so that a position found in an
// upper-cased text is the same position in the text itself.
inline char32_t upperSameLength(char32_t c)
{
    if (c < 128)   // the common case, without the table
        return c >= U'a' && c <= U'z' ? c - 32 : c;
    const char32_t u = upper(c);
    return (u > 0xFFFF) == (c > 0xFFFF) ? u : c;
}

// UTF-8 texts. A byte that starts no valid sequence stands for itself, so that a malformed
// text still equals itself only.
bool equalIgnoringCase(std::string_view a, std::string_view b);
// The first characters of text, as many as prefix has, equal prefix ignoring letter case.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);
bool endsWithIgnoringCase(std::string_view text, std::string_view suffix);
// The text upper-cased, as UTF-8: a key under which texts that differ only in letter case meet.
std::string caseKey(std::string_view text);

} // namespace platform::text

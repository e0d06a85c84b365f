// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8, the form texts take between the parts of the program that do without the toolkit.

#include <string>
#include <string_view>

namespace platform::text {

// The code point that starts at i, i moved past it; false, i unchanged, for a malformed or cut
// sequence.
bool nextCodePoint(std::string_view s, std::size_t& i, char32_t& c);
void appendUtf8(std::string& out, char32_t c);

} // namespace platform::text

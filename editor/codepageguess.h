// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A guess, from a file's bytes, that it was written in another code page than Windows-1252:
// an OEM page of DOS (box drawing and accented letters in 0x80..0xDF, which 1252 shows as
// stray signs) or UTF-8. Only a guess, offered to the user; nothing is read differently unasked.
// No Qt here, like the other rules of a file's bytes.

#include <cstddef>
#include <string_view>

namespace editor {

enum class Guess {
    None,     // nothing beyond ASCII, or what is there reads as 1252 text
    Oem850,   // DOS Latin-1: accented letters and the common box drawing
    Oem437,   // DOS United States: box drawing that 850 has letters for
    Utf8,     // every byte beyond ASCII is part of a UTF-8 character, and there are some
};

// Looks at the first `most` bytes (a guess needs no more, and a load does not wait for it).
Guess guess(std::string_view bytes, std::size_t most = 1 << 20);

// The code page number of a guess: "850", "437", "65001"; "" for none.
const char* number(Guess guess);

} // namespace editor

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line ends of a file as it was read: which of CR LF, a lone CR and a lone LF it holds.
// A line ends at CR LF or at a lone CR; a lone LF stays inside its line (a file written with
// LF alone reads as one long line). No Qt here, like the other rules of batch text.

#include <cstddef>
#include <string_view>

namespace editor {

enum class Form {
    None,       // no line break at all
    CrLf,       // CR LF only
    Cr,         // lone CR only
    LfInside,   // lone LF only: the breaks stay inside lines
    Mixed,      // more than one kind
};

struct Counts {
    std::size_t crlf = 0;
    std::size_t cr = 0;   // a CR not followed by LF
    std::size_t lf = 0;   // an LF not preceded by CR
    Form form() const;
};

// One pass over the bytes of the file (in any 8-bit code page CR is 0x0D and LF 0x0A).
Counts count(std::string_view fileBytes);

// The words the program shows for a form: "CR LF", "CR", "LF inside lines", "Mixed", "".
const char* name(Form form);

} // namespace editor

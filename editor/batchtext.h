// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules of batch text, on the bytes of a file in its 8-bit code page: how a file's lines
// are collected and how a file is made from the editor text. In every 8-bit code page CR is
// 0x0D and LF is 0x0A, so the rules apply before decoding and after encoding. No Qt here: the
// same writer serves the Windows backend's checks.

#include "editor/lineends.h"

#include <string>
#include <string_view>

namespace editor {

// The lines of a file, each followed by CR LF. A line ends at CR LF or at a lone CR; a lone LF
// stays inside its line; the last line may lack a break. A last line that ends in a lone LF
// keeps it as its break, with no CR LF after it, so that the file is written back unchanged.
std::string collectLines(std::string_view fileBytes);

// What a file's bytes hold that its text, saved, would not give back as they were, and what
// makes a file look like no text at all.
struct ByteNotes {
    std::size_t firstLoneCrLine = 0;   // the first line ending in a lone CR (written as CR LF); from 1, 0: none
    std::size_t ctrlZLine = 0;         // the file ends in ^Z, and a save adds a line break after it; 0: no
    bool hasNul = false;
    bool mostlyControl = false;        // control bytes (not tab, line ends, form feed, ^Z, ESC) over a quarter
                                       // of the file's first 64 KiB
    bool looksBinary() const { return hasNul || mostlyControl; }
};
// ends: the line ends of the same bytes (editor::count).
ByteNotes noteBytes(std::string_view fileBytes, const editor::Counts& ends);

// What the trailer prints at a run's end: seen in a run's output, the batch ran to its end.
inline constexpr const char* EndMarker = "*** Quillan File Finished!";

// The trailer that makes a run announce its end and wait for a key. A run's own token (letters
// and digits), when given, follows the announcement after a blank: output of the batch's own
// cannot pass for the end of this run.
std::string pauseTrailer(std::string_view token = {});

// The bytes of a file written from the (encoded) editor text: the text, CR LF unless the text
// already ends in a line break (CR LF, a lone CR or a lone LF; an empty text gets it), and the
// trailer when asked.
std::string fileBytes(std::string_view encodedText, bool withPause, std::string_view token = {});

// The bytes of a file written from a selection (Copy To): the text and CR LF, always.
std::string selectionBytes(std::string_view encodedText);

} // namespace editor

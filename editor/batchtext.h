#pragma once
// The rules of batch text, on the bytes of a file in its 8-bit code page: how a file's lines
// are collected and how a file is made from the editor text. In every 8-bit code page CR is
// 0x0D and LF is 0x0A, so the rules apply before decoding and after encoding. No Qt here: the
// same writer serves the Windows backend's checks.

#include <string>
#include <string_view>

namespace batchtext {

// The lines of a file, each followed by CR LF. A line ends at CR LF or at a lone CR; a lone LF
// stays inside its line; the last line may lack a break.
std::string collectLines(std::string_view fileBytes);

// The trailer that makes a run announce its end and wait for a key. A run's own token (letters
// and digits), when given, follows the announcement after a blank: output of the batch's own
// cannot pass for the end of this run.
std::string pauseTrailer(std::string_view token = {});

// The bytes of a file written from the (encoded) editor text: the text, CR LF unless the text
// already ends in a line break (an empty text gets it), and the trailer when asked.
std::string fileBytes(std::string_view encodedText, bool withPause, std::string_view token = {});

// The bytes of a file written from a selection (Copy To): the text and CR LF, always.
std::string selectionBytes(std::string_view encodedText);

} // namespace batchtext

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a run showed, as text for the Runs panel: line ends and terminal control sequences gone,
// and only the last lines of a very long one.

#include <QString>

#include <string_view>

namespace run {

inline constexpr int MaxTranscriptLines = 10000;

// CR LF and lone CRs become line feeds; the control sequences a terminal acts on (colours,
// cursor moves, titles) are dropped. Linear in the text.
QString plainTranscript(const QString& shown);

// Keeps the last maxLines lines of text; returns how many lines went before them.
int keepLastLines(QString& text, int maxLines);

// Where the last maxLines lines of bytes start (lines end in LF, in every code page and in
// UTF-8 alike): only that much of a long output need be decoded. 0 for a shorter output.
std::size_t startOfLastLines(std::string_view bytes, int maxLines);

} // namespace run

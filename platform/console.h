// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's standard output and error, for the options that print a text and end.
// No Qt here: the Windows backend writes with the Windows API alone.

#include <string>

namespace platform {

// Writes UTF-8 text as it stands. A Windows program of the window kind has no console of its
// own; it writes to the handles it was given, else to the console it was started from.
// Nothing is reported when there is nowhere to write.
void writeStandardOutput(const std::string& text);
void writeStandardError(const std::string& text);

} // namespace platform

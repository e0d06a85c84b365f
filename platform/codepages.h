// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The code pages of this system, made from its own converter: on Linux the toolkit's (ICU), on
// Windows the system's. No toolkit types here, so that the parts without it share the tables.

#include "platform/text/codepage.h"

#include <string>

namespace platform {

// The 8-bit code page of batch text, of registry scripts and of the registry's 8-bit
// interface: on Windows the ANSI code page; elsewhere the one the environment variable
// QUILLAN_CODEPAGE names, else Windows-1252.
platform::text::CodePage systemCodePage();

// A code page by number ("1252", "437") or converter name ("windows-1252", "IBM850"); an
// empty or unknown name gives Windows-1252.
platform::text::CodePage codePageNamed(const std::string& name);

// The code page the command interpreter's console reads a batch file in: on Windows that of a
// new console (the user's console settings, else the OEM code page: 850, 437...); elsewhere
// the one the environment variable
// QUILLAN_CONSOLE_CODEPAGE names; empty when it is not known.
std::string consoleCodePage();

} // namespace platform

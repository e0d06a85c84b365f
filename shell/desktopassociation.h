// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Making this program the desktop's handler for batch files on freedesktop.org desktops (the
// counterpart of the registry association): a desktop entry with the Edit and Run actions, the
// batch file types, and the user's default application for them. Only "quillan REGISTER" does
// this; ordinary starts leave the desktop's choices alone. Plain C++.

#include <string>
#include <vector>

namespace platform {
class DesktopFiles;
struct Services;
} // namespace platform

namespace shell {

// The name of the desktop entry, the same for the installed one and the one written here.
inline const char* const DesktopEntryId = "org.quillan.Quillan.desktop";
// The types of batch files, and the name of their definitions in mime/packages.
const std::vector<std::string>& BatchMimeTypes();
inline const char* const MimePackageName = "org.quillan.Quillan.xml";

// A program path as one argument of a desktop entry's Exec line, quoted and escaped as the
// entry format asks; "" when the path cannot stand there (not UTF-8, or a control character).
std::string DesktopExecArgument(const std::string& path);

// Why a program at path cannot be named in a desktop entry so that every desktop starts it
// (not UTF-8, a control character, a %), or nullptr when it can.
const char* UnnameablePath(const std::string& path);

// The desktop entry for the program at programPath: its main command edits the file, its
// actions Edit and Run are the association's edit and open commands. "" when the path cannot
// be written into an entry (UnnameablePath).
std::string DesktopEntryText(const std::string& programPath);

// The type definitions of .bat and .cmd files.
std::string MimePackageText();

// The program's icon as SVG, for the icon theme under the name "quillan".
std::string IconSvgText();

// The text of a mimeapps.list with this entry first among the default applications of each
// type. The applications it named before follow, and every other line stays as it was.
std::string SetDefaultApplications(const std::string& mimeapps, const std::string& desktopId,
                                   const std::vector<std::string>& types);

// Writes the user's desktop entry for this program, the type definitions and the icon unless
// the system has them, and sets the user's defaults (through xdg-mime when it is installed, else in
// mimeapps.list directly; through a link, in the file it leads to). False, with the cause, when
// any of it could not be done: a program path that no entry can name exactly, a read-only
// mimeapps.list, a link to a folder that does not exist.
// With a package's program (SystemEntryServes, shell/unregister.h) the package's entry serves,
// and no entry is written for the user.
bool RegisterWithDesktop(const platform::Services& services, platform::DesktopFiles& desktop, std::string& error);

} // namespace shell

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Undoing "quillan REGISTER" for this user, and telling a system installation from one of the
// user's own. Plain C++.

#include <string>
#include <vector>

namespace platform {
class DesktopFiles;
struct Services;
} // namespace platform

namespace shell {

// Whether the desktop entry installed for the whole system (by a package) serves this program:
// a system data folder D holds the entry, and the program lies below D's parent (/usr/share,
// /usr/lib/quillan/quillan). REGISTER then only sets the user's defaults: a copy of the entry in
// the user's folder would shadow the installed one and outlive the package's removal.
bool SystemEntryServes(const platform::Services& services, const platform::DesktopFiles& desktop);

// The text of a mimeapps.list without desktopId among the applications of the given types, in
// its default and added sections; a line left naming none goes. Every other line stays.
std::string RemoveApplication(const std::string& mimeapps, const std::string& desktopId,
                              const std::vector<std::string>& types);

// Takes away what REGISTER wrote for this user: the entry, the type definitions and the icon
// when they are the ones it writes, and the entry from the user's choices. False, with the
// cause, when a file could not be read or written.
bool UnregisterFromDesktop(const platform::Services& services, platform::DesktopFiles& desktop, std::string& error);

// Imports the backup of the batch file association taken before this program made itself the
// handler, but only while the association still names this program's folder: one the user or
// another program set since stays. The two registry scripts beside the program go afterwards.
bool UndoBatAssociation(const platform::Services& services, std::string& error);

} // namespace shell

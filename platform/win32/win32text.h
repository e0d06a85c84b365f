// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8 texts of the program against the UTF-16 texts of the Windows API, and the few lookups
// the Windows backends share.

#include <string>

namespace platform::win32 {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);
// A path as the file functions take it: a full path past the old limit of 260 characters in
// the long form ("\\?\C:\...", "\\?\UNC\server\share\..."), which the system then takes
// as it stands; shorter ones, and names of devices, as they are.
std::wstring systemPath(const std::string& utf8);
std::wstring longForm(const std::wstring& path);
// The system's description of an error code, without its final line break.
std::string describe(unsigned long error);
// The folder of this program's file, without a final separator; empty if it cannot be learnt.
std::wstring programFolder();
// The user's local application data folder, which the user's profile keeps from other users;
// empty if it cannot be learnt.
std::wstring localAppData();
// Whether what path names (a link itself, not what it leads to) belongs to this user: to the
// user, or to the owner the user's token gives to what it makes (an administrators' group).
bool ownedByThisUser(const std::wstring& path);

} // namespace platform::win32

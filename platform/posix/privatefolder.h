// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The checks on folders that hold files of fixed name (the recording, the help viewer's socket),
// where a folder others can write into would let them plant or replace a file or a link.

#include <string>

namespace platform {

enum class FolderState { Private, Missing, NotAFolder, OtherOwner, OpenToOthers };

// Whether path names a folder of this user's that no other user can write into; a link to
// such a folder will do.
bool isUnsharedFolder(const std::string& path);

// Makes the folder (owner only) when it is missing, then looks at the folder itself, not at
// what a link there leads to: it must be a folder, this user's own, closed to every other user.
FolderState makePrivateFolder(const std::string& path);

// The folder as it really is (links resolved), when it and every folder above it are safe
// from other users: each is this user's or the superuser's, and none lets others rename what
// is in it (writable by others without the sticky bit). Empty when that is not so: another
// user could swap the folder, or one above it, for a link while it is in use.
std::string safeFolderPath(const std::string& path);

// A folder of this user's, closed to every other user, for files of ours in base: base/name
// when it is such a folder or can be made one. Anyone may make base/name first (a folder of
// theirs, one open to others, a link, a file), so that is passed over, not an error: then
// the first such private folder among base/name-XXXXXX is taken, in the order of the names,
// or a new one is made with mkdtemp. Only this user (or the superuser) can make a folder of
// this user's, so every program of the user's that asks for the same base and name is led
// to the same folder. Empty, with errno set, when base takes no new folder.
std::string ownPrivateFolder(const std::string& base, const std::string& name);

} // namespace platform

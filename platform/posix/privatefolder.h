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

} // namespace platform

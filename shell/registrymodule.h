// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The registry module: reading the shell's batch file association, and writing the registry
// scripts that the registry editor imports. The program never writes the registry itself.
// Texts are UTF-8; the registry and the scripts are in the registry's 8-bit code page.

#include "platform/registry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform::text {
class CodePage;
}

namespace platform {
class FileSystem;
struct Services;
} // namespace platform

namespace shell {

// The read rights alone (KEY_READ): a user may read the machine's classes but not change
// them, and a key opened for more than reading would not open at all.
constexpr std::uint32_t RegistryAccess = 0x20019;

// Where the association is made: in the classes of every user (HKEY_CLASSES_ROOT as the
// scripts name it), or, where this process may not change those, in the user's own
// (HKEY_CURRENT_USER\Software\Classes), for batch files and command scripts both.
enum class Scope { Machine, User };
inline const char* const UserClassesRoot = "HKEY_CURRENT_USER\\Software\\Classes";

inline const char* const OpenCommandKey = "batfile\\shell\\open\\command";
inline const char* const EditCommandKey = "batfile\\shell\\edit\\command";
inline const char* const DefaultIconKey = "batfile\\DefaultIcon";
inline const char* const AssociationScriptName = "Register Quillan.Reg";
inline const char* const BackupScriptName = "Register Original BatFile.Reg";

// Reads a value under HKEY_CLASSES_ROOT ("" names the default value). A text gives its
// characters (up to its first zero byte), a 32-bit number "0x" and eight
// hexadecimal digits, any other type "". A missing key or value, or a text stored as its
// terminating zero alone, is a failure: false and "".
bool GetRegString(platform::Registry& registry, const std::string& keyPath, const std::string& valueName,
                  std::string& out);
// The value's text, or "" when it cannot be read.
std::string GetRegValue(platform::Registry& registry, const std::string& keyPath, const std::string& valueName);

// Escapes a text for a REGEDIT4 string: backslash and double quote get a backslash.
std::string RegEscape(const std::string& text);

// The fourteen lines of a script that sets the open command, the edit command and the icon of
// batch files, and the empty NullFile. A value holding a line break or another control
// character is written as its stored bytes (hex(1):...) so that it cannot end its line.
// Nothing when a text has no place in the code page.
std::optional<std::string> RegFileBytes(const platform::text::CodePage& codePage, const std::string& openCommand,
                                        const std::string& editCommand, const std::string& icon);

// One value of a script: a text, or a value of another type (an expandable text, a number)
// kept as its type and stored bytes, so that importing the script gives it back exactly.
struct RegScriptValue {
    std::string text;
    std::optional<platform::Registry::Value> stored;
    RegScriptValue(std::string t = std::string()) : text(std::move(t)) {}
};

// The same script from values of any type; a stored value is written as hex(type):bytes.
std::optional<std::string> RegFileBytes(const platform::text::CodePage& codePage, const RegScriptValue& openCommand,
                                        const RegScriptValue& editCommand, const RegScriptValue& icon);

// Writes that script, replacing any file of the name; false when it could not be written.
bool WriteRegFile(const platform::Services& services, const std::string& path, const std::string& openCommand,
                  const std::string& editCommand, const std::string& icon);
bool WriteRegFile(const platform::Services& services, const std::string& path, const RegScriptValue& openCommand,
                  const RegScriptValue& editCommand, const RegScriptValue& icon);

// The program folder, the separator and the platform's name of the program ("quillan.exe").
std::string ProgramExecutablePath(const platform::Services& services);

// The folder that holds the two scripts: the program folder where a file can be made there,
// else the user's own folder of the program (%LOCALAPPDATA%\Quillan); "" when neither.
std::string ScriptFolder(const platform::Services& services);

// The association script of the user's own classes: the open command, the edit command and the
// icon of batch files (batfile) and command scripts (cmdfile).
std::optional<std::string> UserRegFileBytes(const platform::text::CodePage& codePage, const std::string& openCommand,
                                            const std::string& editCommand, const std::string& icon);

// The backup of the user's own classes of batch files and command scripts: each value the user
// had, and the removal of each key the user had not, so that importing it leaves the user's
// classes as they were (the machine's then serve again).
std::optional<std::string> UserBackupBytes(const platform::text::CodePage& codePage, platform::Registry& registry);

// Backs up the association in force into the backup script, unless that script exists.
// A value that is not a plain text is backed up with its type and bytes. True when a backup
// is in place afterwards. Without a folder: the program folder, for every user.
bool SaveOriginalAssociation(const platform::Services& services);
bool SaveOriginalAssociation(const platform::Services& services, const std::string& folder, Scope scope);

// Writes the association script that points batch files at this program.
bool WriteAssociationRegFile(const platform::Services& services);
bool WriteAssociationRegFile(const platform::Services& services, const std::string& folder, Scope scope);

// The scope a script was written for, from its text.
Scope ScriptScope(const std::string& script);

} // namespace shell

// SPDX-License-Identifier: GPL-3.0-or-later
#include "registrymodule.h"

#include "platform/codepages.h"
#include "platform/filesystem.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/services.h"

#include <cstdio>

namespace shell {

namespace {

constexpr const char* CrLf = "\r\n";

bool hasControlCharacter(const std::string& text)
{
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative and pass the test below
        // 0x20; the cast keeps accented letters from counting as control characters.
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            return true;
    }
    return false;
}

// "@=hex(type):" and the bytes, comma-separated, on one line.
void appendStoredLine(std::string& script, std::uint32_t type, const std::string& bytes)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "@=hex(%x):", static_cast<unsigned>(type));
    script += hex;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The comma goes before every byte but the first, so 61 0a 00 becomes 61,0a,00 with none
        // trailing.
        std::snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", static_cast<unsigned char>(bytes[i]));
        script += hex;
    }
    script += CrLf;
}

// "@=" and the value, in the script's bytes.
bool appendValueLine(std::string& script, const platform::text::CodePage& codePage, const shell::RegScriptValue& v)
{
    // Stored bytes take precedence over the text and skip the code page, so they go into the
    // script unchanged.
    if (v.stored) {
        appendStoredLine(script, v.stored->type, v.stored->data);
        return true;
    }
    const std::string& value = v.text;
    std::string bytes;
    if (hasControlCharacter(value)) {
        // A quoted string would carry the break into the script and end the line there.
        if (!codePage.toCodePage(value, bytes))
            return false;
        // The hex form carries the raw data, so the terminating zero that a quoted string leaves
        // implicit is added here: a, line feed, b gives 61,0a,62,00.
        appendStoredLine(script, platform::Registry::Sz, bytes + '\0');
        return true;
    }
    // Escaped before encoding: in a double-byte code page a backslash byte can be half of a
    // character, and must not be doubled.
    if (!codePage.toCodePage(RegEscape(value), bytes))
        return false;
    // Nothing has been appended before this point, so a value that cannot be encoded leaves the
    // script as it was. The value C:\a comes out as @="C:\\a".
    script += "@=\"";
    script += bytes;
    script += "\"";
    script += CrLf;
    return true;
}

// A default value as the backup keeps it: a text as GetRegValue reads it, any other type
// (read as "" there) with its stored bytes, so that the backup restores it.
RegScriptValue originalValue(platform::Registry& registry, const char* key)
{
    platform::Registry::Value stored;
    if (registry.query(key, "", RegistryAccess, stored) == platform::Registry::Status::Ok
        && stored.type != platform::Registry::Sz) {
        RegScriptValue v;
        v.stored = stored;
        return v;
    }
    return RegScriptValue(GetRegValue(registry, key, ""));
}

} // namespace

// False means there is no usable value, and out is then empty. True can also come with an empty
// out, so a caller that must tell missing from empty has to look at the result.
bool GetRegString(platform::Registry& registry, const std::string& keyPath, const std::string& valueName,
                  std::string& out)
{
    out.clear();
    platform::Registry::Value value;
    if (registry.query(keyPath, valueName, RegistryAccess, value) != platform::Registry::Status::Ok)
        return false;

    if (value.type == platform::Registry::Sz) {
        // Only an empty text stored as its terminating zero alone counts as missing. A text
        // ends at its first zero, as the system's own readers take it.
        if (value.data.size() == 1)
            return false;
        // Without a zero in the data, find gives npos and substr takes all of it, so unterminated
        // text is read too.
        out = platform::systemCodePage().fromCodePage(value.data.substr(0, value.data.find('\0')));
        return true;
    }
    if (value.type == platform::Registry::Dword) {
        if (value.data.size() != 4)
            return false;
        // The bytes are stored lowest first, so the loop starts at the last one: 34 12 00 00 gives
        // 0x1234 and the text 0x00001234.
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i)
            n = (n << 8) | static_cast<unsigned char>(value.data[std::size_t(i)]);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(n));
        out = hex;
        return true;
    }
    // Any other type counts as present but has no text here. EnsureBatAssociation therefore
    // carries on with an empty edit command, where a missing one would make it stop.
    return true;
}

// Missing, unusable and empty values all become "" here.
std::string GetRegValue(platform::Registry& registry, const std::string& keyPath, const std::string& valueName)
{
    std::string out;
    return GetRegString(registry, keyPath, valueName, out) ? out : std::string();
}

// Meant for text not yet encoded, because it works byte by byte: C:\a "b" becomes C:\\a \"b\".
std::string RegEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

std::optional<std::string> RegFileBytes(const platform::text::CodePage& codePage, const std::string& openCommand,
                                        const std::string& editCommand, const std::string& icon)
{
    return RegFileBytes(codePage, RegScriptValue(openCommand), RegScriptValue(editCommand), RegScriptValue(icon));
}

// One value that the code page cannot hold gives nullopt for the whole script, so no half script
// with a bare section header gets out.
std::optional<std::string> RegFileBytes(const platform::text::CodePage& codePage, const RegScriptValue& openCommand,
                                        const RegScriptValue& editCommand, const RegScriptValue& icon)
{
    std::string s;
    s.append("REGEDIT4").append(CrLf).append(CrLf);
    s.append("[HKEY_CLASSES_ROOT\\batfile\\shell\\open\\command]").append(CrLf);
    if (!appendValueLine(s, codePage, openCommand))
        return std::nullopt;
    s.append(CrLf);
    s.append("[HKEY_CLASSES_ROOT\\batfile\\shell\\edit\\command]").append(CrLf);
    if (!appendValueLine(s, codePage, editCommand))
        return std::nullopt;
    s.append(CrLf);
    s.append("[HKEY_CLASSES_ROOT\\batfile\\DefaultIcon]").append(CrLf);
    if (!appendValueLine(s, codePage, icon))
        return std::nullopt;
    s.append(CrLf);
    // NullFile makes the shell's New menu create an empty file for .bat.
    s.append("[HKEY_CLASSES_ROOT\\.bat\\ShellNew]").append(CrLf);
    s.append("\"NullFile\"=\"\"").append(CrLf);
    s.append(CrLf);
    return s;
}

bool WriteRegFile(const platform::Services& services, const std::string& path, const std::string& openCommand,
                  const std::string& editCommand, const std::string& icon)
{
    return WriteRegFile(services, path, RegScriptValue(openCommand), RegScriptValue(editCommand),
                        RegScriptValue(icon));
}

bool WriteRegFile(const platform::Services& services, const std::string& path, const RegScriptValue& openCommand,
                  const RegScriptValue& editCommand, const RegScriptValue& icon)
{
    // On nullopt the && below skips the write, so a file already at path is left alone.
    const std::optional<std::string> bytes = RegFileBytes(platform::systemCodePage(), openCommand, editCommand, icon);
    std::string error;
    return bytes && services.files->writeFile(path, *bytes, error);
}

// The path is unquoted: it serves as the icon value and in the desktop entry, while commands go
// through quotedProgram.
std::string ProgramExecutablePath(const platform::Services& services)
{
    const platform::FileSystem& files = *services.files;
    return files.programDir() + files.separator() + services.processes->programFileName("quillan");
}

namespace {

const char* const ClassNames[] = {"batfile", "cmdfile"};
// UserRegFileBytes pairs these with its values by position, so the order must stay open, edit,
// icon. UserBackupBytes walks the same two lists, so the backup covers each key the user's
// association script sets.
const char* const ClassValueKeys[] = {"shell\\open\\command", "shell\\edit\\command", "DefaultIcon"};

// A key's section: its name in brackets, then its default value.
bool appendSection(std::string& s, const platform::text::CodePage& codePage, const std::string& key, const RegScriptValue& v)
{
    s.append("[").append(key).append("]").append(CrLf);
    if (!appendValueLine(s, codePage, v))
        return false;
    s.append(CrLf);
    return true;
}

std::string userKey(const std::string& key) { return std::string(UserClassesRoot) + "\\" + key; }

bool writeBytes(const platform::Services& services, const std::string& path, const std::optional<std::string>& bytes)
{
    std::string error;
    return bytes && services.files->writeFile(path, *bytes, error);
}

// The program's path as the commands name it: quoted when it holds a blank, or the shell could
// start a program named by its first part ("C:\Program.exe") in place of this one.
std::string quotedProgram(const platform::Services& services)
{
    std::string program = ProgramExecutablePath(services);
    if (program.find_first_of(" \t") != std::string::npos)
        program = "\"" + program + "\"";
    return program;
}

} // namespace

// The backup and the association script both go here, and EnsureBatAssociation starts the import
// in this folder with the bare script name. The result can be empty, which callers have to check.
std::string ScriptFolder(const platform::Services& services)
{
    const std::string dir = services.files->programDir();
    if (services.files->canCreateIn(dir))
        return dir;
    return services.files->userProgramDataDir();
}

std::optional<std::string> UserRegFileBytes(const platform::text::CodePage& codePage, const std::string& openCommand,
                                            const std::string& editCommand, const std::string& icon)
{
    std::string s;
    s.append("REGEDIT4").append(CrLf).append(CrLf);
    // Same order as ClassValueKeys. Both classes get the same three values, six sections in all.
    const std::string values[] = {openCommand, editCommand, icon};
    for (const char* cls : ClassNames)
        for (int i = 0; i < 3; ++i)
            if (!appendSection(s, codePage, userKey(std::string(cls) + "\\" + ClassValueKeys[i]),
                               RegScriptValue(values[i])))
                return std::nullopt;
    return s;
}

// Builds a script that undoes the user's association on import. Each key gets one of three
// treatments: deleted if it was absent, its default removed if it had none, or its old value
// written back.
std::optional<std::string> UserBackupBytes(const platform::text::CodePage& codePage, platform::Registry& registry)
{
    using Status = platform::Registry::Status;
    // Only the user's own classes are asked; a merged view would copy the machine's values into
    // the user's.
    const auto User = platform::Registry::Classes::User;
    std::string s;
    s.append("REGEDIT4").append(CrLf).append(CrLf);
    for (const char* cls : ClassNames) {
        platform::Registry::Value v;
        if (registry.queryIn(User, cls, "", RegistryAccess, v) == Status::NoKey) {
            // The user had none of it: the whole class goes, keys made on the way included.
            s.append("[-").append(userKey(cls)).append("]").append(CrLf).append(CrLf);
            continue;
        }
        for (const char* sub : ClassValueKeys) {
            const std::string key = std::string(cls) + "\\" + sub;
            const Status status = registry.queryIn(User, key, "", RegistryAccess, v);
            if (status == Status::NoKey) {
                s.append("[-").append(userKey(key)).append("]").append(CrLf).append(CrLf);
                continue;
            }
            s.append("[").append(userKey(key)).append("]").append(CrLf);
            if (status != Status::Ok) {
                // The key exists but the query gave no default value; @=- removes the one the
                // association will have set and keeps the key.
                s.append("@=-").append(CrLf).append(CrLf);
                continue;
            }
            // Text is decoded here and encoded again by appendValueLine, which adds the escaping;
            // other types keep their bytes and type.
            RegScriptValue value;
            if (v.type == platform::Registry::Sz)
                value.text = codePage.fromCodePage(v.data.substr(0, v.data.find('\0')));
            else
                value.stored = v;
            if (!appendValueLine(s, codePage, value))
                return std::nullopt;
            s.append(CrLf);
        }
    }
    return s;
}

// The [- form has to count as well: when the user had neither class, UserBackupBytes writes
// nothing but deletions.
Scope ScriptScope(const std::string& script)
{
    return script.find("[HKEY_CURRENT_USER\\") != std::string::npos
                   || script.find("[-HKEY_CURRENT_USER\\") != std::string::npos
               ? Scope::User
               : Scope::Machine;
}

bool SaveOriginalAssociation(const platform::Services& services)
{
    return SaveOriginalAssociation(services, services.files->programDir(), Scope::Machine);
}

bool SaveOriginalAssociation(const platform::Services& services, const std::string& folder, Scope scope)
{
    const std::string path = folder + services.files->separator() + BackupScriptName;
    // An existing backup is never replaced. Once the association is in force, a second backup
    // would record this program's own commands and the earlier ones would be lost.
    if (services.files->exists(path))
        return true;
    platform::Registry& registry = *services.registry;
    if (scope == Scope::User)
        return writeBytes(services, path, UserBackupBytes(platform::systemCodePage(), registry));
    const RegScriptValue open = originalValue(registry, OpenCommandKey);
    const RegScriptValue edit = originalValue(registry, EditCommandKey);
    const RegScriptValue icon = originalValue(registry, DefaultIconKey);
    return WriteRegFile(services, path, open, edit, icon);
}

bool WriteAssociationRegFile(const platform::Services& services)
{
    return WriteAssociationRegFile(services, services.files->programDir(), Scope::Machine);
}

// Unlike the backup, this is written anew on each call, so it names the program's present path.
bool WriteAssociationRegFile(const platform::Services& services, const std::string& folder, Scope scope)
{
    const std::string program = quotedProgram(services);
    // Not a command line, so the path stays unquoted even when it holds a blank.
    const std::string icon = ProgramExecutablePath(services);
    const std::string path = folder + services.files->separator() + AssociationScriptName;
    if (scope == Scope::User)
        return writeBytes(services, path,
                          UserRegFileBytes(platform::systemCodePage(), program + " RUN %1 %*", program + " %1", icon));
    return WriteRegFile(services, path, program + " RUN %1 %*", program + " %1", icon);
}

} // namespace shell

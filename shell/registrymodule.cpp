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
        std::snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", static_cast<unsigned char>(bytes[i]));
        script += hex;
    }
    script += CrLf;
}

// "@=" and the value, in the script's bytes.
bool appendValueLine(std::string& script, const text::CodePage& codePage, const shell::RegScriptValue& v)
{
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
        appendStoredLine(script, platform::Registry::Sz, bytes + '\0');
        return true;
    }
    // Escaped before encoding: in a double-byte code page a backslash byte can be half of a
    // character, and must not be doubled.
    if (!codePage.toCodePage(RegEscape(value), bytes))
        return false;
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

std::string scriptPath(const platform::FileSystem& files, const char* name)
{
    return files.programDir() + files.separator() + name;
}

} // namespace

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
        out = platform::systemCodePage().fromCodePage(value.data.substr(0, value.data.find('\0')));
        return true;
    }
    if (value.type == platform::Registry::Dword) {
        if (value.data.size() != 4)
            return false;
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i)
            n = (n << 8) | static_cast<unsigned char>(value.data[std::size_t(i)]);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(n));
        out = hex;
        return true;
    }
    return true;
}

std::string GetRegValue(platform::Registry& registry, const std::string& keyPath, const std::string& valueName)
{
    std::string out;
    return GetRegString(registry, keyPath, valueName, out) ? out : std::string();
}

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

std::optional<std::string> RegFileBytes(const text::CodePage& codePage, const std::string& openCommand,
                                        const std::string& editCommand, const std::string& icon)
{
    return RegFileBytes(codePage, RegScriptValue(openCommand), RegScriptValue(editCommand), RegScriptValue(icon));
}

std::optional<std::string> RegFileBytes(const text::CodePage& codePage, const RegScriptValue& openCommand,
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
    const std::optional<std::string> bytes = RegFileBytes(platform::systemCodePage(), openCommand, editCommand, icon);
    std::string error;
    return bytes && services.files->writeFile(path, *bytes, error);
}

std::string ProgramExecutablePath(const platform::Services& services)
{
    const platform::FileSystem& files = *services.files;
    return files.programDir() + files.separator() + services.processes->programFileName("quillan");
}

bool SaveOriginalAssociation(const platform::Services& services)
{
    const std::string path = scriptPath(*services.files, BackupScriptName);
    if (services.files->exists(path))
        return true;
    platform::Registry& registry = *services.registry;
    const RegScriptValue open = originalValue(registry, OpenCommandKey);
    const RegScriptValue edit = originalValue(registry, EditCommandKey);
    const RegScriptValue icon = originalValue(registry, DefaultIconKey);
    return WriteRegFile(services, path, open, edit, icon);
}

bool WriteAssociationRegFile(const platform::Services& services)
{
    const platform::FileSystem& files = *services.files;
    std::string program = ProgramExecutablePath(services);
    const std::string icon = program;
    // Unquoted, a path with a blank would let the shell start a program named by its first
    // part ("C:\Program.exe") in place of this one.
    if (program.find_first_of(" \t") != std::string::npos)
        program = "\"" + program + "\"";
    return WriteRegFile(services, scriptPath(files, AssociationScriptName), program + " RUN %1 %*", program + " %1",
                        icon);
}

} // namespace shell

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

bool isTextType(std::uint32_t type)
{
    return type == platform::Registry::Sz || type == platform::Registry::ExpandSz;
}

bool hasControlCharacter(const std::string& text)
{
    for (const char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            return true;
    }
    return false;
}

// "@=" and the value, in the script's bytes.
bool appendValueLine(std::string& script, const text::CodePage& codePage, const std::string& value)
{
    std::string bytes;
    if (hasControlCharacter(value)) {
        // A quoted string would carry the break into the script and end the line there.
        if (!codePage.toCodePage(value, bytes))
            return false;
        script += "@=hex(1):";
        char hex[4];
        for (const char c : bytes) {
            std::snprintf(hex, sizeof hex, "%02x,", static_cast<unsigned char>(c));
            script += hex;
        }
        script += "00";
        script += CrLf;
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

    if (isTextType(value.type)) {
        // An empty text, stored as its terminating zero alone (or not even that), counts as
        // missing.
        std::string text = value.data.substr(0, value.data.find('\0'));
        if (value.data.size() <= 1 || text.empty())
            return false;
        if (value.type == platform::Registry::Sz)
            out = platform::systemCodePage().fromCodePage(text);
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
    const std::string open = GetRegValue(registry, OpenCommandKey, "");
    const std::string edit = GetRegValue(registry, EditCommandKey, "");
    const std::string icon = GetRegValue(registry, DefaultIconKey, "");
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

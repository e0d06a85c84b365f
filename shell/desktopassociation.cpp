// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopassociation.h"

#include "registrymodule.h"
#include "unregister.h"

#include "platform/desktop.h"
#include "platform/filesystem.h"
#include "platform/services.h"

#include <cstddef>

namespace shell {

namespace {

bool isUtf8(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        unsigned int cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size())
                return false;
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are not UTF-8.
        static const unsigned int least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

bool hasControl(const std::string& s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

// A value of type string: a backslash is written doubled.
std::string escapeValue(const std::string& s)
{
    std::string out;
    for (const char c : s) {
        if (c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string trim(const std::string& s)
{
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return std::string();
    const std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

bool isSectionHeader(const std::string& line) { return !line.empty() && trim(line).front() == '['; }

// The key of a "key=value" line, or "" for other lines.
std::string keyOf(const std::string& line)
{
    const std::string t = trim(line);
    if (t.empty() || t.front() == '#' || t.front() == '[')
        return std::string();
    const std::size_t eq = t.find('=');
    return eq == std::string::npos ? std::string() : trim(t.substr(0, eq));
}

// The entry first, then the others the line's value listed, each once.
std::string defaultsValue(const std::string& line, const std::string& desktopId)
{
    std::string value = line.substr(line.find('=') + 1);
    if (!value.empty() && value.back() == '\r')
        value.pop_back();
    std::vector<std::string> ids = {desktopId};
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t semi = value.find(';', start);
        if (semi == std::string::npos)
            semi = value.size();
        const std::string id = trim(value.substr(start, semi - start));
        bool seen = id.empty();
        for (const std::string& known : ids)
            seen = seen || known == id;
        if (!seen)
            ids.push_back(id);
        start = semi + 1;
    }
    std::string out;
    for (const std::string& id : ids)
        out += id + ";";
    return out;
}

} // namespace

const std::vector<std::string>& BatchMimeTypes()
{
    // The last is what guessing by content (file(1), used by xdg-open on some desktops) reports.
    static const std::vector<std::string> types = {"application/x-bat", "application/x-cmd", "text/x-msdos-batch"};
    return types;
}

const char* UnnameablePath(const std::string& path)
{
    if (path.empty())
        return "it is empty";
    if (!isUtf8(path))
        return "it is not UTF-8 text, which a desktop entry must be";
    if (hasControl(path))
        return "it holds a control character, such as a line break";
    // Written as the format asks, a % is doubled; launchers built on GLib look the program up
    // by the line's first word before they undo that, and find nothing.
    if (path.find('%') != std::string::npos)
        return "it holds a %, and desktops built on GLib do not start a program whose path has one";
    return nullptr;
}

std::string DesktopExecArgument(const std::string& path)
{
    if (path.empty() || !isUtf8(path) || hasControl(path))
        return std::string();
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string arg;
    if (path.find_first_of(reserved) == std::string::npos) {
        arg = path;
    } else {
        arg = "\"";
        for (const char c : path) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                arg += '\\';
            arg += c;
        }
        arg += "\"";
    }
    std::string out;
    for (const char c : arg) {
        if (c == '%')
            out += '%';   // a lone % would start a field code
        out += c;
    }
    return escapeValue(out);
}

std::string DesktopEntryText(const std::string& programPath)
{
    const std::string program = DesktopExecArgument(programPath);
    if (program.empty() || UnnameablePath(programPath))
        return std::string();
    std::string types;
    for (const std::string& t : BatchMimeTypes())
        types += t + ";";
    // The same entry as the one installed with the program, naming this program by its path.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quillan\n"
           "GenericName=Batch File Editor\n"
           "Comment=Edit and run MS-DOS batch files\n"
           "Exec=" + program + " -- %f\n"
           "TryExec=" + escapeValue(programPath) + "\n"
           "Icon=quillan\n"
           "Terminal=false\n"
           "StartupWMClass=Quillan\n"
           "Categories=Utility;TextEditor;\n"
           "Keywords=batch;bat;cmd;DOS;editor;\n"
           "MimeType=" + types + "\n"
           "Actions=Edit;Run;\n"
           "\n"
           "[Desktop Action Edit]\n"
           "Name=Edit\n"
           "Exec=" + program + " -- %f\n"
           "\n"
           "[Desktop Action Run]\n"
           "Name=Run\n"
           "Exec=" + program + " RUN %f\n";
}

std::string MimePackageText()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- The kinds of file Quillan edits. The shared database of this system has none for them; the\n"
           "     file type guesser by content calls batch files text/x-msdos-batch. -->\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"application/x-bat\">\n"
           "    <sub-class-of type=\"text/plain\"/>\n"
           "    <comment>MS-DOS batch file</comment>\n"
           "    <alias type=\"text/x-msdos-batch\"/>\n"
           "    <generic-icon name=\"text-x-script\"/>\n"
           "    <glob pattern=\"*.bat\"/>\n"
           "  </mime-type>\n"
           "  <mime-type type=\"application/x-cmd\">\n"
           "    <sub-class-of type=\"text/plain\"/>\n"
           "    <comment>Windows command script</comment>\n"
           "    <generic-icon name=\"text-x-script\"/>\n"
           "    <glob pattern=\"*.cmd\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string IconSvgText()
{
    return R"svg(<?xml version="1.0" encoding="UTF-8"?>
<!-- The program's icon: a quill over a written page, on the 32 x 32 grid the program draws it on. -->
<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
  <defs>
    <linearGradient id="vane" gradientUnits="userSpaceOnUse" x1="14" y1="24" x2="30" y2="2">
      <stop offset="0" stop-color="#b83a1e"/>
      <stop offset="1" stop-color="#f09a3e"/>
    </linearGradient>
  </defs>
  <g stroke-linejoin="bevel">
    <path d="M4.5 2.5H18.5L24.5 8.5V29.5H4.5Z" fill="#fdfdf8" stroke="#5a6370" stroke-width="1"/>
    <path d="M18.5 2.5V8.5H24.5Z" fill="#d8dce2" stroke="#5a6370" stroke-width="1"/>
    <g stroke="#4a78b0" stroke-width="1.2" stroke-linecap="butt">
      <path d="M7 8.5H15"/>
      <path d="M7 12.1H20"/>
      <path d="M7 15.7H21"/>
      <path d="M7 19.3H14"/>
      <path d="M7 22.9H18"/>
    </g>
    <path d="M12 25C14 15 20 6 30.5 1C29 9 23 18 14 24Z" fill="url(#vane)" stroke="#7a2410" stroke-width="0.8"/>
    <path d="M10.5 28C15 18 21 9 30 1.5" fill="none" stroke="#fff1d6" stroke-width="0.9" stroke-linecap="round"/>
    <path d="M12.2 24.4L10.3 28.6" stroke="#202028" stroke-width="1.6" stroke-linecap="round"/>
  </g>
</svg>
)svg";
}

std::string SetDefaultApplications(const std::string& mimeapps, const std::string& desktopId,
                                   const std::vector<std::string>& types)
{
    const std::string header = "[Default Applications]";
    std::vector<std::string> lines = splitLines(mimeapps);

    std::size_t section = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string t = trim(lines[i]);
        if (!t.empty() && t.back() == '\r')
            t = trim(t.substr(0, t.size() - 1));
        if (t == header) {
            section = i;
            break;
        }
    }
    if (section == lines.size()) {
        if (!lines.empty() && !trim(lines.back()).empty())
            lines.push_back(std::string());
        lines.push_back(header);
        section = lines.size() - 1;
    }
    // The section runs to the next header; new keys go after its last line of content.
    std::size_t end = section + 1;
    while (end < lines.size() && !isSectionHeader(lines[end]))
        ++end;
    std::size_t insertAt = end;
    while (insertAt > section + 1 && trim(lines[insertAt - 1]).empty())
        --insertAt;

    std::vector<std::string> added;
    for (const std::string& type : types) {
        bool found = false;
        for (std::size_t i = section + 1; i < end; ++i) {
            if (keyOf(lines[i]) != type)
                continue;
            const bool cr = !lines[i].empty() && lines[i].back() == '\r';
            lines[i] = type + "=" + defaultsValue(lines[i], desktopId) + (cr ? "\r" : "");
            found = true;
        }
        if (!found)
            added.push_back(type + "=" + desktopId + ";");
    }
    lines.insert(lines.begin() + std::ptrdiff_t(insertAt), added.begin(), added.end());

    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

bool RegisterWithDesktop(const platform::Services& services, platform::DesktopFiles& desktop, std::string& error)
{
    platform::FileSystem& files = *services.files;
    const std::string program = ProgramExecutablePath(services);
    if (const char* why = UnnameablePath(program)) {
        error = "the program's path " + program + " cannot be named in a desktop entry: " + why;
        return false;
    }
    // A folder whose name did not come through exactly (not UTF-8 text) yields a path that
    // leads elsewhere, or nowhere.
    const std::string folder = files.programDir();
    if (folder.empty() || folder.front() != '/' || !files.exists(folder)) {
        error = (folder.empty() ? std::string("the program's folder could not be named")
                                : "the program's folder was not found as " + folder) +
                "; its name is perhaps not UTF-8 text, which a desktop entry cannot hold";
        return false;
    }
    const std::string entry = DesktopEntryText(program);
    const std::string dataDir = desktop.userDataDir();
    const std::string configDir = desktop.userConfigDir();
    if (dataDir.empty() || configDir.empty()) {
        error = "there is no home folder to keep the desktop's settings in";
        return false;
    }
    // The user's choices, looked at before anything is written: a read-only list is the user's
    // word that it stays as it is, and a link stays a link (xdg-mime would put a file in its place).
    const std::string list = configDir + "/mimeapps.list";
    if (!desktop.makeDirs(configDir)) {
        error = "cannot make the folder " + configDir;
        return false;
    }
    const std::string target = desktop.writeTarget(list, error);
    if (target.empty())
        return false;

    const std::string applications = dataDir + "/applications";
    // A package's entry serves as it is; the user's own installation brings its entry here.
    const bool systemEntry = SystemEntryServes(services, desktop);
    if (!systemEntry &&
        (!desktop.makeDirs(applications) || !files.writeFile(applications + "/" + DesktopEntryId, entry, error))) {
        error = "cannot write " + applications + "/" + DesktopEntryId + ": " + error;
        return false;
    }

    // Without the type definitions the desktop takes batch files for plain text, and the
    // defaults below would name types that nothing has.
    // Known means in a compiled database: definitions installed without a run of
    // update-mime-database (as cmake --install leaves them) are not in force.
    bool systemTypes = false;
    for (const std::string& dir : desktop.systemDataDirs())
        systemTypes = systemTypes || (files.exists(dir + "/mime/application/x-bat.xml") &&
                                      files.exists(dir + "/mime/application/x-cmd.xml"));
    if (!systemTypes) {
        const std::string packages = dataDir + "/mime/packages";
        if (!desktop.makeDirs(packages) ||
            !files.writeFile(packages + "/" + MimePackageName, MimePackageText(), error)) {
            error = "cannot write " + packages + "/" + MimePackageName + ": " + error;
            return false;
        }
        if (desktop.hasTool("update-mime-database") &&
            !desktop.runTool({"update-mime-database", dataDir + "/mime"}, error))
            return false;
    }

    // The entry names its icon by the theme's name; a copy that is not installed brings its own.
    const std::string icons = "/icons/hicolor/scalable/apps";
    bool systemIcon = false;
    for (const std::string& dir : desktop.systemDataDirs())
        systemIcon = systemIcon || files.exists(dir + icons + "/quillan.svg");
    if (!systemIcon) {
        const std::string dir = dataDir + icons;
        if (!desktop.makeDirs(dir) || !files.writeFile(dir + "/quillan.svg", IconSvgText(), error)) {
            error = "cannot write " + dir + "/quillan.svg: " + error;
            return false;
        }
    }

    const std::vector<std::string>& types = BatchMimeTypes();
    std::vector<std::string> command = {"xdg-mime", "default", DesktopEntryId};
    command.insert(command.end(), types.begin(), types.end());
    std::string toolError;
    if (target != list || !desktop.hasTool("xdg-mime") || !desktop.runTool(command, toolError)) {
        // The file itself, then: every choice of the user's that it holds is kept.
        std::string old;
        if (files.exists(target) && !files.readFile(target, old, error)) {
            error = "cannot read " + target + ": " + error;
            return false;
        }
        if (!files.writeFile(target, SetDefaultApplications(old, DesktopEntryId, types), error)) {
            error = "cannot write " + target + ": " + error;
            return false;
        }
    }

    // The desktop's cache of which entry takes which type; the defaults work without it.
    if (!systemEntry && desktop.hasTool("update-desktop-database"))
        desktop.runTool({"update-desktop-database", applications}, toolError);
    return true;
}

} // namespace shell

// SPDX-License-Identifier: GPL-3.0-or-later
#include "unregister.h"

#include "desktopassociation.h"
#include "registrymodule.h"

#include "platform/desktop.h"
#include "platform/filesystem.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/codepages.h"
#include "platform/text/letters.h"

#include <string_view>

namespace shell {

namespace {

// Takes back, for one user, the desktop files, application choices and registry association of
// batch files that REGISTER made. Functions that can fail return false with the cause in error,
// and what they did before the failure stays done. On the desktop side the entry goes first, then
// the type definitions and icon, then the choices in mimeapps.list. On the registry side undoFrom
// handles one folder: it imports the backup while the edit command still names the program's
// folder, then removes both scripts. UndoBatAssociation runs it for the program folder first and
// the user's own folder second.
std::string trimmed(const std::string& s)
{
    const std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    // A character that is not blank exists from here on, so the search from the end cannot fail: "
    // a b\r" gives b = 2, a last position of 4 and the three characters "a b".
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool contains(const std::vector<std::string>& list, const std::string& s)
{
    // Compared byte for byte, so letter case counts in type names and class names.
    for (const std::string& x : list)
        if (x == s)
            return true;
    return false;
}

// Removes the file when it holds exactly what this program writes there.
bool removeIfOurs(platform::FileSystem& files, const std::string& path, const std::string& ours, bool& removed,
                  std::string& error)
{
    removed = false;
    // A file that is already gone counts as success, so a second run does not stop here.
    if (!files.exists(path))
        return true;
    std::string bytes;
    if (!files.readFile(path, bytes, error)) {
        error = "cannot read " + path + ": " + error;
        return false;
    }
    // The whole content must match: a file the user changed by one byte stays, and that too is
    // success, with removed left false.
    if (bytes != ours)
        return true;
    if (!files.remove(path)) {
        error = "cannot remove " + path;
        return false;
    }
    removed = true;
    return true;
}

bool namesFolder(const std::string& command, const std::string& dir)
{
    // The empty text is a prefix of each command, so without this test any editor's association
    // would pass for ours.
    if (dir.empty())
        return false;
    // The edit command REGISTER installs quotes the program's path when it holds a blank.
    const std::string_view c = !command.empty() && command[0] == '"' ? std::string_view(command).substr(1)
                                                                      : std::string_view(command);
    return platform::text::startsWithIgnoringCase(c, dir);
}

} // namespace

bool SystemEntryServes(const platform::Services& services, const platform::DesktopFiles& desktop)
{
    const std::string program = ProgramExecutablePath(services);
    for (std::string dir : desktop.systemDataDirs()) {
        // With its trailing slash, "/usr/share/" would give itself as the parent below instead of
        // "/usr/". A lone "/" is kept.
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        const std::size_t slash = dir.rfind('/');
        if (slash == std::string::npos)
            continue;
        // The slash belongs to the prefix: "/usr/share" gives "/usr/", which fits
        // "/usr/lib/quillan/quillan" but not "/usrlocal/quillan".
        const std::string prefix = dir.substr(0, slash + 1);
        if (program.compare(0, prefix.size(), prefix) == 0 &&
            services.files->exists(dir + "/applications/" + DesktopEntryId))
            return true;
    }
    return false;
}

std::string RemoveApplication(const std::string& mimeapps, const std::string& desktopId,
                              const std::vector<std::string>& types)
{
    // Lines are copied as they stand unless they name desktopId for one of the types. A text in
    // which nothing is dropped therefore comes back byte for byte, which the caller uses to decide
    // whether to write.
    std::string out;
    bool inSection = false;
    std::size_t start = 0;
    while (start < mimeapps.size()) {
        std::size_t nl = mimeapps.find('\n', start);
        const bool lastLine = nl == std::string::npos;
        // A last line without a line feed runs to the end of the text; start then passes the size
        // and the loop ends.
        if (lastLine)
            nl = mimeapps.size();
        const std::string line = mimeapps.substr(start, nl - start);
        start = nl + 1;
        const std::string t = trimmed(line);
        // Any other section header turns inSection off again, so equal keys in, say, [Removed
        // Associations] are left alone.
        if (!t.empty() && t.front() == '[')
            inSection = t == "[Default Applications]" || t == "[Added Associations]";
        const std::size_t eq = line.find('=');
        // A line with a '=' is not empty once trimmed, so t.front() can be read here.
        if (inSection && eq != std::string::npos && t.front() != '#' && contains(types, trimmed(line.substr(0, eq)))) {
            const std::string value = trimmed(line.substr(eq + 1));
            std::string kept;
            bool dropped = false;
            std::size_t from = 0;
            // Runs up to and including the size, so that the piece after the last semicolon is
            // seen too. With desktopId x.desktop, "a.desktop;x.desktop;" has the pieces a.desktop,
            // x.desktop and an empty one that is skipped, which leaves kept as "a.desktop;".
            while (from <= value.size()) {
                std::size_t semi = value.find(';', from);
                if (semi == std::string::npos)
                    semi = value.size();
                const std::string id = trimmed(value.substr(from, semi - from));
                if (id == desktopId)
                    dropped = true;
                else if (!id.empty())
                    kept += id + ";";
                from = semi + 1;
            }
            if (dropped) {
                if (!kept.empty()) {
                    const bool cr = !line.empty() && line.back() == '\r';
                    // Trimming took the carriage return off the value, so it is put back here. A
                    // rewritten line ends in a line feed even when it was the last and had none.
                    out += trimmed(line.substr(0, eq)) + "=" + kept + (cr ? "\r" : "") + "\n";
                }
                continue;
            }
        }
        out += line;
        if (!lastLine)
            out += '\n';
    }
    return out;
}

bool UnregisterFromDesktop(const platform::Services& services, platform::DesktopFiles& desktop, std::string& error)
{
    platform::FileSystem& files = *services.files;
    const std::string dataDir = desktop.userDataDir();
    const std::string configDir = desktop.userConfigDir();
    // With an empty folder the paths below would start at the root of the file system, as in
    // "/applications".
    if (dataDir.empty() || configDir.empty()) {
        error = "there is no home folder that holds the desktop's settings";
        return false;
    }

    // The entry REGISTER writes names the program by its path; one of that name is ours
    // whichever installation wrote it.
    const std::string applications = dataDir + "/applications";
    const std::string entry = applications + "/" + DesktopEntryId;
    bool entryRemoved = false;
    if (files.exists(entry)) {
        std::string bytes;
        if (!files.readFile(entry, bytes, error)) {
            error = "cannot read " + entry + ": " + error;
            return false;
        }
        // The line feeds on both sides ask for the whole line, so "Name=Quillan Tools" does not
        // match. An entry without that line stays and is no failure.
        if (bytes.find("\nName=Quillan\n") != std::string::npos) {
            if (!files.remove(entry)) {
                error = "cannot remove " + entry;
                return false;
            }
            entryRemoved = true;
        }
    }

    bool typesRemoved = false;
    bool iconRemoved = false;
    if (!removeIfOurs(files, dataDir + "/mime/packages/" + MimePackageName, MimePackageText(), typesRemoved, error) ||
        !removeIfOurs(files, dataDir + "/icons/hicolor/scalable/apps/quillan.svg", IconSvgText(), iconRemoved, error))
        return false;

    const std::string list = configDir + "/mimeapps.list";
    if (files.exists(list)) {
        std::string old;
        if (!files.readFile(list, old, error)) {
            error = "cannot read " + list + ": " + error;
            return false;
        }
        const std::string next = RemoveApplication(old, DesktopEntryId, BatchMimeTypes());
        // An unchanged list is not written at all.
        if (next != old && !files.writeFile(list, next, error)) {
            error = "cannot write " + list + ": " + error;
            return false;
        }
    }

    // The desktop's caches follow; the files above decide without them.
    std::string toolError;
    // The tools run after the removals because they rebuild their caches from the files still
    // there. Their failure goes into toolError alone and does not change the result.
    if (typesRemoved && desktop.hasTool("update-mime-database"))
        desktop.runTool({"update-mime-database", dataDir + "/mime"}, toolError);
    if (entryRemoved && desktop.hasTool("update-desktop-database"))
        desktop.runTool({"update-desktop-database", applications}, toolError);
    return true;
}

namespace {

// The edit command of a class in the classes given, as the system's page reads it.
std::string editCommandOf(platform::Registry& registry, platform::Registry::Classes where, const std::string& key)
{
    platform::Registry::Value value;
    // An expandable text, a number or a missing key gives "", which names no folder, so such a
    // class counts as taken over by something else and is not restored.
    if (registry.queryIn(where, key, "", RegistryAccess, value) == platform::Registry::Status::Ok
        && value.type == platform::Registry::Sz)
        return platform::systemCodePage().fromCodePage(value.data.substr(0, value.data.find('\0')));
    return std::string();
}

// The class a section of a user's script is about: "cmdfile" of
// "[HKEY_CURRENT_USER\Software\Classes\cmdfile\shell\edit\command]"; empty for a line that opens none.
std::string sectionClass(const std::string& line)
{
    const std::string root = std::string(UserClassesRoot) + "\\";
    std::size_t at = line.rfind('[', 0) == 0 ? 1 : std::string::npos;
    // "[-" opens a section that removes its key; it belongs to its class as much as one that sets
    // values.
    if (at != std::string::npos && line.compare(at, 1, "-") == 0)
        ++at;
    if (at == std::string::npos || line.compare(at, root.size(), root) != 0)
        return std::string();
    at += root.size();
    // The name ends at the next backslash or at the closing bracket, so a section for the class
    // key itself works as well.
    return line.substr(at, line.find_first_of("\\]", at) - at);
}

// The script's sections of the classes kept, its head and the rest as they were.
std::string sectionsOf(const std::string& script, const std::vector<std::string>& kept)
{
    std::string out;
    // True from the start, so that the head of the script, which comes before any section, is
    // kept; without it the result would not be a registry script.
    bool keep = true;
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find('\n', start);
        end = end == std::string::npos ? script.size() : end + 1;
        const std::string line = script.substr(start, end - start);
        // A line that opens no section leaves keep as it is, so values and blank lines share the
        // fate of the header above them.
        const std::string cls = sectionClass(line);
        if (!cls.empty())
            keep = contains(kept, cls);
        else if (line.rfind('[', 0) == 0)
            keep = true;
        if (keep)
            out += line;
        start = end;
    }
    return out;
}

// Undoes what the scripts in one folder did: the backup is imported while the association
// of its scope still names this program's folder, and both scripts go.
bool undoFrom(const platform::Services& services, const std::string& folder, std::string& error)
{
    platform::FileSystem& files = *services.files;
    const std::string backup = folder + files.separator() + BackupScriptName;
    if (!files.exists(backup))
        return true;   // this program never changed the association from here
    std::string text;
    if (!files.readFile(backup, text, error)) {
        error = "cannot read " + backup + ": " + error;
        return false;
    }
    // The scope comes from the script's text and not from the folder, since the program folder can
    // hold a script of either scope.
    const Scope scope = ScriptScope(text);
    platform::Registry& registry = *services.registry;
    const auto where = scope == Scope::User ? platform::Registry::Classes::User : platform::Registry::Classes::Machine;
    // For the machine's classes the batfile command alone decides; for the user's own this answer
    // is replaced below.
    bool restore = namesFolder(editCommandOf(registry, where, EditCommandKey), files.programDir());
    if (scope == Scope::User) {
        // Each class comes back on its own: one another editor took since (.cmd files, say) stays.
        std::vector<std::string> ours;
        for (const char* cls : {"batfile", "cmdfile"})
            if (namesFolder(editCommandOf(registry, where, std::string(cls) + "\\shell\\edit\\command"), files.programDir()))
                ours.emplace_back(cls);
        restore = !ours.empty();
        // The import reads the file, not this text, so the sections of a class that is no longer
        // ours must leave the file first. With both classes still ours it is imported as it
        // stands.
        if (restore && ours.size() < 2 && !files.writeFile(backup, sectionsOf(text, ours), error)) {
            error = "cannot write " + backup + ": " + error;
            return false;
        }
    }
    if (restore) {
        const std::string editor = registry.editorProgram();
        // The script is given by its bare name, and startAndWait gets the folder that holds it. /s
        // makes the registry editor import without asking.
        const std::string import = scope == Scope::User ? registry.userImportCommand(BackupScriptName)
                                                        : editor.empty() ? std::string()
                                                                         : editor + " /s \"" + BackupScriptName + "\"";
        if (import.empty()) {
            error = "there is no registry editor to put the earlier association back";
            return false;
        }
        // The import must be over before the backup is removed below. A failure returns with both
        // scripts still in place, so that undoing can be tried again.
        if (!services.processes->startAndWait(import, folder, error)) {
            error = "the registry editor did not import " + backup + ": " + error;
            return false;
        }
    }
    // Kept, the backup would be taken for the association of before at the next REGISTER.
    const std::string script = folder + files.separator() + AssociationScriptName;
    // Reached also when nothing was restored. The association script may be missing; the backup
    // was seen above and must go.
    if (!files.remove(backup) || (files.exists(script) && !files.remove(script))) {
        error = "cannot remove the registry scripts in " + folder;
        return false;
    }
    return true;
}

} // namespace

bool UndoBatAssociation(const platform::Services& services, std::string& error)
{
    // The association for every user beside the program, the user's own in the user's folder
    // (or beside the program, where the user may write there but not the machine's classes).
    const std::string dir = services.files->programDir();
    if (!undoFrom(services, dir, error))
        return false;
    const std::string own = services.files->userProgramDataDir();
    // When both folders are the same, the pass above has already dealt with it.
    return own.empty() || own == dir || undoFrom(services, own, error);
}

} // namespace shell

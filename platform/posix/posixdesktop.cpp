// SPDX-License-Identifier: GPL-3.0-or-later
#include "posixdesktop.h"

#include "platform/environment.h"
#include "platform/posix/posixfilesystem.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Finds the user's and the system's data folders, works out which file a write to a path ends at,
// and runs external tools. The folder lookups read m_env, and userDir serves both user folders.
// writeTargetOf follows links one step at a time until it reaches a file that can be written or a
// free name in an existing folder, and otherwise says why not. runTool finds a program, waits for
// it and turns its failures into messages.
QString q(const std::string& s) { return QString::fromStdString(s); }

// "note.txt" gives ".", "/note.txt" gives "/" and "/a/b" gives "/a".
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A tool that does not end within this long is taken as hung; these tools take moments.
constexpr int ToolTimeoutMs = 60000;

} // namespace

PosixDesktopFiles::PosixDesktopFiles(const Environment& env) : m_env(env) {}

std::string PosixDesktopFiles::userDir(const char* variable, const char* fallback) const
{
    // Relative values are to be ignored, as the freedesktop.org rules say.
    const std::optional<std::string> set = m_env.get(variable);
    if (set && !set->empty() && set->front() == '/')
        return *set;
    std::string home = m_env.get("HOME").value_or(std::string());
    // Without an absolute HOME the password entry decides; it may be absent, which leaves home
    // empty.
    if (home.empty() || home.front() != '/') {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw && pw->pw_dir ? pw->pw_dir : "";
    }
    // An empty result means that no folder is known, so callers must check for it before appending
    // to it.
    if (home.empty() || home.front() != '/')
        return std::string();
    // The fallback starts with a slash: "/home/u/" becomes "/home/u/.config", and a home of "/"
    // becomes "/.config".
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return (home == "/" ? std::string() : home) + fallback;
}

std::string PosixDesktopFiles::userDataDir() const { return userDir("XDG_DATA_HOME", "/.local/share"); }

std::string PosixDesktopFiles::userConfigDir() const { return userDir("XDG_CONFIG_HOME", "/.config"); }

std::vector<std::string> PosixDesktopFiles::systemDataDirs() const
{
    std::vector<std::string> dirs;
    const std::string set = m_env.get("XDG_DATA_DIRS").value_or(std::string());
    for (const QString& d : q(set).split(u':', Qt::SkipEmptyParts))
        if (d.startsWith(u'/'))
            dirs.push_back(d.toStdString());
    // The defaults also apply when the variable is set but holds no absolute path.
    if (dirs.empty())
        dirs = {"/usr/local/share", "/usr/share"};
    return dirs;
}

bool PosixDesktopFiles::makeDirs(const std::string& dir)
{
    return !dir.empty() && QDir().mkpath(q(dir));
}

std::string PosixDesktopFiles::writeTarget(const std::string& path, std::string& error) const
{
    return writeTargetOf(path, error);
}

std::string PosixDesktopFiles::writeTargetOf(const std::string& path, std::string& error)
{
    // at moves along the chain of links, while path stays as given for the messages.
    std::string at = path;
    // As many links as the system itself follows before it gives up.
    for (int links = 0; links <= 40; ++links) {
        struct stat st;
        // lstat looks at the link itself; stat would follow it and hide the steps.
        if (::lstat(at.c_str(), &st) != 0) {
            // A missing file is no error here, since it can still be created, provided its folder
            // exists.
            if (errno != ENOENT) {
                error = path + ": " + describeReadError(errno);
                return std::string();
            }
            const std::string folder = folderOf(at);
            struct stat dir;
            if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
                error = at == path ? path + ": the folder " + folder + " does not exist"
                                   : path + " is a link to " + at + ", whose folder " + folder +
                                         " does not exist; the link was left as it is";
                return std::string();
            }
            return at;
        }
        if (S_ISLNK(st.st_mode)) {
            // The reported size may be 0 or out of date, hence the 256 spare bytes. A buffer
            // filled to the end may hold a cut-off target, so it is refused below.
            std::string target(std::size_t(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
            const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
            if (n < 0 || std::size_t(n) >= target.size()) {
                error = path + ": the link " + at + " cannot be read";
                return std::string();
            }
            target.resize(std::size_t(n));
            // A relative target counts from the link's own folder: /a/b pointing to c/d leads to
            // /a/c/d.
            at = !target.empty() && target.front() == '/' ? target : folderOf(at) + "/" + target;
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            error = path + " is not an ordinary file; it was left as it is";
            return std::string();
        }
        // The owner's read-only mark counts even for the superuser, whom the system lets write.
        if ((st.st_mode & 0222) == 0 || ::access(at.c_str(), W_OK) != 0) {
            error = path + (at == path ? std::string() : " (a link to " + at + ")") +
                    " is read-only; it was left as it is";
            return std::string();
        }
        return at;
    }
    error = path + ": there are too many links on the way to the file";
    return std::string();
}

bool PosixDesktopFiles::hasTool(const std::string& name) const
{
    return !QStandardPaths::findExecutable(q(name)).isEmpty();
}

bool PosixDesktopFiles::runTool(const std::vector<std::string>& words, std::string& error)
{
    // With no words there is no tool to name, so error is left untouched.
    if (words.empty())
        return false;
    const QString program = QStandardPaths::findExecutable(q(words.front()));
    if (program.isEmpty()) {
        error = words.front() + " is not installed";
        return false;
    }
    QStringList args;
    for (std::size_t i = 1; i < words.size(); ++i)
        args.append(q(words[i]));
    QProcess p;
    // A tool that asks for input meets the end of it at once instead of waiting for an answer.
    p.setStandardInputFile(QProcess::nullDevice());
    // Error output joins the standard output, so that the failure message below can quote both
    // from readAll.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(ToolTimeoutMs)) {
        error = words.front() + " could not be started: " + p.errorString().toStdString();
        return false;
    }
    if (!p.waitForFinished(ToolTimeoutMs)) {
        p.kill();
        // kill only sends the signal; this wait lets the process end before p is destroyed.
        p.waitForFinished();
        error = words.front() + " did not end";
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = words.front() + " failed: " + QString::fromLocal8Bit(p.readAll()).trimmed().toStdString();
        return false;
    }
    return true;
}

} // namespace platform

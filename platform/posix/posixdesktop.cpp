#include "posixdesktop.h"

#include "platform/environment.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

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
    if (home.empty() || home.front() != '/') {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw && pw->pw_dir ? pw->pw_dir : "";
    }
    if (home.empty() || home.front() != '/')
        return std::string();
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
    if (dirs.empty())
        dirs = {"/usr/local/share", "/usr/share"};
    return dirs;
}

bool PosixDesktopFiles::makeDirs(const std::string& dir)
{
    return !dir.empty() && QDir().mkpath(q(dir));
}

bool PosixDesktopFiles::hasTool(const std::string& name) const
{
    return !QStandardPaths::findExecutable(q(name)).isEmpty();
}

bool PosixDesktopFiles::runTool(const std::vector<std::string>& words, std::string& error)
{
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
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(ToolTimeoutMs)) {
        error = words.front() + " could not be started: " + p.errorString().toStdString();
        return false;
    }
    if (!p.waitForFinished(ToolTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        error = words.front() + " did not end";
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = words.front() + " failed: " + QString::fromLocal8Bit(p.readAll()).trimmed().toStdString();
        return false;
    }
    return true;
}

} // namespace platform

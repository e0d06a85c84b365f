// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes.h"

#ifndef _WIN32
#include "platform/posix/posixdesktop.h"
#endif

#include <QDir>
#include <algorithm>
#include <QFile>

namespace fakes {

// Backs the test fakes with queues, counters and maps that a test fills beforehand and inspects
// afterwards. A scripted dialog records the question first, then takes the next answer from the
// front of its queue, or a fallback once the queue is empty. Settings and registry values live in
// maps under joined string keys, while file calls check the locked folders and then go to the real
// file system. The process calls share one failure switch, and a batch run goes through
// startAndWait, so a test's hook can stop it or let it go midway.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

bool copyProgramFolder(const QString& to)
{
    const QDir bin(QStringLiteral(QUILLAN_BIN_DIR));
    if (!QDir().mkpath(to))
        return false;
    // QFile::copy does not overwrite, so a name already present in the target makes the whole copy
    // report false. Files copied before a failure stay there.
    for (const QString& name : bin.entryList(QDir::Files))
        if (!name.endsWith(QLatin1String(".Reg"), Qt::CaseInsensitive)
            && !QFile::copy(bin.filePath(name), QDir(to).filePath(name)))
            return false;
    return true;
}

int MessageBoxes::show(QWidget*, const QString& text, int style, const QString& title)
{
    asked.append({text, style, title});
    return answers.isEmpty() ? platform::mb::Ok : answers.takeFirst();
}

// The answers queue is shared with show, so a test that scripts both kinds of question there must
// list them in the order asked. The default button's index is ignored.
int MessageBoxes::choose(QWidget*, const QString& text, const QStringList& buttons, int, int escapeIndex, int icon,
                         const QString& title)
{
    asked.append({text, icon, title, buttons});
    offered.append(buttons);
    if (!choices.isEmpty())
        return choices.takeFirst();
    return answers.isEmpty() ? escapeIndex : answers.takeFirst();
}

std::optional<QString> FileDialogs::show(QWidget*, const platform::FileDialogRequest& request)
{
    asked.append(request);
    // A queued nullopt uses up one entry, so a test can cancel the first dialog and still answer
    // the second.
    return answers.isEmpty() ? std::nullopt : answers.takeFirst();
}

std::optional<QFont> FontDialogs::show(QWidget*, const QFont& initial, const QString&)
{
    asked.append(initial);
    return answers.isEmpty() ? std::nullopt : answers.takeFirst();
}

int Settings::writesIn(const QString& section) const
{
    int n = 0;
    // The slash keeps a section from matching a longer name: "Edit" counts "Edit/x" but not
    // "Editor/x". The entries carry no app name, so writes of different apps to one section are
    // counted together.
    for (const QString& w : written)
        if (w.startsWith(section + u'/'))
            ++n;
    return n;
}

QString Settings::get(const QString& app, const QString& section, const QString& key, const QString& def)
{
    // The default stands in only for an absent key; a value stored as an empty string comes back
    // empty.
    return values.value(app + u'/' + section + u'/' + key, def);
}

void Settings::set(const QString& app, const QString& section, const QString& key, const QString& value)
{
    ++changes;
    ++writes;
    written << section + u'/' + key;
    values.insert(app + u'/' + section + u'/' + key, value);
}

void Settings::set(const QString& app, const QString& section, const Values& many)
{
    // One call is one change however many values it carries: three pairs raise changes by 1 and
    // writes by 3.
    ++changes;
    for (const auto& v : many) {
        ++writes;
        written << section + u'/' + v.first;
        values.insert(app + u'/' + section + u'/' + v.first, v.second);
    }
}

bool DesktopFiles::makeDirs(const std::string& dir)
{
    return QDir().mkpath(QString::fromStdString(dir));
}

std::string DesktopFiles::writeTarget(const std::string& path, std::string& error) const
{
#ifdef _WIN32
    (void)error;
    return path;
#else
    return platform::PosixDesktopFiles::writeTargetOf(path, error);
#endif
}

bool DesktopFiles::runTool(const std::vector<std::string>& words, std::string& error)
{
    // Recorded before the outcome is known, so failed runs show up in ran too. A tool succeeds
    // only if it is in tools with true; an unlisted one fails just as one listed with false does.
    ran.push_back(words);
    const auto it = tools.find(words.empty() ? std::string() : words.front());
    if (it != tools.end() && it->second)
        return true;
    error = (words.empty() ? std::string() : words.front()) + " failed";
    return false;
}

bool Clipboard::clear()
{
    if (locked)
        return false;
    // Leaves no content at all, so hasText turns false; setText with an empty string would still
    // count as text.
    content.reset();
    return true;
}

bool Clipboard::setText(const QString& text)
{
    if (locked)
        return false;
    content = text;
    return true;
}

std::optional<std::string> Environment::get(const std::string& name) const
{
    std::vector<std::string> entries;
    for (const auto& [k, v] : vars)
        entries.push_back(k + "=" + v);
    std::vector<const char*> ptrs;
    // The pointers are taken only after entries is complete, because growing the vector moves its
    // strings and would leave earlier pointers dangling. The closing null marks the end, as in a
    // process environment block.
    for (const std::string& e : entries)
        ptrs.push_back(e.c_str());
    ptrs.push_back(nullptr);
    return platform::lookupIgnoringCase(ptrs.data(), name);
}

bool Processes::start(const std::string& commandLine, const std::string& workDir, std::string& error)
{
    if (fail) {
        error = failMessage;
        return false;
    }
    started.push_back({commandLine, workDir, false});
    return true;
}

bool Processes::startUnseen(const std::string& commandLine, const std::string& workDir, std::string& error)
{
    if (fail) {
        error = failMessage;
        return false;
    }
    started.push_back({commandLine, workDir, false, true});
    return true;
}

bool Processes::startAndWait(const std::string& commandLine, const std::string& workDir, std::string& error)
{
    if (fail) {
        error = failMessage;
        return false;
    }
    // Only a start that succeeds is recorded; with fail set, started stays as it was and the hook
    // below does not run.
    started.push_back({commandLine, workDir, true});
    if (whileRunning)
        whileRunning(started.back());
    return true;
}

bool Processes::runBatch(const platform::BatchRun& run, platform::BatchOutcome& out, std::string& error)
{
    batchRuns.push_back(run);
    // Counters are compared before and after, so only requests made during this run count. If the
    // hook calls letRunGo with runsOn true, letGoes goes from 0 to 1 and letGo becomes true; with
    // runsOn false, stops rises as well and stopped becomes true instead. letGo thus overrides
    // whatever the scripted outcome held.
    const int stopsBefore = stops, letGoesBefore = letGoes;
    const bool ok = startAndWait(run.commandLine, run.workDir, error);
    out = outcome.value_or(platform::BatchOutcome());
    out.stopped = out.stopped || stops > stopsBefore;
    out.letGo = letGoes > letGoesBefore && runsOn;
    return ok;
}

bool Processes::letRunGo()
{
    ++letGoes;
    if (!runsOn)
        ++stops;
    return runsOn;
}

bool Processes::tempFolder(const platform::Environment& env, std::string& folder, std::string&)
{
    // An unset variable still counts as success and yields an empty folder name.
    folder = env.get("tmp").value_or(std::string());
    return true;
}

bool Processes::startShell(const platform::Environment& env, std::string& error)
{
    const std::optional<std::string> comspec = platform::commandInterpreter(env);
    if (!comspec) {
        error = "The environment variable Comspec is not set.";
        return false;
    }
    // Going through start means the fail switch applies here too and the shell appears in started.
    return start(*comspec, std::string(), error);
}

platform::Registry::Status Registry::query(const std::string& subKey, const std::string& valueName, std::uint32_t access,
                                           Value& out)
{
    return queryIn(Classes::Merged, subKey, valueName, access, out);
}

platform::Registry::Status Registry::queryIn(Classes where, const std::string& subKey, const std::string& valueName,
                                             std::uint32_t, Value& out)
{
    // Cleared first, so a query that finds nothing does not leave an earlier result in out.
    out = Value();
    if (where == Classes::User || (where == Classes::Merged && mergesUserClasses)) {
        const auto it = userValues.find(subKey + "|" + valueName);
        if (it != userValues.end()) {
            out = it->second;
            return Status::Ok;
        }
    }
    // A user query never falls through to the machine's classes. The key exists if it is listed in
    // userKeys, or if a stored entry is a value of it or lies below it: "a\b|v" makes "a" exist,
    // so asking for a value of "a" gives NoValue, not NoKey. Comparing one character past the name
    // keeps "ab" from counting as "a".
    if (where == Classes::User) {
        bool key = std::find(userKeys.begin(), userKeys.end(), subKey) != userKeys.end();
        for (const auto& v : userValues)
            if (v.first.compare(0, subKey.size() + 1, subKey + "|") == 0
                || v.first.compare(0, subKey.size() + 1, subKey + "\\") == 0)
                key = true;
        return key ? Status::NoValue : Status::NoKey;
    }
    // Machine keys count as present unless listed here, and a listed key hides even values stored
    // under it.
    for (const std::string& k : missingKeys)
        if (k == subKey)
            return Status::NoKey;
    auto it = values.find(subKey + "|" + valueName);
    if (it == values.end())
        return Status::NoValue;
    out = it->second;
    return Status::Ok;
}

bool FileSystem::locked(const std::string& path) const
{
    // A separator must follow the folder's name, so locking "/prog" covers "/prog" and "/prog/x"
    // but not "/program". The comparison is plain text and case-sensitive.
    for (const std::string& dir : lockedDirs)
        if (path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0
                            && (path[dir.size()] == '/' || path[dir.size()] == '\\')))
            return true;
    return false;
}

bool FileSystem::canCreateIn(const std::string& dir) const
{
    return !locked(dir) && SystemFileSystem::canCreateIn(dir);
}

std::string FileSystem::userProgramDataDir()
{
    if (!ownDir.empty())
        QDir().mkpath(QString::fromStdString(ownDir));
    return ownDir;
}

bool FileSystem::writeFile(const std::string& path, const std::string& bytes, std::string& error)
{
    // Checked before the real file system is called, so a refused write leaves the disk as it was.
    if (locked(path)) {
        error = "Access is denied.";
        return false;
    }
    return SystemFileSystem::writeFile(path, bytes, error);
}

platform::FileSystem::Creation FileSystem::createNewFile(const std::string& path, const Pieces& next, std::string& error)
{
    if (locked(path)) {
        error = "Access is denied.";
        return Creation::Failed;
    }
    return SystemFileSystem::createNewFile(path, next, error);
}

platform::Services Platform::services() { return platform::servicesOf(*this); }

} // namespace fakes

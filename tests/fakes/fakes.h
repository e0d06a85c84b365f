// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fakes of the platform for tests: message boxes and file dialogs answered from a script,
// a settings store in memory, a clipboard in memory, processes, registry and help viewer that
// record what they were asked. Files are real, in a temporary folder of the test's.

#include "platform/environment.h"
#include "platform/helpviewer.h"
#ifdef _WIN32
#include "platform/win32/win32filesystem.h"
#else
#include "platform/posix/posixfilesystem.h"
#endif
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/desktop.h"
#include "platform/services.h"
#include "platform/ui.h"

#include <QFont>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace fakes {

// Test files: the bytes of a file, or "<missing>" when it cannot be read; and a file written
// whole (false when it could not be).
QByteArray readAll(const QString& path);
bool writeAll(const QString& path, const QByteArray& bytes);
// Copies the built programs into a program folder of a test's own, so that what a start of the
// program writes beside itself (the registry scripts) never lands in the build. Scripts that
// earlier starts left in the build are no part of the program and are not copied.
bool copyProgramFolder(const QString& to);

struct AskedMessage {
    QString text;
    int style;
    QString title;
    QStringList buttons = {};   // of a choice: the captions, in order
};

class MessageBoxes : public platform::MessageBoxes {
public:
    QList<int> answers;            // given in order; Ok (1) when the script has run out
    QList<AskedMessage> asked;
    int show(QWidget*, const QString& text, int style, const QString& title) override;
    // Questions with buttons of their own: asked too (with their icon as the style), answered by
    // the index of a button, from choices, else from answers, else as Esc answers;
    // offered holds each one's buttons.
    QList<int> choices;
    QList<QStringList> offered;
    int choose(QWidget*, const QString& text, const QStringList& buttons, int defaultIndex, int escapeIndex,
               int icon, const QString& title) override;
};

class FileDialogs : public platform::FileDialogs {
public:
    QList<std::optional<QString>> answers;   // nothing: the user cancels; runs out: cancel
    QList<platform::FileDialogRequest> asked;
    std::optional<QString> show(QWidget*, const platform::FileDialogRequest& request) override;
};

class FontDialogs : public platform::FontDialogs {
public:
    QList<std::optional<QFont>> answers;   // nothing, or run out: the user cancels
    QList<QFont> asked;                    // the font each showing started at
    std::optional<QFont> show(QWidget*, const QFont& initial, const QString&) override;
};

struct AskedText {
    QString title;
    QString prompt;
    QString initial;
};

class TextDialogs : public platform::TextDialogs {
public:
    QList<std::optional<QString>> answers;   // nothing, or run out: the user cancels
    QList<AskedText> asked;
    std::optional<QString> ask(QWidget*, const QString& title, const QString& prompt, const QString& initial) override
    {
        asked.append({title, prompt, initial});
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
};

class Settings : public platform::Settings {
public:
    QMap<QString, QString> values;   // "app/section/key"
    int writes = 0;        // keys written
    int changes = 0;       // calls of set: each is one write of the store
    QStringList written;   // "section/key" of each write, in order
    int writesIn(const QString& section) const;
    QString get(const QString& app, const QString& section, const QString& key, const QString& def) override;
    void set(const QString& app, const QString& section, const QString& key, const QString& value) override;
    void set(const QString& app, const QString& section, const Values& values) override;
};

class Clipboard : public platform::Clipboard {
public:
    std::optional<QString> content;
    bool locked = false;   // another program holds it
    bool hasText() override { return !locked && content.has_value(); }
    std::optional<QString> text() override { return locked ? std::nullopt : content; }
    bool clear() override;
    bool setText(const QString& text) override;
};

class Environment : public platform::Environment {
public:
    std::map<std::string, std::string> vars;
    std::optional<std::string> get(const std::string& name) const override;
};

struct StartedProcess {
    std::string commandLine;
    std::string workDir;
    bool waited;
    bool unseen = false;   // started without a window (startUnseen)
};

class Processes : public platform::Processes {
public:
    std::vector<StartedProcess> started;
    bool fail = false;
    std::string failMessage = "cannot start";
    // Runs while a waited-for process "runs": lets a test look at files or act meanwhile.
    std::function<void(const StartedProcess&)> whileRunning;
    bool start(const std::string& commandLine, const std::string& workDir, std::string& error) override;
    bool startAndWait(const std::string& commandLine, const std::string& workDir, std::string& error) override;
    bool startUnseen(const std::string& commandLine, const std::string& workDir, std::string& error) override;
    // Programs started with their arguments, each as given.
    std::vector<std::vector<std::string>> programs;
    bool startProgram(const std::string& program, const std::vector<std::string>& arguments,
                      std::string& error) override
    {
        if (fail) {
            error = failMessage;
            return false;
        }
        std::vector<std::string> words{program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        programs.push_back(words);
        return true;
    }
    // How a batch run ends: as the default says (nothing known) unless a test sets it.
    std::optional<platform::BatchOutcome> outcome;
    std::vector<platform::BatchRun> batchRuns;
    bool runBatch(const platform::BatchRun& run, platform::BatchOutcome& out, std::string& error) override;
    // Stops and lettings go asked for while a run "runs"; a run let go returns with letGo when
    // runsOn (a run in a window of its own), else stopped.
    int stops = 0;
    int letGoes = 0;
    bool runsOn = true;
    void stopRun() override { ++stops; }
    bool letRunGo() override;
    // As on Windows: "Pelnor.exe", the folder "tmp" names, the interpreter COMSPEC names.
    std::string programFileName(const std::string& baseName) const override { return baseName + ".exe"; }
    bool tempFolder(const platform::Environment& env, std::string& folder, std::string& error) override;
    bool startShell(const platform::Environment& env, std::string& error) override;
};

class Registry : public platform::Registry {
public:
    // "key\\path" + '|' + value name: the machine's classes
    std::map<std::string, Value> values;
    std::vector<std::string> missingKeys;
    // The user's own classes, over the machine's in the merged view; userKeys: keys the user has
    // without values of their own.
    std::map<std::string, Value> userValues;
    std::vector<std::string> userKeys;
    // false: the machine's classes refuse this process's changes, as for a user or an
    // administrator without elevation.
    bool machineWritable = true;
    // false: the merged view shows the machine's classes alone, as Wine's registry does.
    bool mergesUserClasses = true;
    Status query(const std::string& subKey, const std::string& valueName, std::uint32_t access, Value& out) override;
    Status queryIn(Classes where, const std::string& subKey, const std::string& valueName, std::uint32_t access,
                   Value& out) override;
    bool mayWriteMachineClasses() const override { return machineWritable; }
    std::string userImportCommand(const std::string& scriptName) const override
    {
        return "reg.exe import \"" + scriptName + "\"";
    }
    std::string editorProgram() const override { return "Regedit.exe"; }
    bool scriptsAllowed = true;
    bool mayWriteScriptsIn(const std::string&) const override { return scriptsAllowed; }
};

struct HelpCall {
    std::uintptr_t window;
    std::string file;
    unsigned command;
    std::uintptr_t data;
};

class HelpViewer : public platform::HelpViewer {
public:
    std::vector<HelpCall> calls;
    void winHelp(std::uintptr_t window, const std::string& file, unsigned command, std::uintptr_t data) override
    {
        calls.push_back({window, file, command, data});
    }
};

// The system's own file system: tests read and write real files.
#ifdef _WIN32
using SystemFileSystem = platform::Win32FileSystem;
#else
using SystemFileSystem = platform::PosixFileSystem;
#endif

// The system's file system, with folders where no file can be made (a program folder under
// Program Files for a user, a read-only share), the user's own folder of the program, and a
// program folder of the test's choosing.
class FileSystem : public SystemFileSystem {
public:
    std::vector<std::string> lockedDirs;
    std::string ownDir;          // userProgramDataDir(), made when asked; empty: none
    std::string programFolder;   // programDir(); empty: the real one
    bool locked(const std::string& path) const;   // the path lies in a locked folder
    std::string programDir() const override
    {
        return programFolder.empty() ? SystemFileSystem::programDir() : programFolder;
    }
    bool canCreateIn(const std::string& dir) const override;
    std::string userProgramDataDir() override;
    bool writeFile(const std::string& path, const std::string& bytes, std::string& error) override;
    Creation createNewFile(const std::string& path, const Pieces& next, std::string& error) override;
};

// The desktop's folders under a test's own folder; tools answer from a script and are recorded.
class DesktopFiles : public platform::DesktopFiles {
public:
    std::string dataDir, configDir;
    std::vector<std::string> systemDirs;
    std::map<std::string, bool> tools;   // installed tools: whether a run succeeds
    std::vector<std::vector<std::string>> ran;
    std::string userDataDir() const override { return dataDir; }
    std::string userConfigDir() const override { return configDir; }
    std::vector<std::string> systemDataDirs() const override { return systemDirs; }
    bool makeDirs(const std::string& dir) override;
    std::string writeTarget(const std::string& path, std::string& error) const override;
    bool hasTool(const std::string& name) const override { return tools.count(name) != 0; }
    bool runTool(const std::vector<std::string>& words, std::string& error) override;
};

// A whole bundle, with a real file system.
struct Platform {
    FileSystem files;
    Environment env;
    Processes processes;
    Registry registry;
    HelpViewer help;
    MessageBoxes messages;
    FileDialogs dialogs;
    FontDialogs fonts;
    TextDialogs texts;
    Settings settings;
    Clipboard clipboard;
    platform::Services services();
};

} // namespace fakes

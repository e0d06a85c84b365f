#include "posixprocesses.h"

#include "posixenvironment.h"
#include "privatefolder.h"

#include "platform/text/letters.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString fromUtf8(const std::string& s) { return QString::fromStdString(s); }

bool isSet(const std::optional<std::string>& v) { return v && !v->empty(); }

bool hasDisplay(const Environment& env) { return isSet(env.get("DISPLAY")) || isSet(env.get("WAYLAND_DISPLAY")); }

// A program named with a folder is taken as it stands; a bare name is looked up on PATH.
std::string findProgram(const std::string& name)
{
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos) {
        const QFileInfo fi(fromUtf8(name));
        return fi.isFile() && fi.isExecutable() ? name : std::string();
    }
    return QStandardPaths::findExecutable(fromUtf8(name)).toStdString();
}

bool isBatchFile(const std::string& program)
{
    return text::endsWithIgnoringCase(program, ".bat") || text::endsWithIgnoringCase(program, ".cmd");
}

// The recorder is a console program: on Windows it gets a console window of its own, here it
// needs a terminal window as a batch run does.
bool isRecorder(const std::string& program)
{
    const std::size_t slash = program.find_last_of('/');
    return program.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "Pelnor") == 0;
}

// Wine's default drive Z: is the root of the file system.
std::string winePath(const std::string& path)
{
    std::string p = path;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return !path.empty() && path.front() == '/' ? "Z:" + p : p;
}

QStringList toList(const std::vector<std::string>& words)
{
    QStringList list;
    for (const std::string& w : words)
        list.append(fromUtf8(w));
    return list;
}

void configure(QProcess& p, const PosixProcesses::Launch& launch, const std::string& workDir)
{
    p.setProgram(fromUtf8(launch.program));
    p.setArguments(toList(launch.arguments));
    if (!workDir.empty())
        p.setWorkingDirectory(fromUtf8(workDir));
    // Output goes where ours goes; nothing reads it here, and a full pipe would stall the child.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    if (launch.noInput)
        p.setStandardInputFile(QProcess::nullDevice());
    else
        p.setInputChannelMode(QProcess::ForwardedInputChannel);
}

const char* const TmpAdvice = " Set TMP to a folder that only you can write into.";

} // namespace

PosixProcesses::PosixProcesses(const Environment* env) : m_env(env)
{
    static const PosixEnvironment own;
    if (!m_env)
        m_env = &own;
}

std::vector<std::string> PosixProcesses::splitWords(const std::string& commandLine)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::string PosixProcesses::firstWord(const std::string& commandLine, std::string& rest)
{
    std::size_t i = commandLine.find_first_not_of(" \t");
    if (i == std::string::npos) {
        rest.clear();
        return {};
    }
    std::string word;
    if (commandLine[i] == '"') {
        const std::size_t close = commandLine.find('"', i + 1);
        word = commandLine.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
        i = close == std::string::npos ? commandLine.size() : close + 1;
    } else {
        const std::size_t end = commandLine.find_first_of(" \t", i);
        word = commandLine.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i = end == std::string::npos ? commandLine.size() : end;
    }
    // One blank separates the program from its arguments; the rest stays as it stands.
    if (i < commandLine.size())
        ++i;
    rest = commandLine.substr(i);
    return word;
}

bool PosixProcesses::findTerminal(const Environment& env, std::string& terminal, std::string& error) const
{
    terminal.clear();
    if (const std::optional<std::string> named = env.get("QUILLAN_TERMINAL")) {
        if (named->empty())
            return true;   // set but empty: no terminal wanted
        terminal = findProgram(*named);
        if (terminal.empty()) {
            error = "The terminal program \"" + *named + "\" that QUILLAN_TERMINAL names was not found. "
                    "Install it, set QUILLAN_TERMINAL to another terminal program, or set it empty "
                    "to run without a terminal window.";
            return false;
        }
        return true;
    }
    for (const char* candidate : {"x-terminal-emulator", "xterm"}) {
        terminal = findProgram(candidate);
        if (!terminal.empty())
            return true;
    }
    return true;
}

bool PosixProcesses::findInterpreter(const std::string& commandLine, Launch& launch, std::string& error) const
{
    const std::optional<std::string> comspec = commandInterpreter(*m_env);
    if (comspec) {
        launch.program = findProgram(*comspec);
        if (launch.program.empty()) {
            error = "The command interpreter \"" + *comspec + "\" that COMSPEC names was not found or cannot "
                    "be run. Set COMSPEC to a command interpreter that runs batch files, or unset it to "
                    "use Wine's cmd.";
            return false;
        }
        // As on Windows: the interpreter gets /c and the whole command line as one text.
        launch.arguments = {"/c", commandLine};
        return true;
    }
    const std::string wine = findProgram("wine");
    if (!wine.empty()) {
        std::string rest;
        const std::string batch = firstWord(commandLine, rest);
        launch.program = wine;
        launch.arguments = {"cmd", "/c", winePath(batch)};
        for (const std::string& w : splitWords(rest))
            launch.arguments.push_back(w);
        return true;
    }
    error = "No command interpreter was found to run batch files. Install Wine (its cmd runs batch "
            "files), or set COMSPEC to a command interpreter.";
    return false;
}

bool PosixProcesses::plan(const std::string& commandLine, Launch& launch, std::string& error) const
{
    launch = Launch();
    std::string rest;
    const std::string program = firstWord(commandLine, rest);
    if (program.empty()) {
        error = "There is no program to start: the command line is empty.";
        return false;
    }
    const bool recorder = isRecorder(program);
    if (!isBatchFile(program)) {
        launch.program = findProgram(program);
        if (launch.program.empty()) {
            error = "The program \"" + program + "\" was not found or cannot be run.";
            return false;
        }
        if (!recorder) {
            launch.arguments = splitWords(rest);
            return true;
        }
        // The recorder reads its command line as a Windows program does: a word, then the rest
        // as it stands (a path with blanks, unquoted).
        std::string path;
        const std::string word = firstWord(rest, path);
        launch.arguments = {word};
        if (!path.empty())
            launch.arguments.push_back(path);
    } else if (!findInterpreter(commandLine, launch, error)) {
        return false;
    }
    // A batch run, or the recorder's session, reads no input from wherever this program was
    // started: its terminal window gives it its own.
    launch.noInput = true;
    // Without a window the recorder's session could take no commands: unless no terminal is
    // wanted (QUILLAN_TERMINAL set empty), that is said rather than recording nothing.
    const std::optional<std::string> named = m_env->get("QUILLAN_TERMINAL");
    const bool noneWanted = named && named->empty();
    const char* const recorderAdvice = " Install xterm, or set QUILLAN_TERMINAL to a terminal program.";
    if (!hasDisplay(*m_env)) {
        if (recorder && !noneWanted) {
            error = "The recorder runs in a terminal window, but no display is available.";
            return false;
        }
        return true;
    }
    std::string terminal;
    if (!findTerminal(*m_env, terminal, error))
        return false;
    if (terminal.empty() && recorder && !noneWanted) {
        error = std::string("The recorder runs in a terminal window, but no terminal program was found.")
              + recorderAdvice;
        return false;
    }
    if (!terminal.empty()) {
        launch.arguments.insert(launch.arguments.begin(), {"-e", launch.program});
        launch.program = terminal;
    }
    return true;
}

bool PosixProcesses::start(const std::string& commandLine, const std::string& workDir, std::string& error)
{
    Launch launch;
    if (!plan(commandLine, launch, error))
        return false;
    QProcess p;
    configure(p, launch, workDir);
    if (!p.startDetached()) {
        error = "\"" + launch.program + "\" could not be started: " + p.errorString().toStdString();
        return false;
    }
    return true;
}

bool PosixProcesses::startAndWait(const std::string& commandLine, const std::string& workDir, std::string& error)
{
    Launch launch;
    if (!plan(commandLine, launch, error))
        return false;
    QProcess p;
    configure(p, launch, workDir);
    QEventLoop loop;
    bool failed = false;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            failed = true;
            loop.quit();
        }
    });
    p.start();
    // The loop sleeps until the child's end (or a failed start) is signalled; meanwhile every
    // window of ours goes on handling its events.
    if (!failed && p.state() != QProcess::NotRunning)
        loop.exec();
    if (failed) {
        error = "\"" + launch.program + "\" could not be started: " + p.errorString().toStdString();
        return false;
    }
    return true;
}

bool PosixProcesses::tempFolder(const Environment& env, std::string& folder, std::string& error)
{
    // The recording file has a fixed name; in a folder that others can write into it could be
    // planted or replaced by a link. "tmp" serves only when it is the user's own.
    std::optional<std::string> tmp = env.get("tmp");
    if (isSet(tmp)) {
        while (tmp->size() > 1 && tmp->back() == '/')
            tmp->pop_back();
        if (isUnsharedFolder(*tmp)) {
            folder = *tmp;
            return true;
        }
    }
    std::string base;
    const std::optional<std::string> runtime = env.get("XDG_RUNTIME_DIR");
    const std::optional<std::string> tmpdir = env.get("TMPDIR");
    if (isSet(runtime) && isUnsharedFolder(*runtime))
        base = *runtime;
    else if (isSet(tmp) && QFileInfo(fromUtf8(*tmp)).isDir())
        base = *tmp;
    else if (isSet(tmpdir) && QFileInfo(fromUtf8(*tmpdir)).isDir())
        base = *tmpdir;
    else
        base = "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string dir = (base == "/" ? std::string() : base) + "/quillan-" + std::to_string(::geteuid());

    // Someone else may have made it first: it must be a real folder of ours that only we can use.
    const FolderState state = makePrivateFolder(dir);
    if (state == FolderState::Missing) {
        error = "The private temporary folder \"" + dir + "\" could not be created: " + std::strerror(errno) + "."
              + TmpAdvice;
        return false;
    }
    if (state != FolderState::Private) {
        error = "The temporary folder \"" + dir + "\" is not private to you (it must be a folder of yours "
                "that only you can use). Remove it, or set TMP to a folder that only you can write into.";
        return false;
    }
    folder = dir;
    return true;
}

bool PosixProcesses::startShell(const Environment& env, std::string& error)
{
    Launch launch;
    const std::optional<std::string> comspec = commandInterpreter(env);
    if (comspec) {
        launch.program = findProgram(*comspec);
        if (launch.program.empty()) {
            error = "The command interpreter \"" + *comspec + "\" that COMSPEC names was not found or cannot "
                    "be run. Set COMSPEC to a command interpreter, or unset it.";
            return false;
        }
    } else if (const std::string wine = findProgram("wine"); !wine.empty()) {
        launch.program = wine;
        launch.arguments = {"cmd"};
    } else {
        const std::optional<std::string> shell = env.get("SHELL");
        launch.program = isSet(shell) ? findProgram(*shell) : std::string();
        if (launch.program.empty())
            launch.program = "/bin/sh";
    }

    const char* const advice = " Install xterm, or set QUILLAN_TERMINAL to a terminal program.";
    if (!hasDisplay(env)) {
        error = "MS-DOS Shell opens the command interpreter in a terminal window, but no display is "
                "available.";
        return false;
    }
    std::string terminal;
    if (!findTerminal(env, terminal, error))
        return false;
    if (terminal.empty()) {
        error = std::string("MS-DOS Shell opens the command interpreter in a terminal window, but no terminal "
                            "program was found.") + advice;
        return false;
    }
    launch.arguments.insert(launch.arguments.begin(), {"-e", launch.program});
    launch.program = terminal;
    launch.noInput = true;

    QProcess p;
    configure(p, launch, std::string());
    if (!p.startDetached()) {
        error = "\"" + terminal + "\" could not be started: " + p.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace platform

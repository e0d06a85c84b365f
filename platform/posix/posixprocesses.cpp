#include "posixprocesses.h"

#include "posixenvironment.h"
#include "privatefolder.h"

#include "platform/text/letters.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <random>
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

// A path as the first word of a command line for cmd: quoted when cmd would end it early or
// act on a character of it.
std::string cmdWord(const std::string& path)
{
    if (path.find_first_of(" \t&()[]{}^=;!'+,`~|<>") == std::string::npos)
        return path;
    return '"' + path + '"';
}

// A variable name that no parameters text can know in advance.
std::string uniqueVariableName()
{
    std::random_device random;
    char name[40];
    std::snprintf(name, sizeof name, "QUILLAN_RUN_%08X%08X", unsigned(random()), unsigned(random()));
    return name;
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
    if (!launch.environment.empty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : launch.environment)
            env.insert(fromUtf8(name), fromUtf8(value));
        p.setProcessEnvironment(env);
    }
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
        // Wine quotes every argument that holds a blank and puts a backslash before each
        // quote in it, which cmd does not read back: the parameters would be split and their
        // quotes lost. cmd gets the command line verbatim as the value of a variable that it
        // expands itself, and then reads it as Windows' cmd reads a typed line.
        const std::string variable = uniqueVariableName();
        launch.program = wine;
        launch.arguments = {"cmd", "/c", "%" + variable + "%"};
        launch.environment.emplace_back(variable, cmdWord(winePath(batch)) + " " + rest);
        return true;
    }
    error = "No command interpreter was found to run batch files. Install Wine (its cmd runs batch "
            "files), or set COMSPEC to a command interpreter.";
    return false;
}

bool PosixProcesses::planInTerminal(const std::string& commandLine, Launch& launch, std::string& terminal,
                                    std::string& error) const
{
    launch = Launch();
    terminal.clear();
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
    if (!findTerminal(*m_env, terminal, error))
        return false;
    if (terminal.empty() && recorder && !noneWanted) {
        error = std::string("The recorder runs in a terminal window, but no terminal program was found.")
              + recorderAdvice;
        return false;
    }
    return true;
}

bool PosixProcesses::plan(const std::string& commandLine, Launch& launch, std::string& error) const
{
    std::string terminal;
    if (!planInTerminal(commandLine, launch, terminal, error))
        return false;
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

namespace {

// Starts the process and sleeps until its end (or a failed start) is signalled; meanwhile every
// window of ours goes on handling its events. False when it could not be started.
bool startAndSleep(QProcess& p, const std::string& program, std::string& error)
{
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
    if (!failed && p.state() != QProcess::NotRunning)
        loop.exec();
    if (failed) {
        error = "\"" + program + "\" could not be started: " + p.errorString().toStdString();
        return false;
    }
    return true;
}

// Of a captured output, at most this much of its end is kept.
constexpr qsizetype MaxCapturedOutput = 4 * 1024 * 1024;

} // namespace

bool PosixProcesses::startAndWait(const std::string& commandLine, const std::string& workDir, std::string& error)
{
    Launch launch;
    if (!plan(commandLine, launch, error))
        return false;
    QProcess p;
    configure(p, launch, workDir);
    return startAndSleep(p, launch.program, error);
}

const char* const PosixProcesses::TerminalRunScript =
    "status_file=$1 log=$2 marker=$3 command=$4\n"
    "if [ -n \"$log\" ]; then\n"
    "    SHELL=/bin/sh script -q -e -c \"$command\" \"$log\"\n"
    "else\n"
    "    /bin/sh -c \"$command\"\n"
    "fi\n"
    "status=$?\n"
    "reached=unknown\n"
    "if [ -n \"$log\" ] && [ -n \"$marker\" ]; then\n"
    "    if grep -qF -e \"$marker\" \"$log\"; then reached=yes; else reached=no; fi\n"
    "fi\n"
    "printf '%s %s\\n' \"$status\" \"$reached\" > \"$status_file\"\n"
    "if [ \"$reached\" = no ] || { [ \"$reached\" = unknown ] && [ \"$status\" != 0 ]; }; then\n"
    "    printf '\\n*** The batch file stopped before its end (exit status %s). Press a key to close this window.' "
    "\"$status\"\n"
    "    saved=$(stty -g 2>/dev/null)\n"
    "    stty -icanon -echo min 1 2>/dev/null\n"
    "    dd bs=1 count=1 >/dev/null 2>&1\n"
    "    [ -n \"$saved\" ] && stty \"$saved\" 2>/dev/null\n"
    "fi\n"
    "exit $status\n";

std::string PosixProcesses::shellQuoted(const std::string& word)
{
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

bool PosixProcesses::runBatch(const BatchRun& run, BatchOutcome& outcome, std::string& error)
{
    outcome = BatchOutcome();
    Launch launch;
    std::string terminal;
    if (!planInTerminal(run.commandLine, launch, terminal, error))
        return false;

    if (terminal.empty()) {
        // No window shows the run: its output is kept for the program to show, never written
        // to the program's own output.
        QProcess p;
        configure(p, launch, run.workDir);
        p.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray output;
        QObject::connect(&p, &QProcess::readyReadStandardOutput, &p, [&] {
            output += p.readAllStandardOutput();
            if (output.size() > MaxCapturedOutput) {
                output.remove(0, output.size() - MaxCapturedOutput);
                outcome.outputCut = true;
            }
        });
        if (!startAndSleep(p, launch.program, error))
            return false;
        output += p.readAllStandardOutput();
        if (output.size() > MaxCapturedOutput) {
            output.remove(0, output.size() - MaxCapturedOutput);
            outcome.outputCut = true;
        }
        outcome.captured = true;
        outcome.output = output.toStdString();
        outcome.exitKnown = p.exitStatus() == QProcess::NormalExit;
        outcome.exitCode = outcome.exitKnown ? p.exitCode() : 0;
        outcome.end = runEnd(run.endMarker, std::string_view(output.constData(), std::size_t(output.size())));
        return true;
    }

    // In a terminal: a small script runs the batch, records what it wrote to look for the end
    // marker, leaves the exit status in a file, and keeps the window open when the batch ended
    // early. The files lie in the private temporary folder.
    std::string folder;
    if (!tempFolder(*m_env, folder, error))
        return false;
    QTemporaryFile status(fromUtf8(folder + "/quillan-run-XXXXXX.status"));
    QTemporaryFile log(fromUtf8(folder + "/quillan-run-XXXXXX.log"));
    if (!status.open() || !log.open()) {
        error = "The run's status file could not be made in \"" + folder + "\": "
              + (status.isOpen() ? log : status).errorString().toStdString();
        return false;
    }
    status.close();
    log.close();
    const bool recordable = !findProgram("script").empty();
    std::string command = shellQuoted(launch.program);
    for (const std::string& a : launch.arguments)
        command += " " + shellQuoted(a);
    Launch wrapped;
    wrapped.program = terminal;
    wrapped.arguments = {"-e", "/bin/sh", "-c", TerminalRunScript, "quillan-run",
                         status.fileName().toStdString(), recordable ? log.fileName().toStdString() : std::string(),
                         run.endMarker, command};
    wrapped.noInput = true;
    wrapped.environment = launch.environment;   // the command line Wine's cmd is to read
    QProcess p;
    configure(p, wrapped, run.workDir);
    if (!startAndSleep(p, terminal, error))
        return false;

    QFile result(status.fileName());
    if (result.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> words = result.readAll().simplified().split(' ');
        bool ok = false;
        const int code = words.value(0).toInt(&ok);
        if (ok) {
            outcome.exitKnown = true;
            outcome.exitCode = code;
            const QByteArray reached = words.value(1);
            outcome.end = reached == "yes" ? BatchOutcome::End::Reached
                        : reached == "no"  ? BatchOutcome::End::Early
                                           : BatchOutcome::End::Unknown;
        }
    }
    return true;
}

bool PosixProcesses::tempFolder(const Environment& env, std::string& folder, std::string& error)
{
    // Our temporary files (the recording, a run's status) go into a folder of our own, never
    // straight into "tmp", where the user's own files are. The folder lies in "tmp" when that
    // is the user's own, else in a folder of the session or a shared one. Every folder on the
    // way must be safe, or another user could rename ours away while the recorder runs and
    // put a link of theirs in its place; the path handed on has its links resolved. A folder
    // of our name that someone else made first is passed over for one of a random name.
    std::optional<std::string> tmp = env.get("tmp");
    if (isSet(tmp))
        while (tmp->size() > 1 && tmp->back() == '/')
            tmp->pop_back();
    std::vector<std::string> bases;
    const std::optional<std::string> runtime = env.get("XDG_RUNTIME_DIR");
    const std::optional<std::string> tmpdir = env.get("TMPDIR");
    if (isSet(tmp) && isUnsharedFolder(*tmp))
        bases.push_back(*tmp);
    if (isSet(runtime) && isUnsharedFolder(*runtime))
        bases.push_back(*runtime);
    if (isSet(tmp) && QFileInfo(fromUtf8(*tmp)).isDir())
        bases.push_back(*tmp);
    if (isSet(tmpdir) && QFileInfo(fromUtf8(*tmpdir)).isDir())
        bases.push_back(*tmpdir);
    bases.push_back("/tmp");
    const std::string name = "quillan-" + std::to_string(::geteuid());
    std::string refused, failed;
    int failure = 0;
    for (const std::string& candidate : bases) {
        const std::string base = safeFolderPath(candidate);
        if (base.empty()) {
            if (refused.empty())
                refused = candidate;
            continue;
        }
        folder = ownPrivateFolder(base, name);
        if (!folder.empty())
            return true;
        if (failed.empty()) {
            failed = base;
            failure = errno;
        }
    }
    if (!failed.empty())
        error = "No private temporary folder could be created in \"" + failed + "\": " + std::strerror(failure)
              + "." + TmpAdvice;
    else
        error = "No temporary folder is safe for the recording: \"" + refused + "\" (or a folder above it) lets "
                "other users rename what is in it." + TmpAdvice;
    return false;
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
        const std::optional<std::string> named = env.get("QUILLAN_TERMINAL");
        if (named && named->empty())
            error = "MS-DOS Shell opens the command interpreter in a terminal window, but QUILLAN_TERMINAL is "
                    "set and empty, which asks for no terminal window. Unset QUILLAN_TERMINAL, or set it to a "
                    "terminal program.";
        else
            error = std::string("MS-DOS Shell opens the command interpreter in a terminal window, but no "
                                "terminal program was found.") + advice;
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

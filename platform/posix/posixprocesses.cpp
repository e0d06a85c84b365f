// SPDX-License-Identifier: GPL-3.0-or-later
#include "posixprocesses.h"
#include "platform/utf8text.h"

#include "posixenvironment.h"
#include "privatefolder.h"

#include "platform/text/letters.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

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
    return platform::text::endsWithIgnoringCase(program, ".bat") || platform::text::endsWithIgnoringCase(program, ".cmd");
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

std::string PosixProcesses::interpreterPath(const std::string& path) const
{
    // Wine's cmd, unless COMSPEC names another interpreter.
    if (commandInterpreter(*m_env) || findProgram("wine").empty())
        return path;
    return winePath(path);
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

bool PosixProcesses::startProgram(const std::string& program, const std::vector<std::string>& arguments,
                                  std::string& error)
{
    QStringList args;
    for (const std::string& a : arguments)
        args << QString::fromStdString(a);
    const QString name = QString::fromStdString(program);
    if (!QProcess::startDetached(name, args)) {
        error = "\"" + program + "\" could not be started.";
        return false;
    }
    return true;
}

struct PosixProcesses::ActiveRun {
    bool terminal = false;
    pid_t group = 0;        // without a terminal: the interpreter, leader of a session of its own
    pid_t script = 0;       // in a terminal: the run script, once it has told its start
    bool started = false;
    bool stopped = false;
    bool letGo = false;
    std::function<void()> endWait;
    QTimer forceStop;

    void signal(int sig) const
    {
        if (group > 0)
            ::kill(-group, sig);
        if (script > 0) {
            // A terminal starts the script as the leader of a group of its own; only when it
            // shares ours is the script alone signalled.
            const pid_t pgid = ::getpgid(script);
            if (pgid > 0 && pgid != ::getpgrp())
                ::kill(-pgid, sig);
            else
                ::kill(script, sig);
        }
    }
};

namespace {

// Sets the active run for as long as a wait lasts.
struct Activation {
    Activation(PosixProcesses::ActiveRun*& slot, PosixProcesses::ActiveRun* run) : m_slot(slot) { m_slot = run; }
    ~Activation() { m_slot = nullptr; }
    PosixProcesses::ActiveRun*& m_slot;
};

// Starts the process and sleeps until its end (or a failed start) is signalled; meanwhile every
// window of ours goes on handling its events. False when it could not be started.
bool startAndSleep(QProcess& p, const std::string& program, std::string& error,
                   PosixProcesses::ActiveRun* active = nullptr)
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
    if (active && !failed && p.state() != QProcess::NotRunning)
        active->group = pid_t(p.processId());
    if (!failed && p.state() != QProcess::NotRunning)
        loop.exec();
    if (failed) {
        error = "\"" + program + "\" could not be started: " + p.errorString().toStdString();
        return false;
    }
    return true;
}

std::string randomHex()
{
    std::random_device random;
    char hex[20];
    std::snprintf(hex, sizeof hex, "%08x%08x", unsigned(random()), unsigned(random()));
    return hex;
}

// A FIFO of a new name in the folder; false with errno set when none could be made.
bool makeFifo(const std::string& folder, const char* suffix, std::string& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + "/" + RunTempPrefix + randomHex() + suffix;
        if (::mkfifo(path.c_str(), 0600) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// A new file of ours for what a run showed, open for reading and writing; -1 with errno set.
int makeKeepFile(const std::string& folder, std::string& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + "/" + RunTempPrefix + randomHex() + ".out";
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// All that a file holds, read through its handle from the start.
std::string readWhole(int fd)
{
    std::string bytes;
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, std::size_t(n));
        else if (!(n < 0 && errno == EINTR))
            break;
    }
    return bytes;
}

} // namespace

bool PosixProcesses::startAndWait(const std::string& commandLine, const std::string& workDir, std::string& error)
{
    Launch launch;
    std::string terminal;
    if (!planInTerminal(commandLine, launch, terminal, error))
        return false;
    if (!terminal.empty()) {
        BatchRun run;
        run.workDir = workDir;
        BatchOutcome outcome;
        return runInTerminal(launch, terminal, run, false, outcome, error);
    }
    QProcess p;
    configure(p, launch, workDir);
    return startAndSleep(p, launch.program, error);
}

const char* const PosixProcesses::TerminalRunScript =
    "end=$1 log=$2 keep=$3 marker=$4 run_file=$5 hold=$6 command=$7\n"
    "shift 7\n"
    "for pair do export \"$pair\"; done\n"
    // Gone: the program gave up waiting for this run; nothing is started.
    "[ -p \"$end\" ] || exit 1\n"
    // Read-write, so that the open never waits for a reader; held until this script exits, and
    // closed for everything it starts.
    "exec 9<>\"$end\"\n"
    "printf 'started %s\\n' \"$$\" >&9\n"
    "reached=unknown\n"
    "if [ -n \"$log\" ]; then\n"
    // Only the last part of what the window showed is kept, for the program to read and to
    // look at for the end marker once the run has ended.
    "    { tail -c 4194304 < \"$log\" > \"$keep\"; } 9>&- &\n"
    "    reader=$!\n"
    "    SHELL=/bin/sh script -q -e -c \"$command\" \"$log\" 9>&-\n"
    "    status=$?\n"
    // Should script have ended before it opened the log, the reader is let go.
    "    : <> \"$log\"\n"
    "    wait \"$reader\"\n"
    "    if [ -n \"$marker\" ]; then\n"
    "        if grep -qaF -e \"$marker\" \"$keep\"; then reached=yes; else reached=no; fi\n"
    "    fi\n"
    "else\n"
    "    /bin/sh -c \"$command\" 9>&-\n"
    "    status=$?\n"
    "fi\n"
    "printf 'ended %s %s\\n' \"$status\" \"$reached\" >&9\n"
    // The run is over once its window lets go: then its files go, also when the window is closed.
    // The program reads what was kept through a handle it holds, not by the name.
    "cleanup() { [ -n \"$run_file\" ] && rm -f -- \"$run_file\"; rm -f -- \"$end\" ${log:+\"$log\" \"$keep\"}; }\n"
    "trap 'cleanup; exit 129' HUP INT TERM\n"
    // The window holds with how the run ended, in the editor's words, unless the pause trailer
    // held it already.
    "if [ -n \"$hold\" ] && [ \"$reached\" != yes ]; then\n"
    "    how='Run ended'; [ \"$reached\" = no ] && how='Run ended early'\n"
    "    printf '\\n%s: exit status %s. Press a key to close this window.' \"$how\" \"$status\"\n"
    "    saved=$(stty -g 2>/dev/null)\n"
    "    stty -icanon -echo min 1 2>/dev/null\n"
    "    dd bs=1 count=1 >/dev/null 2>&1\n"
    "    [ -n \"$saved\" ] && stty \"$saved\" 2>/dev/null\n"
    "fi\n"
    "cleanup\n"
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

void PosixProcesses::stopRun()
{
    ActiveRun* const active = m_active;
    if (!active || active->stopped || active->letGo)
        return;
    active->stopped = true;
    if (active->terminal && !active->started) {
        // Nothing runs yet: the wait ends, and a late start finds its signal FIFO gone.
        active->endWait();
        return;
    }
    active->signal(SIGTERM);
    // What does not end when asked is made to.
    active->forceStop.setSingleShot(true);
    active->forceStop.setInterval(StopGraceMs);
    QObject::connect(&active->forceStop, &QTimer::timeout, [active] { active->signal(SIGKILL); });
    active->forceStop.start();
}

bool PosixProcesses::letRunGo()
{
    ActiveRun* const active = m_active;
    if (!active)
        return false;
    if (!active->terminal || !active->started) {
        // Only this program shows its output (or it has not begun): it ends with the program.
        stopRun();
        return false;
    }
    active->letGo = true;
    active->endWait();
    return true;
}

bool PosixProcesses::runBatch(const BatchRun& run, BatchOutcome& outcome, std::string& error)
{
    outcome = BatchOutcome();
    Launch launch;
    std::string terminal;
    if (!planInTerminal(run.commandLine, launch, terminal, error))
        return false;
    if (!terminal.empty())
        return runInTerminal(launch, terminal, run, true, outcome, error);

    // No window shows the run: its output is kept for the program to show, never written to
    // the program's own output. The interpreter leads a session of its own, so that a stop
    // reaches every process it started.
    ActiveRun active;
    const Activation activation(m_active, &active);
    QProcess p;
    configure(p, launch, run.workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setChildProcessModifier([] { ::setsid(); });
    QByteArray output;
    const auto keep = [&] {
        output += p.readAllStandardOutput();
        if (output.size() > MaxKeptOutput) {
            output.remove(0, output.size() - qsizetype(MaxKeptOutput));
            outcome.outputCut = true;
        }
    };
    QObject::connect(&p, &QProcess::readyReadStandardOutput, &p, keep);
    const bool started = startAndSleep(p, launch.program, error, &active);
    active.forceStop.stop();
    if (p.state() != QProcess::NotRunning) {
        // The wait was cut short (the program is ending): the run ends with it.
        active.signal(SIGKILL);
        p.waitForFinished(-1);
    } else if (active.stopped) {
        active.signal(SIGKILL);   // what the interpreter left behind in its session
    }
    active.group = 0;
    if (!started)
        return false;
    keep();
    outcome.captured = true;
    outcome.outputKept = true;
    outcome.stopped = active.stopped;
    outcome.output = output.toStdString();
    outcome.exitKnown = p.exitStatus() == QProcess::NormalExit;
    outcome.exitCode = outcome.exitKnown ? p.exitCode() : 0;
    outcome.end = runEnd(run.endMarker, std::string_view(output.constData(), std::size_t(output.size())));
    return true;
}

bool PosixProcesses::runInTerminal(const Launch& launch, const std::string& terminal, const BatchRun& run,
                                   bool hold, BatchOutcome& outcome, std::string& error)
{
    outcome = BatchOutcome();
    // The script in the terminal tells its start and its end through a FIFO of its own; what
    // the run wrote goes through another, to look for the end marker. Both lie in the private
    // temporary folder.
    std::string folder;
    if (!tempFolder(*m_env, folder, error))
        return false;
    // What a batch run shows is recorded while it stays interactive, where script is installed.
    const bool recordable = hold && !findProgram("script").empty();
    std::string endPath, logPath, keepPath;
    int keepFd = -1;
    const auto unlinkAll = [&] {
        for (const std::string* path : {&endPath, &logPath, &keepPath})
            if (!path->empty())
                ::unlink(path->c_str());
        if (keepFd >= 0)
            ::close(keepFd);
    };
    if (!makeFifo(folder, ".end", endPath) || (recordable && !makeFifo(folder, ".log", logPath))
        || (recordable && (keepFd = makeKeepFile(folder, keepPath)) < 0)) {
        error = "The run's signal file could not be made in \"" + folder + "\": " + std::strerror(errno) + ".";
        unlinkAll();
        return false;
    }
    const int fd = ::open(endPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "The run's signal file \"" + endPath + "\" could not be opened: " + std::strerror(errno) + ".";
        unlinkAll();
        return false;
    }

    std::string command = shellQuoted(launch.program);
    for (const std::string& a : launch.arguments)
        command += " " + shellQuoted(a);
    Launch wrapped;
    wrapped.program = terminal;
    wrapped.arguments = {"-e", "/bin/sh", "-c", TerminalRunScript, "quillan-run", endPath, logPath, keepPath,
                         run.endMarker, run.runFile, hold ? "hold" : "", command};
    for (const auto& [name, value] : launch.environment)
        wrapped.arguments.push_back(name + "=" + value);
    wrapped.noInput = true;

    ActiveRun active;
    active.terminal = true;
    const Activation activation(m_active, &active);
    QEventLoop loop;
    active.endWait = [&loop] { loop.quit(); };
    QByteArray told;
    bool ended = false;
    std::string failure;
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QTimer handOver;
    handOver.setSingleShot(true);
    handOver.setInterval(HandOverWaitMs);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        char buffer[512];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                told.append(buffer, qsizetype(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // Linux tells a FIFO's end only once a writer has come: the script has closed it.
            if (n == 0) {
                ended = true;
                notifier.setEnabled(false);
                loop.quit();
            }
            break;
        }
        if (!active.started && told.startsWith("started ") && told.contains('\n')) {
            active.started = true;
            active.script = pid_t(told.mid(8, told.indexOf('\n') - 8).toLongLong());
            handOver.stop();
        }
    });
    auto* term = new QProcess;
    configure(*term, wrapped, run.workDir);
    QObject::connect(term, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart && !active.started) {
            failure = "\"" + terminal + "\" could not be started: " + term->errorString().toStdString();
            loop.quit();
        }
    });
    QObject::connect(term, &QProcess::finished, &loop, [&](int code, QProcess::ExitStatus status) {
        if (active.started || ended)
            return;   // the run is the script's; the terminal may hand it on and return
        if (status == QProcess::NormalExit && code == 0) {
            handOver.start();
            return;
        }
        failure = "The terminal program \"" + terminal + "\" ended"
                + (status == QProcess::NormalExit ? " with exit status " + std::to_string(code) : std::string(" abruptly"))
                + " before the run began in its window. Nothing was run.";
        loop.quit();
    });
    QObject::connect(&handOver, &QTimer::timeout, &loop, [&] {
        failure = "The terminal program \"" + terminal + "\" returned at once, and the run did not begin in a "
                  "window of it within " + std::to_string(HandOverWaitMs / 1000) + " seconds. Nothing was run. Set "
                  "QUILLAN_TERMINAL to a terminal program that runs what it is given in a window of its own.";
        loop.quit();
    });
    term->start();
    if (failure.empty())
        loop.exec();
    handOver.stop();
    active.forceStop.stop();
    notifier.setEnabled(false);
    ::close(fd);

    // The terminal is not ended: its window closes by itself, or shows what is left of a run let
    // go. Only a terminal whose run never began is ended.
    QObject::disconnect(term, nullptr, &loop, nullptr);
    if (term->state() == QProcess::NotRunning) {
        delete term;
    } else if (!active.started) {
        term->kill();
        term->waitForFinished(-1);
        delete term;
    } else {
        // Let go: the program may end before the terminal does, and then it stays running.
        QObject::connect(term, &QProcess::finished, term, &QObject::deleteLater);
    }
    const bool goesOn = active.letGo && active.started && !ended;
    if (keepFd >= 0) {
        if (!goesOn && active.started) {
            outcome.output = readWhole(keepFd);
            outcome.outputKept = true;
            outcome.outputCut = outcome.output.size() >= std::size_t(MaxKeptOutput);
        }
        ::close(keepFd);
        keepFd = -1;
    } else if (hold) {
        outcome.noOutputWhy = "What the terminal showed was not kept: that needs the program script (util-linux).";
    }
    if (!goesOn) {
        ::unlink(endPath.c_str());
        if (!logPath.empty())
            ::unlink(logPath.c_str());
        if (!keepPath.empty())
            ::unlink(keepPath.c_str());
    }
    if (!failure.empty()) {
        error = failure;
        return false;
    }
    outcome.stopped = active.stopped;
    outcome.letGo = goesOn;
    const qsizetype at = told.indexOf("ended ");
    if (at >= 0) {
        const QList<QByteArray> words = told.mid(at).simplified().split(' ');
        bool ok = false;
        const int code = words.value(1).toInt(&ok);
        if (ok) {
            outcome.exitKnown = true;
            outcome.exitCode = code;
            const QByteArray reached = words.value(2);
            outcome.end = reached == "yes" ? BatchOutcome::End::Reached
                        : reached == "no"  ? BatchOutcome::End::Early
                                           : BatchOutcome::End::Unknown;
        }
    } else if (ended && !active.stopped) {
        outcome.windowClosed = true;   // the script was ended before the run: its window was closed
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

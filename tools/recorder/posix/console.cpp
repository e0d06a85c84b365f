// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder in a terminal: signals stand for the keys and the window (Ctrl+C is SIGINT, a
// closed window SIGHUP), and the interpreter runs in the same terminal, in the foreground.
#include "../console.h"

#include "platform/posix/posixenvironment.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace recorder::console {

namespace {

volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t closed = 0;
QByteArray pending;    // read but not yet handed out
bool inputEnded = false;
const char CtrlZ = 0x1A;
struct termios original;
bool terminalChanged = false;

void restoreTerminal()
{
    if (terminalChanged)
        tcsetattr(STDIN_FILENO, TCSANOW, &original);
}

void onInterrupt(int) { interrupted = 1; }
void onClose(int) { closed = 1; }
// A handler, not SIG_IGN: an ignored signal would stay ignored in the commands we start.
void onQuit(int) {}

void handle(int signal, void (*handler)(int))
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;   // no restart: a blocked read or wait must come back to see the flag
    sigaction(signal, &sa, nullptr);
}

QString findProgram(const QString& name)
{
    if (name.contains(u'/')) {
        const QFileInfo fi(name);
        return fi.isFile() && fi.isExecutable() ? name : QString();
    }
    return QStandardPaths::findExecutable(name);
}

} // namespace

void setUp(const std::function<void()>&)
{
    // Here the window's end arrives as a signal and is seen by readLine and runStep.
    handle(SIGINT, onInterrupt);
    handle(SIGHUP, onClose);
    handle(SIGTERM, onClose);
    handle(SIGQUIT, onQuit);
    handle(SIGPIPE, onQuit);

    // Ctrl+Z ends the session as it ends input on the system batch files come from: it does
    // not suspend the recorder (which would freeze its window), and it ends the line at once.
    struct termios t;
    if (::isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &original) == 0) {
        t = original;
        t.c_cc[VSUSP] = _POSIX_VDISABLE;
        t.c_cc[VEOL] = CtrlZ;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0) {
            terminalChanged = true;
            std::atexit(restoreTerminal);
        }
    }
}

QString endKeys() { return QStringLiteral("Ctrl+Z or Ctrl+D"); }

QString arguments(int argc, char** argv)
{
    // Quillan passes the word and the path as two arguments; by hand the path may come in
    // pieces, which are joined as the rest of a command line would be.
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    return words.join(u' ');
}

Input readLine(QString& line)
{
    for (;;) {
        const qsizetype stop = pending.indexOf(CtrlZ);
        const qsizetype newline = pending.indexOf('\n');
        if (stop >= 0 && (newline < 0 || stop < newline)) {
            // Ctrl+Z: what was typed before it is the last line, and the input ends there.
            const QByteArray bytes = pending.left(stop);
            pending.clear();
            inputEnded = true;
            if (bytes.trimmed().isEmpty())
                return Input::End;
            line = QString::fromLocal8Bit(bytes);
            return Input::Line;
        }
        if (newline >= 0) {
            QByteArray bytes = pending.left(newline);
            pending.remove(0, newline + 1);
            if (bytes.endsWith('\r'))
                bytes.chop(1);
            line = QString::fromLocal8Bit(bytes);
            return Input::Line;
        }
        if (inputEnded) {
            if (pending.isEmpty())
                return Input::End;
            // A last line without a line end still counts.
            line = QString::fromLocal8Bit(pending);
            pending.clear();
            return Input::Line;
        }
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (closed)
            return Input::Closed;
        if (got > 0) {
            pending.append(buffer, got);
        } else if (got == 0) {
            inputEnded = true;
        } else if (errno == EINTR) {
            if (interrupted) {
                interrupted = 0;
                pending.clear();
                return Input::Interrupted;
            }
        } else if (errno == EIO) {
            return Input::Closed;   // the terminal is gone
        } else {
            inputEnded = true;
        }
    }
}

void write(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;   // nobody to show it to
        done += n;
    }
}

void setTitle(const QString& title)
{
    // Terminals take their window's caption from this sequence.
    if (::isatty(STDOUT_FILENO))
        write(QStringLiteral("\x1b]0;") + title + QStringLiteral("\x07"));
}

bool interactive() { return ::isatty(STDIN_FILENO) == 1; }

void waitForEnter()
{
    QString ignored;
    for (;;) {
        const Input in = readLine(ignored);
        if (in != Input::Interrupted)
            return;
    }
}

QString Interpreter::path(const QString& localPath) const
{
    if (!wine)
        return localPath;
    // Wine's drive Z: is the root of the file system.
    QString p = localPath;
    p.replace(u'/', u'\\');
    return p.startsWith(u'\\') ? QStringLiteral("Z:") + p : p;
}

bool findInterpreter(Interpreter& interpreter, QString& error)
{
    // The route a run takes: the interpreter COMSPEC names, else Wine's cmd.
    interpreter = Interpreter();
    const std::optional<std::string> named = platform::commandInterpreter(platform::PosixEnvironment());
    if (named) {
        const QString comspec = QString::fromStdString(*named);
        interpreter.program = findProgram(comspec);
        if (interpreter.program.isEmpty()) {
            error = QStringLiteral("The command interpreter \"%1\" that COMSPEC names was not found or cannot be "
                                   "run. Set COMSPEC to a command interpreter that runs batch files, or unset it "
                                   "to use Wine's cmd.")
                        .arg(comspec);
            return false;
        }
        interpreter.arguments = {QStringLiteral("/c")};
        return true;
    }
    interpreter.program = findProgram(QStringLiteral("wine"));
    if (interpreter.program.isEmpty()) {
        error = QStringLiteral("No command interpreter was found to run the commands. Install Wine (its cmd "
                               "runs batch files), or set COMSPEC to a command interpreter.");
        return false;
    }
    interpreter.arguments = {QStringLiteral("cmd"), QStringLiteral("/c")};
    interpreter.wine = true;
    return true;
}

Run runStep(const Interpreter& interpreter, const QString& stepFile, QString& error)
{
    std::vector<QByteArray> words{QFile::encodeName(interpreter.program)};
    for (const QString& a : interpreter.arguments)
        words.push_back(a.toLocal8Bit());
    words.push_back(QFile::encodeName(interpreter.path(stepFile)));
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    // A pipe that closes on exec tells a failed exec from a started program.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = QStringLiteral("The command interpreter could not be started: %1.").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return Run::Failed;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        ::execv(argv[0], argv.data());
        const int e = errno;
        (void)!::write(report[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        error = QStringLiteral("The command interpreter could not be started: %1.").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return Run::Failed;
    }
    int execError = 0;
    ssize_t got;
    do
        got = ::read(report[0], &execError, sizeof execError);
    while (got < 0 && errno == EINTR && !closed);
    ::close(report[0]);

    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid)
            break;
        if (errno != EINTR)
            break;
        // Ctrl+C is the command's to handle; a closed window ends the session under it.
        interrupted = 0;
        if (closed)
            return Run::Closed;
    }
    if (got == sizeof execError) {
        error = QStringLiteral("The command interpreter \"%1\" could not be started: %2.")
                    .arg(interpreter.program, QString::fromLocal8Bit(std::strerror(execError)));
        return Run::Failed;
    }
    return closed ? Run::Closed : Run::Ended;
}

void removeMade(QFile& made)
{
    struct stat held {}, named {};
    const QByteArray name = QFile::encodeName(made.fileName());
    const bool same = made.isOpen() && ::fstat(made.handle(), &held) == 0 && ::lstat(name.constData(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    made.close();
    if (same)
        ::unlink(name.constData());
}

} // namespace recorder::console

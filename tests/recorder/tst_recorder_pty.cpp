// SPDX-License-Identifier: GPL-3.0-or-later
// The built recorder in a terminal of its own (a pseudo-terminal): commands typed at its prompt
// run at once in one session through Wine's cmd, and ending the session in any of its ways
// leaves exactly the typed lines in the recording file. Failures are said in the window and
// leave no file.
#include "wineprefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Drives the recorder through a pseudo-terminal, writing keys to the master side and collecting
// what comes back, to check what it shows, runs and stores. Terminal forks the recorder, and a
// socket notifier appends its output while the event loop runs, which here happens inside the QTRY
// waits. A test types a line, waits for promptAfter() or ended(), and only then looks at the text
// and the files. The Wine prefix is made once and shared; without it the session tests are skipped
// and the failure tests still run.
const QString Recorder = QStringLiteral(QUILLAN_BIN_DIR "/Pelnor");

// The recorder started as a terminal program: a session of its own on a pseudo-terminal.
class Terminal {
public:
    ~Terminal()
    {
        closeWindow();
        // Both conditions matter: kill() with -1 would signal every process it may reach, and a
        // child already reaped no longer owns its number.
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    bool start(const QStringList& arguments, const QProcessEnvironment& env, const QString& folder)
    {
        // O_NOCTTY keeps this from becoming the test's own controlling terminal. The slave side
        // can be opened only after grantpt() and unlockpt().
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return false;
        const QByteArray slave = ::ptsname(m_master);
        // All strings are made before the fork, so the child has nothing to allocate. argv and
        // envp point into words and vars, which must be complete before the pointers are taken and
        // must not change afterwards.
        std::vector<QByteArray> words{QFile::encodeName(Recorder)};
        for (const QString& a : arguments)
            words.push_back(a.toLocal8Bit());
        std::vector<QByteArray> vars;
        for (const QString& key : env.keys())
            vars.push_back((key + u'=' + env.value(key)).toLocal8Bit());
        std::vector<char*> argv, envp;
        for (QByteArray& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        for (QByteArray& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        const QByteArray dir = QFile::encodeName(folder);

        m_pid = ::fork();
        // setsid() drops the old controlling terminal, so that the slave opened next can take its
        // place. The child closes its copy of the master, or closeWindow() in the test would not
        // hang up the terminal. _exit() leaves without running the parent's exit handlers; 126 and
        // 127 differ from the 0 and 1 the tests expect.
        if (m_pid == 0) {
            ::setsid();
            const int fd = ::open(slave.constData(), O_RDWR);   // becomes the controlling terminal
            if (fd < 0 || ::chdir(dir.constData()) != 0)
                ::_exit(126);
            ::dup2(fd, 0);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
            ::close(m_master);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (m_pid < 0)
            return false;
        m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            char buffer[4096];
            // Once nobody holds the slave side, the read gives an error or 0. The notifier would
            // then fire again and again, so it is switched off.
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                m_output.append(buffer, n);
            else
                m_notifier->setEnabled(false);   // the recorder has gone
        });
        return true;
    }

    // Enter has to be given as \r, as a terminal sends it. The QVERIFY marks the test failed on a
    // short write but returns from type() only.
    void type(const QByteArray& keys) { QVERIFY(::write(m_master, keys.constData(), std::size_t(keys.size())) == keys.size()); }

    // What the window shows, its line ends as the terminal sends them.
    QString output() const { return QString::fromLocal8Bit(m_output); }
    qsizetype size() const { return m_output.size(); }

    // The prompt is back: the output ends in ">" after more came.
    bool promptAfter(qsizetype since) const { return m_output.size() > since && m_output.endsWith('>'); }

    // Polls without blocking, so it can be repeated in a QTRY wait. A child can be reaped only
    // once, which is why the result is kept in m_ended.
    bool ended()
    {
        if (!m_ended && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_ended = true;
        return m_ended;
    }
    // Meaningful once ended() has returned true; before that m_status is still 0 and reads as exit
    // code 0. A recorder ended by a signal gives -1.
    int exitCode() const { return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }

    // Ended where it stands, with no word to it (a window system that sends no close).
    void kill()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
    }

    // The window goes: the terminal hangs up on the recorder.
    void closeWindow()
    {
        // The notifier goes first, since it must not watch a closed descriptor. Setting m_master
        // to -1 lets the destructor call this again after a test has.
        m_notifier.reset();
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_ended = false;
    QByteArray m_output;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

enum End { Exit, CtrlD, CtrlZ, CloseWindow, Killed };

} // namespace

Q_DECLARE_METATYPE(End)

class tst_RecorderPty : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void sessionIsRecorded_data();
    void sessionIsRecorded();
    void lineTheCodePageCannotStore();
    void failureIsSaidInTheWindow_data();
    void failureIsSaidInTheWindow();

private:
    QProcessEnvironment environment() const { return m_wine.environment(QProcessEnvironment::systemEnvironment()); }

    recordertest::WinePrefix m_wine;
    // Empty when the prefix was made, otherwise the reason the session tests give for skipping.
    QString m_noWine;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_RecorderPty::initTestCase()
{
    if (!m_wine.make(m_noWine))
        qWarning("No Wine prefix (%s): the sessions are skipped", qPrintable(m_noWine));
}

void tst_RecorderPty::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath("work/sub")));
    QVERIFY(QDir().mkpath(m_dir->filePath("my rec")));
}

void tst_RecorderPty::sessionIsRecorded_data()
{
    QTest::addColumn<End>("end");
    QTest::addColumn<bool>("quoted");   // the path given in quotes, as older callers do
    QTest::newRow("EXIT") << Exit << false;
    QTest::newRow("Ctrl+D at the prompt") << CtrlD << false;
    QTest::newRow("Ctrl+Z at the prompt") << CtrlZ << false;
    QTest::newRow("window closed") << CloseWindow << false;
    QTest::newRow("ended with no word to it") << Killed << false;
    QTest::newRow("quoted path, exit in small letters") << Exit << true;
}

void tst_RecorderPty::sessionIsRecorded()
{
    if (!m_noWine.isEmpty())
        QSKIP(qPrintable(m_noWine));
    QFETCH(End, end);
    QFETCH(bool, quoted);
    const QString file = m_dir->filePath("my rec/quillan.bat");
    Terminal t;
    QVERIFY(t.start({"QUILLAN", quoted ? '"' + file + '"' : file}, environment(), m_dir->filePath("work")));
    QTRY_VERIFY_WITH_TIMEOUT(t.promptAfter(0), 120000);
    QVERIFY2(t.output().contains("work>"), qPrintable(t.output()));

    // Each line runs when it is typed, in the folder and with the variables the lines before left.
    const QList<QPair<QByteArray, QString>> steps{
        {"cd sub", "sub>"},
        {"set GREETING=hello  world", ">"},
        {"   ", ">"},
        {"echo %GREETING% from ^& here > said.txt", ">"},
        {"type said.txt", "hello  world from & here"},
        {"dir /b nothing-here.txt", ">"},
        {"if errorlevel 1 echo the last command failed", "the last command failed"},
    };
    for (const auto& [line, shown] : steps) {
        // The prompt has to come after the echo of the typed line. With 100 bytes shown and cd sub
        // typed, the echo alone reaches 106, and promptAfter(106) asks for more. This also stops
        // the > inside a typed redirection from passing for a prompt.
        const qsizetype before = t.size();
        t.type(line + '\r');
        QTRY_VERIFY_WITH_TIMEOUT(t.promptAfter(before + line.size()), 60000);
        QVERIFY2(t.output().mid(before).contains(shown), qPrintable(line + " gave: " + t.output().mid(before)));
    }
    // echo writes its text up to the redirection, so the blank typed before > ends up in the file;
    // ^& arrives as a plain &.
    QCOMPARE(readAll(m_dir->filePath("work/sub/said.txt")), QByteArray("hello  world from & here \r\n"));
    // Made at the start, new; each line is in it once it has been typed.
    const QByteArray recorded("cd sub\r\n"
                              "set GREETING=hello  world\r\n"
                              "echo %GREETING% from ^& here > said.txt\r\n"
                              "type said.txt\r\n"
                              "dir /b nothing-here.txt\r\n"
                              "if errorlevel 1 echo the last command failed\r\n");
    // Compared while the session still runs, and again after its end. Seven lines were typed and
    // six are stored, as the one of blanks is passed over.
    QCOMPARE(readAll(file), recorded);

    // Ctrl+D and Ctrl+Z are sent without Enter. No ending adds a line to the recording, not even
    // EXIT.
    switch (end) {
    case Exit: t.type(quoted ? "exit\r" : "EXIT\r"); break;
    case CtrlD: t.type("\x04"); break;
    case CtrlZ: t.type("\x1a"); break;
    case CloseWindow: t.closeWindow(); break;
    case Killed: t.kill(); break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(t.ended(), 60000);
    // A killed process has no exit code. A closed window is no excuse, though: the recorder has to
    // outlive the hang-up and leave with 0.
    if (end != Killed)
        QCOMPARE(t.exitCode(), 0);
    QCOMPARE(readAll(file), recorded);
    // Written in place: nothing else is left beside it.
    QCOMPARE(QDir(m_dir->filePath("my rec")).entryList(QDir::Files), QStringList{"quillan.bat"});
}

// Types one line that windows-1252 has no character for and one that it can store. Omega is
// refused with a message, not run and not recorded; the accented e arrives as the two UTF-8 bytes
// C3 A9 and is stored as the single byte E9.
void tst_RecorderPty::lineTheCodePageCannotStore()
{
    if (!m_noWine.isEmpty())
        QSKIP(qPrintable(m_noWine));
    const QString file = m_dir->filePath("my rec/quillan.bat");
    QProcessEnvironment env = environment();
    env.insert("QUILLAN_CODEPAGE", "1252");
    env.insert("LANG", "C.UTF-8");
    Terminal t;
    QVERIFY(t.start({"QUILLAN", file}, env, m_dir->filePath("work")));
    QTRY_VERIFY_WITH_TIMEOUT(t.promptAfter(0), 120000);
    for (const QByteArray& line : {QByteArray("echo \xce\xa9 > omega.txt"), QByteArray("echo caf\xc3\xa9")}) {
        const qsizetype before = t.size();
        t.type(line + '\r');
        QTRY_VERIFY_WITH_TIMEOUT(t.promptAfter(before + line.size()), 60000);
    }
    QVERIFY2(t.output().contains(QString::fromUtf8("\"\xce\xa9\", which code page windows-1252 cannot store")),
             qPrintable(t.output()));
    QVERIFY(!QFile::exists(m_dir->filePath("work/omega.txt")));   // not run either
    t.type("exit\r");
    QTRY_VERIFY_WITH_TIMEOUT(t.ended(), 60000);
    QCOMPARE(readAll(file), QByteArray("echo caf\xe9\r\n"));
}

void tst_RecorderPty::failureIsSaidInTheWindow_data()
{
    QTest::addColumn<QString>("comspec");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("missing interpreter") << "/nonexistent/cmd" << "my rec/quillan.bat"
                                         << QStringList{"\"/nonexistent/cmd\"", "COMSPEC", "Nothing is recorded"};
    QTest::newRow("unwritable recording file") << "" << "no such folder/quillan.bat"
                                               << QStringList{"no such folder/quillan.bat\"", "cannot be written",
                                                              "Nothing is recorded"};
}

void tst_RecorderPty::failureIsSaidInTheWindow()
{
    QFETCH(QString, comspec);
    QFETCH(QString, file);
    QFETCH(QStringList, said);
    const QString path = m_dir->filePath(file);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!comspec.isEmpty())
        env.insert("COMSPEC", comspec);
    Terminal t;
    QVERIFY(t.start({"QUILLAN", path}, env, m_dir->filePath("work")));
    // The message stays until Enter is pressed.
    QTRY_VERIFY_WITH_TIMEOUT(t.output().contains("Press Enter to close this window."), 60000);
    for (const QString& words : said)
        QVERIFY2(t.output().contains(words), qPrintable(t.output()));
    // The recorder is still alive with its message shown; Enter then ends it with 1.
    QVERIFY(!t.ended());
    t.type("\r");
    QTRY_VERIFY_WITH_TIMEOUT(t.ended(), 60000);
    QCOMPARE(t.exitCode(), 1);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(m_dir->filePath("my rec")).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(tst_RecorderPty)
#include "tst_recorder_pty.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// How command lines are run on Linux: through the interpreter that COMSPEC names, in a
// terminal when there is a display; the wait that keeps the event loop going; the private
// temporary folder; the DOS shell.
#include "platform/posix/posixprocesses.h"

#include "editor/batchtext.h"
#include "run/runcommand.h"
#include "tests/fakes/fakes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::PosixProcesses;
using End = platform::BatchOutcome::End;
Q_DECLARE_METATYPE(End)

namespace {

const QString Fixtures = QStringLiteral(QUILLAN_FIXTURES);
std::string fixture(const char* name) { return (Fixtures + u'/' + QLatin1String(name)).toStdString(); }

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

using Env = QMap<QString, QString>;

// Processes of the group that are alive (zombies left aside: nothing may reap them here).
QStringList liveInGroup(pid_t group)
{
    QStringList live;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        entry.toInt(&number);
        if (!number)
            continue;
        const QByteArray stat = fakes::readAll(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        // pid (comm) state ppid pgrp ...: the name may hold blanks and parentheses.
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toLongLong() == group)
            live.append(entry + QLatin1Char(' ') + QString::fromLatin1(stat.left(close + 1)));
    }
    return live;
}

// Writes a line into the FIFO once its reader is there (opened without blocking): true once done.
bool release(const QString& fifo)
{
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool done = ::write(fd, "go\n", 3) == 3;
    ::close(fd);
    return done;
}

} // namespace

class tst_PosixProcesses : public QObject {
    Q_OBJECT
private slots:
    void init();
    void splitWords_data();
    void splitWords();
    void plan_data();
    void plan();
    void wineGetsTheLineVerbatim();
    void wineRunsParametersAsTyped_data();
    void wineRunsParametersAsTyped();
    void waitRunsTheInterpreter();
    void waitKeepsTimersRunning();
    void failedStartIsReported();
    void tempFolder();
    void takenTempFolderIsPassedOver_data();
    void takenTempFolderIsPassedOver();
    void tempFolderUnderARenameableFolderIsRefused_data();
    void tempFolderUnderARenameableFolderIsRefused();
    void shellOpensInTerminalWithoutWaiting();
    void shellNeedsTerminal();

    void runWaitsForItsOwnEnd();
    void terminalHoldsWithTheOutcome_data();
    void terminalHoldsWithTheOutcome();
    void outputFakingTheEndIsNoEnd_data();
    void outputFakingTheEndIsNoEnd();
    void keptOutputIsBounded_data();
    void keptOutputIsBounded();
    void stopEndsTheWholeGroup_data();
    void stopEndsTheWholeGroup();
    void runLetGoEndsOnItsOwnAndLeavesNothing();
    void handedOverRunGetsItsVariables();

    void cleanupTestCase();

private:
    // A run file of batch text with the trailer carrying the token, and the run for it through
    // the stand-in interpreter, in a terminal program of the fixtures ("" for none).
    platform::BatchRun batchRun(const QByteArray& text, const QString& terminal);
    QString privateTmp();
    // What a run left in the temporary folder, below it too; the program's own private folder
    // there stays from run to run and is not counted, only what is in it.
    QStringList leftInTmp();
    QString m_token;
    QTemporaryDir m_dir;
    QTemporaryDir m_winePrefix;
    bool m_wineStarted = false;
    fakes::Environment m_env;
    QString m_record;
};

void tst_PosixProcesses::init()
{
    // A release that meets a reader just gone fails and is tried again; it does not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    QVERIFY(m_dir.isValid());
    m_env.vars.clear();
    m_record = m_dir.filePath(QStringLiteral("rec"));
    qputenv("QUILLAN_FAKE_RECORD", QFile::encodeName(m_record));
    qunsetenv("QUILLAN_FAKE_RELEASE");
    for (const char* ext : {".txt", ".bat", ".term"})
        QFile::remove(m_record + QLatin1String(ext));
}

void tst_PosixProcesses::splitWords_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("rest");
    QTest::newRow("plain") << "prog a b" << QStringList{"prog", "a", "b"} << "prog" << "a b";
    QTest::newRow("quoted program") << "\"/my dir/prog\" /s \"x y.reg\"" << QStringList{"/my dir/prog", "/s", "x y.reg"}
                                    << "/my dir/prog" << "/s \"x y.reg\"";
    QTest::newRow("rest as it stands") << "run.bat   a  b " << QStringList{"run.bat", "a", "b"} << "run.bat"
                                       << "  a  b ";
    QTest::newRow("empty") << "" << QStringList{} << "" << "";
}

void tst_PosixProcesses::splitWords()
{
    QFETCH(QString, line);
    QStringList words;
    for (const std::string& w : PosixProcesses::splitWords(line.toStdString()))
        words.append(QString::fromStdString(w));
    QTEST(words, "words");
    std::string rest;
    QTEST(QString::fromStdString(PosixProcesses::firstWord(line.toStdString(), rest)), "first");
    QTEST(QString::fromStdString(rest), "rest");
}

void tst_PosixProcesses::plan_data()
{
    QTest::addColumn<Env>("env");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("launch");   // program, then the arguments; or words of the error
    const QString cmd = QString::fromStdString(fixture("fakecmd"));
    const QString term = QString::fromStdString(fixture("faketerm"));

    QTest::newRow("batch through COMSPEC, line as one argument")
        << Env{{"comspec", cmd}} << "/d/quillan.bat a  b" << true << QStringList{cmd, "/c", "/d/quillan.bat a  b"};
    QTest::newRow("quoted batch path kept")
        << Env{{"COMSPEC", cmd}} << "\"/my d/quillan.bat\" " << true
        << QStringList{cmd, "/c", "\"/my d/quillan.bat\" "};
    QTest::newRow("terminal with a display")
        << Env{{"COMSPEC", cmd}, {"DISPLAY", ":5"}, {"QUILLAN_TERMINAL", term}} << "/d/x.BAT" << true
        << QStringList{term, "-e", cmd, "/c", "/d/x.BAT"};
    QTest::newRow("terminal set empty: none")
        << Env{{"COMSPEC", cmd}, {"DISPLAY", ":5"}, {"QUILLAN_TERMINAL", ""}} << "/d/x.bat" << true
        << QStringList{cmd, "/c", "/d/x.bat"};
    QTest::newRow("no display: no terminal")
        << Env{{"COMSPEC", cmd}, {"QUILLAN_TERMINAL", term}} << "/d/x.bat" << true
        << QStringList{cmd, "/c", "/d/x.bat"};
    QTest::newRow("missing terminal named")
        << Env{{"COMSPEC", cmd}, {"DISPLAY", ":5"}, {"QUILLAN_TERMINAL", "/nonexistent/term"}} << "/d/x.bat" << false
        << QStringList{"/nonexistent/term", "QUILLAN_TERMINAL"};
    QTest::newRow("missing interpreter named")
        << Env{{"COMSPEC", "/nonexistent/cmd"}} << "/d/x.bat" << false << QStringList{"/nonexistent/cmd", "COMSPEC"};
    QTest::newRow("other program run directly")
        << Env{{"COMSPEC", cmd}, {"DISPLAY", ":5"}, {"QUILLAN_TERMINAL", term}} << "sh -c \"exit 3\"" << true
        << QStringList{QStandardPaths::findExecutable("sh"), "-c", "exit 3"};
    const QString pelnor = QString::fromStdString(fixture("Pelnor"));
    QTest::newRow("recorder in a terminal, the path as the rest of the line")
        << Env{{"DISPLAY", ":5"}, {"QUILLAN_TERMINAL", term}} << pelnor + " QUILLAN /t/my  temp/quillan.bat" << true
        << QStringList{term, "-e", pelnor, "QUILLAN", "/t/my  temp/quillan.bat"};
    QTest::newRow("recorder, no terminal wanted")
        << Env{{"DISPLAY", ":5"}, {"QUILLAN_TERMINAL", ""}} << pelnor + " QUILLAN /t/a&b (c)/quillan.bat" << true
        << QStringList{pelnor, "QUILLAN", "/t/a&b (c)/quillan.bat"};
    QTest::newRow("recorder without a display")
        << Env{{"QUILLAN_TERMINAL", term}} << pelnor + " QUILLAN /t/quillan.bat" << false
        << QStringList{"recorder", "terminal window", "no display"};
    QTest::newRow("missing program") << Env{} << "/nonexistent/Pelnor QUILLAN x" << false
                                     << QStringList{"/nonexistent/Pelnor", "not found"};
}

void tst_PosixProcesses::plan()
{
    QFETCH(Env, env);
    QFETCH(QString, line);
    QFETCH(bool, ok);
    QFETCH(QStringList, launch);
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        m_env.vars[it.key().toStdString()] = it.value().toStdString();
    PosixProcesses processes(&m_env);
    PosixProcesses::Launch l;
    std::string error;
    QCOMPARE(processes.plan(line.toStdString(), l, error), ok);
    if (ok) {
        QStringList got{QString::fromStdString(l.program)};
        for (const std::string& a : l.arguments)
            got.append(QString::fromStdString(a));
        QCOMPARE(got, launch);
    } else {
        for (const QString& word : launch)
            QVERIFY2(QString::fromStdString(error).contains(word), error.c_str());
    }
}

void tst_PosixProcesses::cleanupTestCase()
{
    if (m_wineStarted)
        QProcess::execute(QStringLiteral("wineserver"), {"-k"});   // this test's own prefix only
}

void tst_PosixProcesses::wineGetsTheLineVerbatim()
{
    // A "wine" of ours first on PATH: only how it would be called is looked at.
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString wine = bin + QStringLiteral("/wine");
    QVERIFY(fakes::writeAll(wine, "#!/bin/sh\nexit 0\n"));
    QVERIFY(QFile::setPermissions(wine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + oldPath);
    PosixProcesses processes(&m_env);
    PosixProcesses::Launch l;
    std::string error;
    const std::string params = "abc  \"d e\" f\"g h\"i \"a&echo x>f.txt\"";
    const bool ok = processes.plan("\"/my d/quillan.bat\" " + params, l, error);
    qputenv("PATH", oldPath);
    QVERIFY2(ok, error.c_str());
    QCOMPARE(QString::fromStdString(l.program), wine);
    QCOMPARE(l.environment.size(), std::size_t(1));
    const QString name = QString::fromStdString(l.environment[0].first);
    QVERIFY2(name.startsWith(QLatin1String("QUILLAN_RUN_")), qPrintable(name));
    QCOMPARE(l.arguments, (std::vector<std::string>{"cmd", "/c", "%" + name.toStdString() + "%"}));
    QCOMPARE(l.environment[0].second, "\"Z:\\my d\\quillan.bat\" " + params);
    // Another run gets another name.
    PosixProcesses::Launch again;
    qputenv("PATH", QFile::encodeName(bin) + ':' + oldPath);
    QVERIFY(processes.plan("/d/quillan.bat x", again, error));
    qputenv("PATH", oldPath);
    QVERIFY(again.environment.at(0).first != l.environment[0].first);
    QCOMPARE(again.environment.at(0).second, std::string("Z:\\d\\quillan.bat x"));
}

void tst_PosixProcesses::wineRunsParametersAsTyped_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<QStringList>("seen");   // %1 to %4 as the batch sees them
    QTest::newRow("blanks and quotes kept") << "abc  \"d e\" f\"g h\"i"
                                            << QStringList{"abc", "\"d e\"", "f\"g h\"i", ""};
    QTest::newRow("& inside quotes is text") << "\"a&echo x>f.txt\" b"
                                             << QStringList{"\"a&echo x>f.txt\"", "b", "", ""};
    QTest::newRow("no parameters") << "" << QStringList{"", "", "", ""};
}

void tst_PosixProcesses::wineRunsParametersAsTyped()
{
    QFETCH(QString, params);
    QFETCH(QStringList, seen);
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    if (wine.isEmpty())
        QSKIP("Wine is not installed");
    // A private prefix, started once with nothing of ours attached to its services' output.
    qputenv("WINEPREFIX", QFile::encodeName(m_winePrefix.path()));
    qputenv("WINEDEBUG", "-all");
    qputenv("WINEDLLOVERRIDES", "mscoree,mshtml=");
    if (!m_wineStarted) {
        QProcess boot;
        boot.setStandardInputFile(QProcess::nullDevice());
        boot.setStandardOutputFile(QProcess::nullDevice());
        boot.setStandardErrorFile(QProcess::nullDevice());
        boot.start(wine, {"cmd", "/c", "exit"});
        QVERIFY(boot.waitForFinished(240000));
        m_wineStarted = true;
    }

    const QString folder = m_dir.filePath(QStringLiteral("my runs"));
    QVERIFY(QDir().mkpath(folder));
    const QString bat = folder + QStringLiteral("/quillan.bat");
    QVERIFY(fakes::writeAll(bat, "@echo off\r\n>seen.txt echo [%1]\r\n>>seen.txt echo [%2]\r\n"
                                 ">>seen.txt echo [%3]\r\n>>seen.txt echo [%4]\r\n"));
    QFile::remove(folder + QStringLiteral("/seen.txt"));
    m_env.vars["QUILLAN_TERMINAL"] = "";
    PosixProcesses processes(&m_env);
    std::string error;
    QVERIFY2(processes.startAndWait("\"" + bat.toStdString() + "\" " + params.toStdString(), folder.toStdString(),
                                    error),
             error.c_str());
    QStringList got;
    for (const QString& line : QString::fromLatin1(fakes::readAll(folder + QStringLiteral("/seen.txt"))).split(u'\n'))
        if (!line.trimmed().isEmpty())
            got.append(line.trimmed().mid(1).chopped(1));
    QCOMPARE(got, seen);
    QVERIFY(!QFile::exists(folder + QStringLiteral("/f.txt")));
}

void tst_PosixProcesses::waitRunsTheInterpreter()
{
    m_env.vars["COMSPEC"] = fixture("fakecmd");
    m_env.vars["QUILLAN_TERMINAL"] = "";
    const QString bat = m_dir.filePath(QStringLiteral("quillan.bat"));
    QFile f(bat);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("echo hi\r\n");
    f.close();
    PosixProcesses processes(&m_env);
    std::string error;
    QVERIFY(processes.startAndWait((bat + QStringLiteral(" one two")).toStdString(), m_dir.path().toStdString(), error));
    // Waited for: the record is complete on return.
    const QStringList rec = readLines(m_record + QStringLiteral(".txt"));
    QCOMPARE(rec, (QStringList{"argc=2", "arg=/c", "arg=" + bat + " one two",
                               "cwd=" + QFileInfo(m_dir.path()).canonicalFilePath()}));
}

// The child ends only when the timer, ticking during the wait, lets it go: however slowly a
// loaded machine runs either side, three ticks come before the wait is over. Should the ticks
// stop, the child gives up after a minute and the count shows it.
void tst_PosixProcesses::waitKeepsTimersRunning()
{
    const QByteArray fifo = QFile::encodeName(m_dir.filePath(QStringLiteral("ticks-release")));
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    PosixProcesses processes(&m_env);
    int ticks = 0;
    bool released = false;
    QTimer timer;
    timer.setInterval(50);
    connect(&timer, &QTimer::timeout, this, [&] {
        if (++ticks < 3 || released)
            return;
        // Not blocking: until the child has opened its end there is no reader, and the next
        // tick tries again.
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            released = ::write(fd, "go\n", 3) == 3;
            ::close(fd);
        }
    });
    timer.start();
    std::string error;
    QVERIFY(processes.startAndWait("timeout 60 sh -c \"read line < " + fifo.toStdString() + "\"", std::string(),
                                   error));
    ::unlink(fifo.constData());
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    QVERIFY(released);
}

void tst_PosixProcesses::failedStartIsReported()
{
    // Found, but not a program the system can start.
    const QString notExec = m_dir.filePath(QStringLiteral("plain"));
    QFile f(notExec);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    f.open(QIODevice::WriteOnly);
    f.write("\x7f" "ELF garbage");
    f.close();
    PosixProcesses processes(&m_env);
    std::string error;
    QVERIFY(!processes.startAndWait(notExec.toStdString(), std::string(), error));
    QVERIFY2(QString::fromStdString(error).contains(notExec), error.c_str());
    error.clear();
    QVERIFY(!processes.start(m_dir.filePath("missing").toStdString(), std::string(), error));
    QVERIFY(!error.empty());
}

void tst_PosixProcesses::tempFolder()
{
    PosixProcesses processes(&m_env);
    const std::string uidPart = "/quillan-" + std::to_string(::geteuid());
    std::string folder, error;

    // A "tmp" that is the user's own holds the folder (the temporary dir is owner-only): never
    // "tmp" itself, where the user's own files are.
    QCOMPARE(modeOf(m_dir.path()), 0700);
    m_env.vars["Tmp"] = m_dir.path().toStdString();
    QVERIFY(processes.tempFolder(m_env, folder, error));
    QCOMPARE(QString::fromStdString(folder), m_dir.path() + QString::fromStdString(uidPart));
    QCOMPARE(modeOf(QString::fromStdString(folder)), 0700);

    // Unset: a private folder of ours is made under TMPDIR.
    const QString base = m_dir.filePath(QStringLiteral("base"));
    QVERIFY(QDir().mkpath(base));
    QVERIFY(::chmod(QFile::encodeName(base).constData(), 01777) == 0);   // shared, like /tmp
    m_env.vars.clear();
    m_env.vars["TMPDIR"] = base.toStdString();
    QVERIFY2(processes.tempFolder(m_env, folder, error), error.c_str());
    QCOMPARE(QString::fromStdString(folder), base + QString::fromStdString(uidPart));
    QCOMPARE(modeOf(QString::fromStdString(folder)), 0700);
    // Again: the folder is there already and is taken.
    QVERIFY(processes.tempFolder(m_env, folder, error));

    // "tmp" naming a folder others can write into is not used directly.
    m_env.vars["TMP"] = base.toStdString();
    QVERIFY(processes.tempFolder(m_env, folder, error));
    QCOMPARE(QString::fromStdString(folder), base + QString::fromStdString(uidPart));
}

void tst_PosixProcesses::tempFolderUnderARenameableFolderIsRefused_data()
{
    QTest::addColumn<QString>("tmp");   // under the test's folder; its parent "open" is 0777
    QTest::newRow("TMP open to all, no sticky bit") << "open";
    QTest::newRow("a folder above TMP open to all") << "open/mine";
    QTest::newRow("TMP private, but under an open folder") << "open/private";
}

void tst_PosixProcesses::tempFolderUnderARenameableFolderIsRefused()
{
    QFETCH(QString, tmp);
    // Anyone may rename what is in "open": the folder of ours there could be swapped for a link.
    const QString open = m_dir.filePath(QStringLiteral("open"));
    QVERIFY(QDir().mkpath(open + QStringLiteral("/mine")));
    QVERIFY(QDir().mkpath(open + QStringLiteral("/private")));
    QVERIFY(::chmod(QFile::encodeName(open).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(open + QStringLiteral("/private")).constData(), 0700) == 0);
    const QString safe = m_dir.filePath(QStringLiteral("safe"));
    QVERIFY(QDir().mkpath(safe));
    QVERIFY(::chmod(QFile::encodeName(safe).constData(), 01777) == 0);
    m_env.vars["TMP"] = m_dir.filePath(tmp).toStdString();
    m_env.vars["TMPDIR"] = safe.toStdString();
    PosixProcesses processes(&m_env);
    std::string folder, error;
    QVERIFY2(processes.tempFolder(m_env, folder, error), error.c_str());
    // Not in the open folder: in the safe one instead.
    QCOMPARE(QString::fromStdString(folder), safe + QStringLiteral("/quillan-") + QString::number(::geteuid()));
    QVERIFY(!QFileInfo::exists(open + QStringLiteral("/quillan-") + QString::number(::geteuid())));
}

void tst_PosixProcesses::takenTempFolderIsPassedOver_data()
{
    // What lies at the folder's name before we come; anyone can make it first in /tmp.
    QTest::addColumn<QString>("planted");
    QTest::newRow("a folder open to all") << "open";
    QTest::newRow("a folder the group may write into") << "group";
    QTest::newRow("a link to a folder of ours") << "link";
    QTest::newRow("a dangling link") << "dangling";
    QTest::newRow("a file") << "file";
    if (::geteuid() == 0)   // only the superuser can give a folder to someone else
        QTest::newRow("another user's private folder") << "foreign";
}

void tst_PosixProcesses::takenTempFolderIsPassedOver()
{
    QFETCH(QString, planted);
    const QString uid = QString::number(::geteuid());
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("shared-XXXXXX")));
    QVERIFY(dir.isValid());
    const QString base = dir.path();
    QVERIFY(::chmod(QFile::encodeName(base).constData(), 01777) == 0);   // shared, like /tmp
    const QString fixed = base + QStringLiteral("/quillan-") + uid;
    const QString target = m_dir.filePath(QStringLiteral("target-") + QFileInfo(base).fileName());
    QVERIFY(QDir().mkpath(target));
    if (planted == QLatin1String("open") || planted == QLatin1String("group") || planted == QLatin1String("foreign")) {
        QVERIFY(QDir().mkpath(fixed));
        const mode_t mode = planted == QLatin1String("open") ? 0777 : planted == QLatin1String("group") ? 0770 : 0700;
        QVERIFY(::chmod(QFile::encodeName(fixed).constData(), mode) == 0);
        if (planted == QLatin1String("foreign"))
            QVERIFY(::chown(QFile::encodeName(fixed).constData(), 65534, 65534) == 0);
    } else if (planted == QLatin1String("link")) {
        QVERIFY(QFile::link(target, fixed));
    } else if (planted == QLatin1String("dangling")) {
        QVERIFY(QFile::link(target + QStringLiteral("/gone"), fixed));
    } else {
        QFile f(fixed);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("theirs");
    }
    struct stat before {};
    QVERIFY(::lstat(QFile::encodeName(fixed).constData(), &before) == 0);
    // Others' look-alikes of the folder taken instead: open to all, and a link to ours.
    const QString decoyOpen = fixed + QStringLiteral("-aaaaaa");
    QVERIFY(QDir().mkpath(decoyOpen));
    QVERIFY(::chmod(QFile::encodeName(decoyOpen).constData(), 0777) == 0);
    QVERIFY(QFile::link(target, fixed + QStringLiteral("-AAAAAA")));

    m_env.vars["TMPDIR"] = base.toStdString();
    PosixProcesses processes(&m_env);
    std::string folder, error;
    QVERIFY2(processes.tempFolder(m_env, folder, error), error.c_str());
    const QString chosen = QString::fromStdString(folder);
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(fixed)
                                                                    + QStringLiteral("-[A-Za-z0-9]{6}")))
                 .match(chosen)
                 .hasMatch(),
             qPrintable(chosen));
    QVERIFY(chosen != decoyOpen && chosen != fixed + QStringLiteral("-AAAAAA"));
    struct stat st {};
    QVERIFY(::lstat(folder.c_str(), &st) == 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(int(st.st_mode & 0777), 0700);
    QCOMPARE(st.st_uid, ::geteuid());

    // The one taken is found again, not a new one made each time.
    std::string again;
    QVERIFY2(processes.tempFolder(m_env, again, error), error.c_str());
    QCOMPARE(again, folder);
    QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 4);

    // What was planted is as it was.
    struct stat after {};
    QVERIFY(::lstat(QFile::encodeName(fixed).constData(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QVERIFY(QDir(target).isEmpty());
}

void tst_PosixProcesses::shellOpensInTerminalWithoutWaiting()
{
    const QString fifo = m_dir.filePath(QStringLiteral("release"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    qputenv("QUILLAN_FAKE_RELEASE", QFile::encodeName(fifo));
    m_env.vars["DISPLAY"] = ":5";
    m_env.vars["QUILLAN_TERMINAL"] = fixture("faketerm");
    m_env.vars["ComSpec"] = fixture("fakecmd");
    PosixProcesses processes(&m_env);
    std::string error;
    // The terminal stays until released below, so a return here means nothing waited for it.
    QVERIFY2(processes.startShell(m_env, error), error.c_str());
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);   // meets the terminal's read
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "go\n", 3), ssize_t(3));
    ::close(fd);
    QCOMPARE(readLines(m_record + QStringLiteral(".term")),
             (QStringList{"-e", QString::fromStdString(fixture("fakecmd"))}));
}

void tst_PosixProcesses::shellNeedsTerminal()
{
    PosixProcesses processes(&m_env);
    std::string error;
    m_env.vars["DISPLAY"] = ":5";
    m_env.vars["QUILLAN_TERMINAL"] = "";
    QVERIFY(!processes.startShell(m_env, error));
    // What is in the way is the empty setting, whatever terminal programs are installed.
    QVERIFY2(QString::fromStdString(error).contains("QUILLAN_TERMINAL is set and empty"), error.c_str());
    QVERIFY2(!QString::fromStdString(error).contains("Install"), error.c_str());
    m_env.vars.erase("DISPLAY");
    QVERIFY(!processes.startShell(m_env, error));
    QVERIFY2(QString::fromStdString(error).contains("display"), error.c_str());
}

QString tst_PosixProcesses::privateTmp()
{
    const QString tmp = m_dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(tmp);
    QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return tmp;
}

QStringList tst_PosixProcesses::leftInTmp()
{
    QStringList left;
    QDirIterator it(privateTmp(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (!entry.isDir() || entry.isSymLink())
            left << entry.filePath();
    }
    return left;
}

platform::BatchRun tst_PosixProcesses::batchRun(const QByteArray& text, const QString& terminal)
{
    m_env.vars["COMSPEC"] = fixture("batchcmd");
    m_env.vars["TMP"] = privateTmp().toStdString();
    if (terminal.isEmpty()) {
        m_env.vars["QUILLAN_TERMINAL"] = "";
    } else {
        m_env.vars["DISPLAY"] = ":5";
        m_env.vars["QUILLAN_TERMINAL"] = fixture(terminal.toLatin1().constData());
    }
    for (const char* ext : {".screen", ".returned", ".seen", ".pid"})
        QFile::remove(m_record + QLatin1String(ext));
    m_token = QString::fromStdString(run::newRunToken());
    const QString file = m_dir.filePath(QStringLiteral("quillan.bat"));
    fakes::writeAll(file, QByteArray::fromStdString(editor::fileBytes(text.toStdString(), true,
                                                                         m_token.toStdString())));
    platform::BatchRun r;
    r.commandLine = file.toStdString() + " ";
    r.workDir = m_dir.path().toStdString();
    r.endMarker = run::endMarker(m_token.toStdString());
    r.runFile = file.toStdString();
    return r;
}

// A terminal that hands the command over and returns at once: the run is waited for by its own
// end, and its run file stays until then.
void tst_PosixProcesses::runWaitsForItsOwnEnd()
{
    const QString fifo = m_dir.filePath(QStringLiteral("release-run"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    qputenv("QUILLAN_FAKE_RELEASE", QFile::encodeName(fifo));
    const platform::BatchRun r = batchRun("echo hello\r\nhold\r\nexit /b 0\r\n", QStringLiteral("handoverterm"));
    // Released only once the terminal has returned and the run holds.
    bool released = false;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&] {
        if (!released && QFile::exists(m_record + ".returned") && QFile::exists(m_record + ".seen"))
            released = release(fifo);
    });
    timer.start();
    PosixProcesses processes(&m_env);
    platform::BatchOutcome o;
    std::string error;
    const bool ok = processes.runBatch(r, o, error);
    timer.stop();
    if (!released)
        release(fifo);   // a wait that ended early leaves the run holding
    QVERIFY2(ok, error.c_str());
    QVERIFY(released);
    QCOMPARE(fakes::readAll(m_record + ".seen"), QByteArray("present\n"));
    QVERIFY(!QFile::exists(QString::fromStdString(r.runFile)));
    QVERIFY(o.exitKnown);
    QCOMPARE(o.exitCode, 0);
    QCOMPARE(o.end, End::Early);   // "exit /b 0" before the trailer
    QVERIFY(!o.windowClosed);
    // The signal FIFOs are gone with the run.
    QCOMPARE(leftInTmp(), QStringList());
}

void tst_PosixProcesses::terminalHoldsWithTheOutcome_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<QByteArray>("held");   // empty: the pause trailer held it, nothing more
    QTest::newRow("no trailer, 0") << QByteArray("echo hi\r\n") << false
                                   << QByteArray("Run ended: exit status 0. Press a key to close this window.");
    QTest::newRow("no trailer, 3") << QByteArray("echo hi\r\nexit 3\r\n") << false
                                   << QByteArray("Run ended: exit status 3. Press a key to close this window.");
    QTest::newRow("trailer reached") << QByteArray("echo hi\r\n") << true << QByteArray();
    QTest::newRow("trailer not reached") << QByteArray("echo hi\r\nexit 3\r\n") << true
                                         << QByteArray("Run ended early: exit status 3. Press a key to close this window.");
}

// After every run the window holds with how it ended, as the editor says it, unless the pause
// trailer held it; "early" only when the trailer was looked for and not seen.
void tst_PosixProcesses::terminalHoldsWithTheOutcome()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, marker);
    QFETCH(QByteArray, held);
    if (marker && QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("script is not installed: a terminal run's end is not looked for");
    platform::BatchRun r = batchRun(text, QStringLiteral("runterm"));
    if (!marker)
        r.endMarker.clear();
    PosixProcesses processes(&m_env);
    platform::BatchOutcome o;
    std::string error;
    QVERIFY2(processes.runBatch(r, o, error), error.c_str());
    // What the window showed is kept for the Runs panel, where script can record it; its file
    // is gone.
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty()) {
        QVERIFY(!o.outputKept);
        QVERIFY(!o.noOutputWhy.empty());
    } else {
        QVERIFY(o.outputKept);
        QVERIFY2(QByteArray::fromStdString(o.output).contains("hi"), o.output.c_str());
    }
    QCOMPARE(leftInTmp(), QStringList());
    const QByteArray screen = fakes::readAll(m_record + ".screen");
    if (held.isEmpty()) {
        QVERIFY2(!screen.contains("Press a key to close this window."), screen.constData());
        return;
    }
    QVERIFY2(screen.contains(held), screen.constData());
    QVERIFY(held.startsWith(QByteArray::fromStdString(platform::endSentence(o)) + ". "));
}

void tst_PosixProcesses::outputFakingTheEndIsNoEnd_data()
{
    QTest::addColumn<QString>("terminal");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<End>("end");
    const QByteArray fake = "echo *** Quillan File Finished!\r\nexit 3\r\n";
    QTest::newRow("no terminal, the old marker, exit 3") << "" << fake << 3 << End::Early;
    QTest::newRow("terminal, the old marker, exit 3") << "runterm" << fake << 3 << End::Early;
    QTest::newRow("handed over, the old marker, exit 3") << "handoverterm" << fake << 3 << End::Early;
    QTest::newRow("no terminal, to its end") << "" << QByteArray("echo hi\r\n") << 0 << End::Reached;
    QTest::newRow("terminal, to its end") << "runterm" << QByteArray("echo hi\r\n") << 0 << End::Reached;
}

void tst_PosixProcesses::outputFakingTheEndIsNoEnd()
{
    QFETCH(QString, terminal);
    QFETCH(QByteArray, text);
    QFETCH(int, exitCode);
    QFETCH(End, end);
    if (!terminal.isEmpty() && QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("script is not installed: a terminal run's end is not looked for");
    const platform::BatchRun r = batchRun(text, terminal);
    PosixProcesses processes(&m_env);
    platform::BatchOutcome o;
    std::string error;
    QVERIFY2(processes.runBatch(r, o, error), error.c_str());
    QVERIFY(o.exitKnown);
    QCOMPARE(o.exitCode, exitCode);
    QCOMPARE(o.end, end);
    if (terminal.isEmpty())
        return;
    // The window was held after the early end, and nothing of the run is left.
    const QByteArray screen = fakes::readAll(m_record + ".screen");
    QCOMPARE(screen.contains("Press a key to close this window."), end == End::Early);
    // In the words the editor uses for the same run.
    if (end == End::Early)
        QVERIFY2(screen.contains(QByteArray::fromStdString(platform::endSentence(o)) + ". Press a key to close this window."),
                 screen.constData());
    QVERIFY(!QFile::exists(QString::fromStdString(r.runFile)));
    QCOMPARE(leftInTmp(), QStringList());
}

void tst_PosixProcesses::keptOutputIsBounded_data()
{
    QTest::addColumn<QString>("terminal");
    QTest::newRow("no terminal") << "";
    QTest::newRow("terminal") << "handoverterm";
}

// 12 MB of output, then the trailer: at most the last 4 MB is kept anywhere, and the end is still
// seen in it.
void tst_PosixProcesses::keptOutputIsBounded()
{
    QFETCH(QString, terminal);
    if (!terminal.isEmpty() && QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("script is not installed");
    const QString fifo = m_dir.filePath(QStringLiteral("release-spew"));
    QFile::remove(fifo);
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    qputenv("QUILLAN_FAKE_RELEASE", QFile::encodeName(fifo));
    const platform::BatchRun r = batchRun("spew 12000000\r\nhold\r\n", terminal);
    // While the run holds after its output, the files of the run are measured.
    qint64 kept = -1;
    bool released = false;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&] {
        if (released || !QFile::exists(m_record + ".seen"))
            return;
        if (kept < 0) {
            kept = 0;
            QDirIterator it(privateTmp(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                kept += QFileInfo(it.next()).size();
        }
        released = release(fifo);
    });
    timer.start();
    PosixProcesses processes(&m_env);
    platform::BatchOutcome o;
    std::string error;
    const bool ok = processes.runBatch(r, o, error);
    timer.stop();
    if (!released)
        release(fifo);
    QVERIFY2(ok, error.c_str());
    QVERIFY(kept >= 0);
    QVERIFY2(kept <= PosixProcesses::MaxKeptOutput + 65536, qPrintable(QString::number(kept)));
    QCOMPARE(o.end, End::Reached);
    if (terminal.isEmpty()) {
        QVERIFY(o.outputCut);
        QVERIFY(o.output.size() <= std::size_t(PosixProcesses::MaxKeptOutput));
    }
}

void tst_PosixProcesses::stopEndsTheWholeGroup_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("a batch that sleeps") << QByteArray("sleep 120\r\n");
    QTest::newRow("one that left a program behind") << QByteArray("start 120\r\nsleep 120\r\n");
    QTest::newRow("one that ignores the request") << QByteArray("deaf\r\nstart 120\r\nsleep 120\r\n");
}

void tst_PosixProcesses::stopEndsTheWholeGroup()
{
    QFETCH(QByteArray, text);
    const platform::BatchRun r = batchRun(text, QString());
    PosixProcesses processes(&m_env);
    pid_t group = 0;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&] {
        if (group == 0 && QFile::exists(m_record + ".pid")) {
            group = pid_t(fakes::readAll(m_record + ".pid").trimmed().toLongLong());
            processes.stopRun();
        }
    });
    timer.start();
    platform::BatchOutcome o;
    std::string error;
    QVERIFY2(processes.runBatch(r, o, error), error.c_str());
    timer.stop();
    QVERIFY(group > 0);
    QVERIFY(o.stopped);
    QVERIFY(o.end != End::Reached);
    QTRY_COMPARE(liveInGroup(group), QStringList());
}

// Let go while it runs (the program closes): the wait ends at once, the run goes on in its
// window, and once it ends it removes its run file and its signal files itself.
void tst_PosixProcesses::runLetGoEndsOnItsOwnAndLeavesNothing()
{
    const QString fifo = m_dir.filePath(QStringLiteral("release-letgo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    qputenv("QUILLAN_FAKE_RELEASE", QFile::encodeName(fifo));
    const platform::BatchRun r = batchRun("hold\r\n", QStringLiteral("handoverterm"));
    PosixProcesses processes(&m_env);
    bool letGo = false;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&] {
        if (!letGo && QFile::exists(m_record + ".seen"))
            letGo = processes.letRunGo();
    });
    timer.start();
    platform::BatchOutcome o;
    std::string error;
    const bool ok = processes.runBatch(r, o, error);
    timer.stop();
    const QString runFile = QString::fromStdString(r.runFile);
    const bool kept = QFile::exists(runFile);
    // Released once: QTRY_VERIFY evaluates its expression again after it held, and a second
    // release would find the reader gone with the first one's line, and fail for good.
    bool released = false;
    QTRY_VERIFY(released || (released = release(fifo)));
    QVERIFY2(ok, error.c_str());
    QVERIFY(letGo);
    QVERIFY(o.letGo);
    QVERIFY(kept);   // the run still needed it
    QTRY_VERIFY(!QFile::exists(runFile));
    QTRY_COMPARE(leftInTmp(),
                 QStringList());
}

// The variables a command needs (Wine's cmd reads its command line from one) travel on the
// terminal's command line: another instance of the terminal would not have this environment.
void tst_PosixProcesses::handedOverRunGetsItsVariables()
{
    const QString bin = m_dir.filePath(QStringLiteral("winebin"));
    QVERIFY(QDir().mkpath(bin));
    const QString wine = bin + QStringLiteral("/wine");
    // Shows what cmd would read: the variable that its last argument names.
    QVERIFY(fakes::writeAll(wine, "#!/bin/sh\n"
                                  "name=${3#%}; name=${name%\\%}\n"
                                  "eval \"value=\\${$name}\"\n"
                                  "printf '%s\\n' \"$value\" > \"$QUILLAN_FAKE_RECORD.line\"\n"));
    QVERIFY(QFile::setPermissions(wine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + oldPath);
    QFile::remove(m_record + ".line");
    platform::BatchRun r = batchRun("echo hi\r\n", QStringLiteral("handoverterm"));
    m_env.vars.erase("COMSPEC");
    r.endMarker.clear();
    r.commandLine = "\"" + r.runFile + "\" a \"b c\"";
    PosixProcesses processes(&m_env);
    platform::BatchOutcome o;
    std::string error;
    const bool ok = processes.runBatch(r, o, error);
    qputenv("PATH", oldPath);
    QVERIFY2(ok, error.c_str());
    QCOMPARE(fakes::readAll(m_record + ".line"),
             "Z:" + QByteArray::fromStdString(r.runFile).replace('/', '\\') + " a \"b c\"\n");
}

QTEST_GUILESS_MAIN(tst_PosixProcesses)
#include "tst_posixprocesses.moc"

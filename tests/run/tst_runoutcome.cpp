// SPDX-License-Identifier: GPL-3.0-or-later
// How a run ended, and what the user is told: the exit status, a batch that stopped before its
// end, the output of a run that no terminal showed. The runs go through the real Wine cmd.
#include "editor/batchtext.h"
#include "platform/posix/posixprocesses.h"
#include "run/runner.h"
#include "run/runoutcome.h"
#include "tests/fakes/fakes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using End = platform::BatchOutcome::End;
// Lets a QVariant carry the enum, which the "end" columns and QFETCH(End, end) below depend on.
Q_DECLARE_METATYPE(End)

namespace {

// The macro has to expand to a string literal, since QStringLiteral accepts nothing else. The
// terminal test appends "/runterm" to it to name its terminal program.
const QString Fixtures = QStringLiteral(QUILLAN_FIXTURES);

// Fields without a parameter, such as windowClosed and captured, keep their defaults; the row for
// a closed window therefore builds its outcome by hand.
platform::BatchOutcome outcome(bool known, int code, End end)
{
    platform::BatchOutcome o;
    o.exitKnown = known;
    o.exitCode = code;
    o.end = end;
    return o;
}

// A file that cannot be opened reads as empty, so a recording that was never made fails at the
// caller's check for "hello" and not here.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The tests share the temporary folder, the path of Wine and the environment variables that
// initTestCase sets. The tests that start Wine skip themselves without it, while the report,
// marker and decoding tests need no interpreter and run in any case.
class TestRunOutcome : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void report_data();
    void report();
    void endMarkerIsWhatTheTrailerPrints();
    void outputText();
    void throughWineCmd_data();
    void throughWineCmd();
    void terminalStaysOpenAfterAnEarlyEnd_data();
    void terminalStaysOpenAfterAnEarlyEnd();
    void variablesTheRunLeft_data();
    void variablesTheRunLeft();

private:
    QString wineBatch(const QString& name, const QByteArray& text, bool pause);
    // Holds the Wine prefix, the batch files and the folders handed to runs as TMP. It is deleted
    // together with the test object, after cleanupTestCase has stopped the Wine server that works
    // inside it.
    QTemporaryDir m_dir;
    // Empty when Wine was not found; the skips and the cleanup go by that.
    QString m_wine;
};

// Without Wine this returns early and does not fail, so the tests that need no interpreter still
// run.
void TestRunOutcome::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    if (m_wine.isEmpty())
        return;
    // A prefix of our own, started once with no pipe that its services could keep open.
    qputenv("WINEPREFIX", QFile::encodeName(m_dir.filePath("wineprefix")));
    // These variables go into the real process environment because the Wine processes inherit them
    // from there. "-all" turns Wine's debug output off. The empty override disables mscoree and
    // mshtml, so creating the prefix does not stop to offer an installation of Mono or Gecko.
    qputenv("WINEDEBUG", "-all");
    qputenv("WINEDLLOVERRIDES", "mscoree,mshtml=");
    QProcess boot;
    boot.setStandardInputFile(QProcess::nullDevice());
    boot.setStandardOutputFile(QProcess::nullDevice());
    boot.setStandardErrorFile(QProcess::nullDevice());
    boot.start(m_wine, {"cmd", "/c", "exit"});
    // Four minutes, because the first start in an empty folder has to create the whole prefix. The
    // later runs find it ready.
    QVERIFY(boot.waitForFinished(240000));
}

void TestRunOutcome::cleanupTestCase()
{
    if (m_wine.isEmpty())
        return;
    // The server is chosen by WINEPREFIX, still set from initTestCase, so only the one for the
    // test's own prefix is killed.
    QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("wineserver")), {"-k"});
}

void TestRunOutcome::report_data()
{
    QTest::addColumn<platform::BatchOutcome>("outcome");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message");
    // The tail shared by the three rows that ended early. It begins with the full stop, so it
    // completes the sentence both after "with exit status 3" and after "before its end", when no
    // status is known.
    const QString early = QStringLiteral(
        ". An EXIT, a jump to a missing label or a line the command interpreter could not read ended it before its "
        "last lines ran.");
    QTest::newRow("ran to its end") << outcome(true, 0, End::Reached) << "Run ended: exit status 0" << "";
    // An unknown end with status 0 is told like a run that reached its end: no message. Only a
    // status other than 0, an early end or a closed window gives the user something to read.
    QTest::newRow("no trailer, 0") << outcome(true, 0, End::Unknown) << "Run ended: exit status 0" << "";
    QTest::newRow("exit status 3") << outcome(true, 3, End::Unknown) << "Run ended: exit status 3"
                                   << "The batch file ended with exit status 3.";
    QTest::newRow("to its end, status 1") << outcome(true, 1, End::Reached) << "Run ended: exit status 1"
                                          << "The batch file ended with exit status 1.";
    QTest::newRow("early, 0") << outcome(true, 0, End::Early) << "Run ended early: exit status 0"
                              << "The batch file stopped before its end, with exit status 0" + early;
    QTest::newRow("early, 3") << outcome(true, 3, End::Early) << "Run ended early: exit status 3"
                              << "The batch file stopped before its end, with exit status 3" + early;
    // The 0 passed here must not show up: with exitKnown false the status line carries no number.
    QTest::newRow("nothing known") << outcome(false, 0, End::Unknown) << "Run ended" << "";
    QTest::newRow("early, status unknown") << outcome(false, 0, End::Early) << "Run ended early"
                                           << "The batch file stopped before its end" + early;
    // Only windowClosed differs from the defaults. It has a status and a message of its own, in
    // place of those for an exit status or an early end.
    platform::BatchOutcome closed;
    closed.windowClosed = true;
    QTest::newRow("its window closed") << closed << "Run ended: its window was closed"
                                       << "The run's window was closed before the batch file ended. That ended the run; "
                                          "what the batch file did up to then stays done.";
}

void TestRunOutcome::report()
{
    QFETCH(platform::BatchOutcome, outcome);
    const run::OutcomeReport r = run::reportOutcome(outcome);
    QTEST(r.status, "status");
    QTEST(r.message, "message");
}

// The trailer's text and the marker that a run is given are obtained from different modules. If
// they drifted apart, a batch that ran to its end would no longer print what the run is told to
// look for.
void TestRunOutcome::endMarkerIsWhatTheTrailerPrints()
{
    QVERIFY(QByteArray::fromStdString(editor::pauseTrailer()).contains(QByteArray("Echo ") + run::EndMarker));
}

// Valid UTF-8 wins over the code page: C3 A9 becomes one letter, although 1252 would read it as
// two characters. In the second input C9 needs a continuation byte and CD is none, so the three
// bytes are read as code page 437, where they are box-drawing characters. The CR LF stays.
void TestRunOutcome::outputText()
{
    QCOMPARE(run::outputText("caf\xc3\xa9\r\n", QStringLiteral("1252")), QStringLiteral("caf\u00e9\r\n"));
    // Not UTF-8: the batch text's code page.
    QCOMPARE(run::outputText("\xc9\xcd\xbb", QStringLiteral("437")), QStringLiteral("\u2554\u2550\u2557"));
}

// Writes the bytes the editor would save, with the pause trailer if asked for, and returns the
// path, or an empty string if the file cannot be opened. Opening truncates, so rows that use the
// same name replace each other's batch.
QString TestRunOutcome::wineBatch(const QString& name, const QByteArray& text, bool pause)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // The write may still be in QFile's buffer; the destructor flushes and closes the file on
    // return, before the caller starts the interpreter.
    f.write(QByteArray::fromStdString(editor::fileBytes(text.toStdString(), pause)));
    return path;
}

// Early can only be told when there is a trailer whose marker failed to appear. The same "exit /b
// 3" is therefore Early with the trailer and Unknown without it. An exitCode of -1 means that the
// status is not compared.
void TestRunOutcome::throughWineCmd_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<End>("end");
    QTest::newRow("runs to its end") << QByteArray("@echo off\r\necho hello") << true << 0 << End::Reached;
    QTest::newRow("exit /b 3") << QByteArray("@echo off\r\necho hello\r\nexit /b 3") << true << 3 << End::Early;
    QTest::newRow("missing label aborts") << QByteArray("@echo off\r\necho hello\r\ngoto fial\r\n:fail") << true
                                          << -1 << End::Early;
    QTest::newRow("exit /b 3, no trailer") << QByteArray("@echo off\r\necho hello\r\nexit /b 3") << false << 3
                                           << End::Unknown;
}

void TestRunOutcome::throughWineCmd()
{
    if (m_wine.isEmpty())
        QSKIP("Wine is not installed");
    QFETCH(QByteArray, text);
    QFETCH(bool, pause);
    QFETCH(int, exitCode);
    QFETCH(End, end);
    fakes::Environment env;   // no COMSPEC: Wine's cmd; no terminal
    env.vars["QUILLAN_TERMINAL"] = "";
    platform::PosixProcesses processes(&env);
    platform::BatchRun run;
    // The path, then the space that comes before the parameters; there are none.
    run.commandLine = wineBatch(QStringLiteral("outcome.bat"), text, pause).toStdString() + " ";
    // The marker has to follow the pause flag given to wineBatch: a batch written without the
    // trailer never prints it.
    run.endMarker = pause ? run::EndMarker : "";
    platform::BatchOutcome o;
    std::string error;
    QVERIFY2(processes.runBatch(run, o, error), error.c_str());
    QVERIFY(o.captured);
    QVERIFY2(QByteArray::fromStdString(o.output).contains("hello"), o.output.c_str());
    QVERIFY(o.exitKnown);
    if (exitCode >= 0)   // a missing label's status differs between interpreters
        QCOMPARE(o.exitCode, exitCode);
    QCOMPARE(o.end, end);
}

void TestRunOutcome::terminalStaysOpenAfterAnEarlyEnd_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<End>("end");
    QTest::addColumn<bool>("held");
    QTest::newRow("runs to its end") << QByteArray("@echo off\r\necho hello") << 0 << End::Reached << false;
    QTest::newRow("exit /b 3") << QByteArray("@echo off\r\necho hello\r\nexit /b 3") << 3 << End::Early << true;
    QTest::newRow("missing label") << QByteArray("@echo off\r\necho hello\r\ngoto fial") << -1 << End::Early << true;
}

// Runs the batch in the fixture's terminal. Its output reaches the screen and not the outcome, so
// the text is checked in the recording, while status and end must still come back through the
// outcome.
void TestRunOutcome::terminalStaysOpenAfterAnEarlyEnd()
{
    if (m_wine.isEmpty())
        QSKIP("Wine is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("script is not installed");
    QFETCH(QByteArray, text);
    QFETCH(int, exitCode);
    QFETCH(End, end);
    QFETCH(bool, held);
    const QString rec = m_dir.filePath("term");
    // Set in the real environment, not in the fake one, as the terminal is a separate program. The
    // screen is read back from this path with ".screen" added.
    qputenv("QUILLAN_FAKE_RECORD", QFile::encodeName(rec));
    // All rows use the same path; a recording left by the row before could otherwise satisfy the
    // check for "hello".
    QFile::remove(rec + ".screen");
    const QString tmp = m_dir.filePath("tmp");
    QVERIFY(QDir().mkpath(tmp));
    QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fakes::Environment env;
    env.vars["DISPLAY"] = ":none";
    env.vars["QUILLAN_TERMINAL"] = (Fixtures + "/runterm").toStdString();
    env.vars["TMP"] = tmp.toStdString();
    platform::PosixProcesses processes(&env);
    platform::BatchRun run;
    run.commandLine = wineBatch(QStringLiteral("term.bat"), text, true).toStdString() + " ";
    // The batch is always written with the trailer here, so each row passes the marker.
    run.endMarker = run::EndMarker;
    platform::BatchOutcome o;
    std::string error;
    QVERIFY2(processes.runBatch(run, o, error), error.c_str());
    QVERIFY(!o.captured);
    QVERIFY(o.exitKnown);
    if (exitCode >= 0)
        QCOMPARE(o.exitCode, exitCode);
    QCOMPARE(o.end, end);
    const QByteArray screen = readAll(rec + ".screen");
    QVERIFY2(screen.contains("hello"), screen.constData());
    // Checked both ways: the prompt has to appear after an early end and has to be absent after a
    // run that reached its end.
    QCOMPARE(screen.contains("Press a key to close this window."), held);
    if (held)
        QVERIFY2(screen.contains(QByteArray::fromStdString(platform::endSentence(o)) + ". Press a key to close this window."),
                 screen.constData());
    // The run's own files are gone; the private folder is left as it was.
    QCOMPARE(QDir(tmp).entryList(QDir::Files), QStringList());
}

// The ending travels as an int, so run::Ending needs no metatype declaration.
void TestRunOutcome::variablesTheRunLeft_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("ending");
    QTest::addColumn<QStringList>("variables");
    // Only the first "=" divides name from value, so the value "a b=c" stays whole. QUILLAN_U is
    // set and then cleared, does not exist at the end, and is not listed.
    QTest::newRow("to its end") << QByteArray("@echo off\r\nset QUILLAN_T=a b=c\r\nset QUILLAN_U=1\r\nset QUILLAN_U=\r\necho ran")
                                << int(run::Ending::Reached) << QStringList{"QUILLAN_T=a b=c"};
    // The variables are noted before the interpreter's implied ENDLOCAL at the end of the batch
    // would discard QUILLAN_V.
    QTest::newRow("in a SETLOCAL still open") << QByteArray("@echo off\r\nsetlocal\r\nset QUILLAN_V=x")
                                              << int(run::Ending::Reached) << QStringList{"QUILLAN_V=x"};
    // An early end left them half way: none are told.
    QTest::newRow("ended early") << QByteArray("@echo off\r\nset QUILLAN_T=x\r\nexit /b 3")
                                 << int(run::Ending::Early) << QStringList{};
}

// The run object through Wine's cmd: the variables that a run which reached its end set or
// changed, and nothing left in the private folder.
void TestRunOutcome::variablesTheRunLeft()
{
    if (m_wine.isEmpty())
        QSKIP("Wine is not installed");
    QFETCH(QByteArray, text);
    QFETCH(int, ending);
    const QString tmp = m_dir.filePath("envtmp");
    QVERIFY(QDir().mkpath(tmp));
    QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fakes::Environment env;
    env.vars["QUILLAN_TERMINAL"] = "";
    env.vars["TMP"] = tmp.toStdString();
    platform::PosixFileSystem files;
    platform::PosixProcesses processes(&env);
    fakes::MessageBoxes messages;
    platform::Services services;
    services.files = &files;
    services.env = &env;
    services.processes = &processes;
    services.messages = &messages;
    editor::Document document(files, platform::CodePage(QStringLiteral("windows-1252")));
    run::Runner runner(services, document, nullptr);
    run::Request request;
    request.folder = m_dir.path();
    // Needed for this test: with Pause on, the run copy gets the lines that write the variables at
    // its start and end.
    request.pause = true;
    // Each call returns a fresh source that hands over the whole text as one piece and then
    // reports that there is no more. The flag is shared by pointer, so copies of one source agree
    // on whether the piece was delivered, while a second call starts from the beginning again.
    request.text = [text] {
        auto done = std::make_shared<bool>(false);
        return editor::Document::TextPieces([text, done](QString& piece) {
            if (*done)
                return false;
            piece = QString::fromLatin1(text);
            *done = true;
            return true;
        });
    };
    QString error;
    // Ran is expected for the early row too: the result says that the run took place, and the
    // record says how it ended.
    QCOMPARE(runner.run(request, error), run::Runner::Result::Ran);
    const run::Record& r = runner.runs().back();
    QCOMPARE(int(r.ending), ending);
    QTEST(r.environment, "variables");
    QVERIFY(messages.asked.isEmpty());
    QStringList left;
    // System adds entries such as pipes, sockets and broken links, and Hidden adds dot files, so
    // leftovers other than plain files are found too, at any depth.
    QDirIterator it(tmp, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next();
    QCOMPARE(left, QStringList());
}

// No GUI application object is created, so this test needs no display.
QTEST_GUILESS_MAIN(TestRunOutcome)
#include "tst_runoutcome.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's rules apart from its window: its command line, which typed lines end the
// session or are passed over, and the step that carries the session's state to each command.
#include "tools/recorder/recording.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace recorder;

// Checks the recorder's functions by their results alone, with no command interpreter started.
// Table tests cover the command line, the kinds of typed line and the escaping; plain tests cover
// the batch text of a step, the files it reports to and the bytes of the recording. stepText() and
// readState() are two halves of one round: a step sets up the changed state, runs the command and
// writes the error level, folder and variables to files, which readState() turns into a State
// again.
Q_DECLARE_METATYPE(recorder::LineKind)

class tst_Recording : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void classify_data();
    void classify();
    void escapeForSet_data();
    void escapeForSet();
    void stepCarriesTheChangesOnly();
    void stateReadBack();
    void recordingLines();
};

void tst_Recording::commandLine_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "QUILLAN C:\\TEMP\\quillan.bat" << true << "C:\\TEMP\\quillan.bat";
    QTest::newRow("blanks are part of the path") << "QUILLAN C:\\My  Temp\\quillan.bat" << true
                                                 << "C:\\My  Temp\\quillan.bat";
    QTest::newRow("operators too") << "QUILLAN /t/a&b (c)/quillan.bat" << true << "/t/a&b (c)/quillan.bat";
    // One blank after the word is taken off and the second belongs to the path, hence the blank in
    // front of the expected x.bat.
    QTest::newRow("only one blank is the separator") << "QUILLAN  x.bat" << true << " x.bat";
    QTest::newRow("quoted path") << "QUILLAN \"C:\\My Temp\\quillan.bat\"" << true << "C:\\My Temp\\quillan.bat";
    QTest::newRow("word in any letter case") << "quillan x.bat" << true << "x.bat";
    QTest::newRow("no path") << "QUILLAN" << false << "";
    QTest::newRow("empty quotes") << "QUILLAN \"\"" << false << "";
    QTest::newRow("no word") << "C:\\TEMP\\quillan.bat" << false << "";
    QTest::newRow("longer word") << "QUILLANX x.bat" << false << "";
}

void tst_Recording::commandLine()
{
    QFETCH(QString, arguments);
    QFETCH(bool, ok);
    QString path, error;
    QCOMPARE(recordingPath(arguments, path, error), ok);
    if (ok)
        QTEST(path, "path");
    else
        QVERIFY(error.contains("Pelnor QUILLAN"));
}

void tst_Recording::classify_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<LineKind>("kind");
    QTest::newRow("empty") << "" << LineKind::Blank;
    QTest::newRow("blanks and tabs") << " \t " << LineKind::Blank;
    QTest::newRow("EXIT") << "EXIT" << LineKind::End;
    QTest::newRow("exit, blanks around") << "  exit  " << LineKind::End;
    QTest::newRow("exit with a code") << "Exit /b 3" << LineKind::End;
    // The word ends at the slash here, without a blank, while exiting.bat below goes on with
    // letters and stays a command.
    QTest::newRow("exit/b") << "exit/b" << LineKind::End;
    QTest::newRow("Ctrl+Z") << QString(QChar(0x1A)) << LineKind::End;
    QTest::newRow("a word that starts like exit") << "exiting.bat" << LineKind::Command;
    QTest::newRow("echo exit") << "echo exit" << LineKind::Command;
    QTest::newRow("navigation is kept") << "cd .." << LineKind::Command;
    QTest::newRow("inspection is kept") << "dir /w" << LineKind::Command;
}

void tst_Recording::classify()
{
    QFETCH(QString, line);
    // The qualifier is needed: inside the class a plain classify would find the test slot of the
    // same name.
    QTEST(recorder::classify(line), "kind");
}

// A percent sign is doubled everywhere, since a batch file expands it before quotes count. The
// caret goes only before operators outside quotes, as within them cmd would keep it as text.
void tst_Recording::escapeForSet_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("escaped");
    QTest::newRow("plain") << QByteArray("PATH=C:\\DOS;C:\\BIN") << QByteArray("PATH=C:\\DOS;C:\\BIN");
    QTest::newRow("percent") << QByteArray("A=50%") << QByteArray("A=50%%");
    QTest::newRow("operators") << QByteArray("A=x&y|z<1>2^3") << QByteArray("A=x^&y^|z^<1^>2^^3");
    QTest::newRow("parentheses in a name") << QByteArray("ProgramFiles(x86)=C:\\P (x86)")
                                           << QByteArray("ProgramFiles^(x86^)=C:\\P ^(x86^)");
    QTest::newRow("inside quotes left alone") << QByteArray("A=\"a&b\"&c") << QByteArray("A=\"a&b\"^&c");
    QTest::newRow("percent inside quotes") << QByteArray("A=\"%x\"") << QByteArray("A=\"%%x\"");
    QTest::newRow("trailing blank kept") << QByteArray("A=x ") << QByteArray("A=x ");
}

void tst_Recording::escapeForSet()
{
    QFETCH(QByteArray, text);
    QTEST(recorder::escapeForSet(text), "escaped");
}

void tst_Recording::stepCarriesTheChangesOnly()
{
    State start;
    start.known = true;
    start.folder = "Z:\\work";
    // Against this, the later state has PATH changed under another spelling, KEEP the same, GONE
    // missing and NEW added. Path counts as the same variable as PATH, so the step has no line
    // that clears PATH.
    start.variables = {{"PATH", "C:\\windows"}, {"KEEP", "same"}, {"GONE", "x"}};
    State now = start;
    now.folder = "Z:\\work\\100%";
    now.variables = {{"Path", "C:\\windows;C:\\bin"}, {"KEEP", "same"}, {"NEW", "a&b"}};
    now.errorLevel = "2";
    const QByteArray step = stepText(start, now, "echo %NEW%", "Z:\\tmp\\s");
    // The error level is set last before the command, by a call whose exit /b returns it, so the
    // set and cd lines cannot disturb it; after the command it is saved first for the same reason.
    // Each redirection stands in front, because in echo 2>file cmd would take the 2 as a handle
    // number. goto :eof keeps the run from falling into the label below it.
    QCOMPARE(step, QByteArray("@echo off\r\n"
                              "set Path=C:\\windows;C:\\bin\r\n"
                              "set NEW=a^&b\r\n"
                              "set GONE=\r\n"
                              "cd /d \"Z:\\work\\100%%\"\r\n"
                              "call :quillanErrorLevel 2\r\n"
                              "echo %NEW%\r\n"
                              "@>\"Z:\\tmp\\s\\level.txt\" echo %errorlevel%\r\n"
                              "@>\"Z:\\tmp\\s\\folder.txt\" cd\r\n"
                              "@>\"Z:\\tmp\\s\\vars.txt\" set\r\n"
                              "@goto :eof\r\n"
                              ":quillanErrorLevel\r\n"
                              "@exit /b %1\r\n"));
    // The first step has nothing to bring back and no command: it only reports.
    QVERIFY(!stepText(State(), State(), QByteArray(), "S").contains("call :"));
    QVERIFY(!stepText(State(), State(), QByteArray(), "S").contains("cd /d"));
}

void tst_Recording::stateReadBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    State state;
    state.folder = "before";
    QVERIFY(!readState(dir.path(), state));   // the step did not get to the end
    // A failed read leaves the caller's State as it was.
    QCOMPARE(state.folder, QByteArray("before"));
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(ErrorLevelFile, "1 \r\n");
    write(FolderFile, "Z:\\work\\sub\r\n");
    // The line starting with = has no name and is dropped, so three lines give two variables.
    // B=x=y is split at its first =, and its trailing blank is part of the value, whereas the one
    // after the error level is cut off.
    write(VariablesFile, "=C:=C:\\\r\nA=1\r\nB=x=y \r\n");
    QVERIFY(readState(dir.path(), state));
    QVERIFY(state.known);
    QCOMPARE(state.folder, QByteArray("Z:\\work\\sub"));
    QCOMPARE(state.errorLevel, QByteArray("1"));
    QCOMPARE(state.variables.size(), 2);
    QCOMPARE(state.variables[1].first, QByteArray("B"));
    QCOMPARE(state.variables[1].second, QByteArray("x=y "));
}

void tst_Recording::recordingLines()
{
    QCOMPARE(recordingBytes({}), QByteArray());
    // Every line ends in CR LF, the last one too, and the byte E9 passes through unchanged.
    QCOMPARE(recordingBytes({"cd \\dos", "set A=\xe9"}), QByteArray("cd \\dos\r\nset A=\xe9\r\n"));
}

QTEST_GUILESS_MAIN(tst_Recording)
#include "tst_recording.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The batch file a CALL or START names, for opening it from the editor.
#include "language/calledfile.h"

#include <QtTest>

// Feeds calledFileAt() one line and a caret column per row and compares the file name it finds.
// The rows put titles, switches, quotes and redirections in the way of the name, and add lines
// that must yield nothing. An empty expected name stands for no result, because calledFile() turns
// a missing optional into an empty string.
class TestCalledFile : public QObject {
    Q_OBJECT
private slots:
    void calledFile_data();
    void calledFile();
};

void TestCalledFile::calledFile_data()
{
    QTest::addColumn<QString>("line");
    // -1 means that no caret is given; from 0 on it is a position in the line, which picks among
    // several calls.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("name");   // empty: none
    QTest::newRow("call") << "call other.bat" << -1 << "other.bat";
    QTest::newRow("call in capitals, a .cmd") << "CALL TOOLS\\Build.CMD arg" << -1 << "TOOLS\\Build.CMD";
    QTest::newRow("quoted with a blank") << "call \"my tools\\x.bat\" 1 2" << -1 << "my tools\\x.bat";
    QTest::newRow("start with a title") << "start \"\" other.cmd" << -1 << "other.cmd";
    QTest::newRow("start with switches") << "start \"T\" /wait /b job.bat" << -1 << "job.bat";
    QTest::newRow("after @ and &&") << "@cd x && call y.bat" << -1 << "y.bat";
    QTest::newRow("inside a block") << "if a==b (call y.bat)" << -1 << "y.bat";
    QTest::newRow("a label, not a file") << "call :sub" << -1 << "";
    QTest::newRow("a program, not a batch file") << "call notepad.exe" << -1 << "";
    QTest::newRow("made of variables") << "call %TOOLS%\\x.bat" << -1 << "";
    QTest::newRow("echoed, not called") << "echo call x.bat" << -1 << "";
    QTest::newRow("in a comment") << "rem call x.bat" << -1 << "";
    // Column 20 falls in b.bat, which spans 18 to 22.
    QTest::newRow("the caret on the name") << "call a.bat & call b.bat" << 20 << "b.bat";
    QTest::newRow("the caret on the command") << "call a.bat & call b.bat" << 1 << "a.bat";
    QTest::newRow("quoted, arguments after") << "CALL \"a b.cmd\" x" << -1 << "a b.cmd";
    QTest::newRow("after ||") << "copy a b || call fix.bat" << -1 << "fix.bat";
    QTest::newRow("redirected") << "@call y.bat >nul 2>&1" << -1 << "y.bat";
    QTest::newRow("redirection before it") << "call >nul y.bat" << -1 << "y.bat";
    // /d takes the next word as its value, so tools is passed over.
    QTest::newRow("start /d and its folder") << "start \"\" /d tools job.bat" << -1 << "job.bat";
    // ECHO followed by a dot counts as the command, so this names no file.
    QTest::newRow("a command called") << "call echo.bat" << -1 << "";
    // Column 12 is the last blank before the & at 13, outside both commands.
    QTest::newRow("the caret between them") << "call a.bat   &   call b.bat" << 12 << "";
}

void TestCalledFile::calledFile()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(QString, name);
    const std::optional<language::CalledFile> found = language::calledFileAt(line, {}, column);
    QCOMPARE(found ? found->name : QString(), name);
}

QTEST_MAIN(TestCalledFile)
#include "tst_calledfile.moc"

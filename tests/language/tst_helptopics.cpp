// SPDX-License-Identifier: GPL-3.0-or-later
// Help on the word at the caret: the batch command, variable or modifier it stands in names the
// topic; Ctrl+F1 opens it, F1 keeps the editor's own number.
#include "language/helptopics.h"
#include "tests/fakes/windowfixture.h"

#include <QtTest>

// Maps a caret position in a batch line to a help topic number, and checks that the menu command
// opens that topic. topicAt() calls language::helpTopicAt with rows of line, column from 0 and
// expected number, while ctrlF1OpensTheTopic() goes the whole way from the editor's caret to the
// call that the fake help records.
class TestHelpTopics : public QObject {
    Q_OBJECT
private slots:
    void topicAt_data();
    void topicAt();
    void ctrlF1OpensTheTopic();
};

void TestHelpTopics::topicAt_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("topic");
    QTest::newRow("echo") << "@echo off" << 2 << 6010;
    // Column 4 lies just behind the last letter, where the caret stands after typing the word, and
    // still counts as the word.
    QTest::newRow("caret after the word") << "echo" << 4 << 6010;
    QTest::newRow("SET") << "SET X=1" << 0 << 6020;
    QTest::newRow("if") << "if errorlevel 1 goto x" << 1 << 6030;
    // The same line as in the row above with another column: the word at the caret decides, not
    // the line's first command.
    QTest::newRow("errorlevel") << "if errorlevel 1 goto x" << 6 << 6100;
    QTest::newRow("%errorlevel%") << "echo %ERRORLEVEL%" << 8 << 6100;
    QTest::newRow("goto") << "if errorlevel 1 goto x" << 17 << 6050;
    QTest::newRow("for") << "for %%f in (*) do echo %%f" << 0 << 6040;
    QTest::newRow("call") << "call :sub" << 2 << 6060;
    QTest::newRow("shift") << "shift" << 3 << 6070;
    QTest::newRow("exit") << "exit /b 3" << 1 << 6080;
    QTest::newRow("setlocal") << "setlocal enabledelayedexpansion" << 3 << 6090;
    QTest::newRow("endlocal") << "ENDLOCAL" << 3 << 6090;
    QTest::newRow("enabledelayedexpansion") << "setlocal enabledelayedexpansion" << 12 << 6120;
    QTest::newRow("!var!") << "echo !count!" << 7 << 6120;
    QTest::newRow("%~dp0") << "cd /d %~dp0" << 9 << 6110;
    QTest::newRow("%~nx1 at the tilde") << "echo %~nx1" << 6 << 6110;
    QTest::newRow("comparison word") << "if %n% EQU 3 echo" << 8 << 6030;
    QTest::newRow(":eof") << "goto :eof" << 7 << 6050;
    QTest::newRow("else after )") << ") else (" << 3 << 6030;
    // Here echo is the target of GOTO and no command, so the general language topic is expected,
    // as it is for words without a topic of their own.
    QTest::newRow("a label's name that is a word") << "goto echo" << 6 << language::LanguageTopic;
    QTest::newRow("echo text is no command") << "echo set it" << 6 << language::LanguageTopic;
    QTest::newRow("another word") << "copy a b" << 1 << language::LanguageTopic;
    // An empty line must be accepted, with column 0 as its only position.
    QTest::newRow("blank line") << "" << 0 << language::LanguageTopic;
    QTest::newRow("label") << ":loop" << 2 << language::LanguageTopic;
}

void TestHelpTopics::topicAt()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    // QTEST compares with the current row's "topic" column directly, so that column needs no
    // QFETCH.
    QTEST(language::helpTopicAt(line, column), "topic");
}

void TestHelpTopics::ctrlF1OpensTheTopic()
{
    fakes::WindowFixture f;
    QAction* word = f.action("mnuHelpWord");
    QVERIFY(word);
    QCOMPARE(word->shortcut(), QKeySequence(QStringLiteral("Ctrl+F1")));
    f.window->setText(QStringLiteral("@echo off\r\ngoto done"));
    QTextCursor c = f.window->editor()->textCursor();
    // The nine characters of "@echo off" and one paragraph break come first, so "goto" begins at
    // position 10.
    c.setPosition(13);   // in "goto"
    // textCursor() hands out a copy, so the moved cursor has to be given back before the command
    // runs.
    f.window->editor()->setTextCursor(c);
    f.trigger("mnuHelpWord");
    // Guards the back() calls below, which need at least one recorded call.
    QVERIFY(!f.platform.help.calls.empty());
    QCOMPARE(f.platform.help.calls.back().command, unsigned(platform::HELP_CONTEXT));
    // The number has to agree with the "goto" row in topicAt_data().
    QCOMPARE(f.platform.help.calls.back().data, std::uintptr_t(6050));
}

QTEST_MAIN(TestHelpTopics)
#include "tst_helptopics.moc"

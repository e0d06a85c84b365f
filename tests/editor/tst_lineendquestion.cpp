// SPDX-License-Identifier: GPL-3.0-or-later
// A file whose lines end in LF alone: the question before it is shown, on every way of opening
// it; converted to CR LF lines by default and then modified, or kept as read.
#include "editor/editortext.h"
#include "language/labels.h"
#include "tests/fakes/windowfixture.h"

#include <QLabel>
#include <QtTest>

// The conversion is first checked alone on strings, then through a whole window with scripted
// answers for the dialogs and message boxes. An answer has to be queued before the action that
// asks for it. Each row builds its own fixture, so the count of questions asked starts at zero.
class TestLineEndQuestion : public QObject {
    Q_OBJECT
private slots:
    void converted_data();
    void converted();
    void openings_data();
    void openings();
    void noQuestionForOtherFiles_data();
    void noQuestionForOtherFiles();
};

// "collected" is the text as gathered from the file, with CR LF put after the last line. A final
// LF and that CR LF are one break: "a\nb\n\r\n" becomes two lines, not three.
void TestLineEndQuestion::converted_data()
{
    QTest::addColumn<QString>("collected");
    QTest::addColumn<QString>("lines");
    QTest::newRow("last line ends in LF") << "a\nb\n\r\n" << "a\r\nb\r\n";
    QTest::newRow("last line without break") << "a\nb\r\n" << "a\r\nb\r\n";
    QTest::newRow("empty lines kept") << "a\n\n\nb\n\r\n" << "a\r\n\r\n\r\nb\r\n";
    // The smallest case of the same rule: the LF and the added CR LF leave one empty line.
    QTest::newRow("one LF") << "\n\r\n" << "\r\n";
}

void TestLineEndQuestion::converted()
{
    QFETCH(QString, collected);
    // QTEST compares with the "lines" column of the current row, so that column needs no QFETCH.
    QTEST(editor::lfLinesToCrLf(collected), "lines");
}

void TestLineEndQuestion::openings_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("modified");
    // Two ways of opening times two answers make four rows. "modified" is true for Yes alone,
    // because only the conversion makes the text differ from the file.
    for (const char* how : {"command line", "Open"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, Yes").arg(QLatin1String(how))))
            << QString::fromLatin1(how) << int(platform::mb::Yes) << "echo a\r\n:x\r\ngoto x\r\n" << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, No").arg(QLatin1String(how))))
            << QString::fromLatin1(how) << int(platform::mb::No) << "echo a\n:x\ngoto x\n" << false;
    }
}

void TestLineEndQuestion::openings()
{
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(QString, text);
    QFETCH(bool, modified);
    QTemporaryDir dir;
    const QString file = dir.filePath("unix.bat");
    QVERIFY(fakes::writeAll(file, "echo a\n:x\ngoto x\n"));
    const bool fromCommandLine = how == "command line";
    fakes::WindowFixture f(fromCommandLine ? file : QString(), false);
    // Queued before Load(), since on the command line path the question comes up while the window
    // loads.
    f.platform.messages.answers << answer;
    if (fromCommandLine) {
        QVERIFY(f.window->Load());
    } else {
        // Here the window starts without a file; the file comes from the queued dialog answer when
        // Open is triggered.
        f.window->Load();
        f.platform.dialogs.answers << file;
        f.trigger("mnuFileOpen");
    }
    QCOMPARE(f.platform.messages.asked.size(), 1);
    const fakes::AskedMessage& q = f.platform.messages.asked[0];
    QVERIFY(q.text.contains(file) && q.text.contains(QStringLiteral("LF alone")));
    QCOMPARE(q.style, platform::mb::YesNo + platform::mb::Question);
    QCOMPARE(q.title, QStringLiteral("Quillan"));
    QCOMPARE(f.window->text(), text);
    // Yes leaves the window dirty, because the converted text exists only in the editor so far; No
    // leaves it as clean as any file just opened.
    QCOMPARE(f.window->isDirty(), modified);
    // The file itself is untouched until the user saves.
    QCOMPARE(fakes::readAll(file), QByteArray("echo a\n:x\ngoto x\n"));
    // Converted, the labels are lines of their own.
    QCOMPARE(f.window->labels().labels().size(), std::size_t(modified ? 1 : 0));
    if (modified) {
        // The conversion is one step of undo: back to the file as read, unmodified, with its form.
        QCOMPARE(f.window->findChild<QLabel*>(QStringLiteral("lblLineEnds"))->text(), QStringLiteral("CR LF"));
        f.trigger("mnuEditUndo");
        QCOMPARE(f.window->text(), QStringLiteral("echo a\n:x\ngoto x\n"));
        // Both the document's own flag and the window's are checked: undo has to bring them back
        // to unmodified together, and redo makes the window dirty again.
        QVERIFY(!f.window->editor()->document()->isModified());
        QVERIFY(!f.window->isDirty());
        QCOMPARE(f.window->findChild<QLabel*>(QStringLiteral("lblLineEnds"))->text(),
                 QStringLiteral("LF inside lines"));
        f.trigger("mnuEditRedo");
        QCOMPARE(f.window->text(), text);
        QVERIFY(f.window->isDirty());
        f.trigger("mnuFileSave");
        // Only now do the CR LF breaks reach the disk, with none doubled at the end.
        QCOMPARE(fakes::readAll(file), QByteArray("echo a\r\n:x\r\ngoto x\r\n"));
    } else {
        // Kept as read, a save writes the file's own bytes: no CR LF after the final LF.
        f.type(QStringLiteral("x"));
        f.trigger("mnuFileSave");
        // The caret is still at the start after opening, so the "x" lands before "echo" and the
        // rest must be byte for byte the same.
        QCOMPARE(fakes::readAll(file), QByteArray("xecho a\n:x\ngoto x\n"));
    }
    // Still the one question from opening: neither undo, redo nor saving asks again.
    QCOMPARE(f.platform.messages.asked.size(), 1);
}

// The question is for files whose breaks are LF without exception. The "mixed" row has one LF
// among CR LF breaks, and that is not enough to ask.
void TestLineEndQuestion::noQuestionForOtherFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n");
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\r\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r");
    QTest::newRow("no break") << QByteArray("a");
}

void TestLineEndQuestion::noQuestionForOtherFiles()
{
    QFETCH(QByteArray, bytes);
    fakes::WindowFixture f;
    const QString file = f.path("e.bat");
    QVERIFY(fakes::writeAll(file, bytes));
    f.platform.dialogs.answers << file;
    f.trigger("mnuFileOpen");
    // No message answer was queued, and none may be needed: the file opens silently and
    // unmodified.
    QVERIFY(f.platform.messages.asked.isEmpty());
    QVERIFY(!f.window->isDirty());
}

QTEST_MAIN(TestLineEndQuestion)
#include "tst_lineendquestion.moc"

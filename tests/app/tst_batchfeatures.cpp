// SPDX-License-Identifier: GPL-3.0-or-later
// The batch-aware editing features through the main window, on the reader's view of the text:
// folding of label sections and blocks; other windows, for a new document or the batch file a
// CALL or START names.
#include "language/ui/frmOutline.h"
#include "editor/batchedit.h"
#include "platform/processes.h"
#include "tests/fakes/windowfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QTextBlock>
#include <QtTest>

using Fixture = fakes::WindowFixture;

namespace {

// Drives the main window through its menus, keys and mouse and checks what a user would notice:
// the lines left visible by folds, the rows of the outline, the caret, the saved bytes and the
// programs started. Each test that needs a window makes its own Fixture, so no state passes from
// one test to the next. The fake platform keeps the words of each program started and the messages
// asked, and the tests read them back. Slots ending in _data fill the table whose rows Qt Test
// feeds to the slot of the same name. Two tests call the outline model and the command line
// function directly, without a window.
QString shown(const frmBatEditor& w)
{
    QStringList out;
    // Blocks count from 0, as the numbers beside Script do. Hidden ones are left out, so "0 1 10
    // 11" says that 2 to 9 are folded away.
    for (QTextBlock b = w.editor()->document()->begin(); b.isValid(); b = b.next())
        if (b.isVisible())
            out << QString::number(b.blockNumber());
    return out.join(u' ');
}

const QString Script = QStringLiteral(
    "@echo off\r\n"          // 0
    ":start\r\n"             // 1
    "if \"%1\"==\"\" (\r\n"  // 2
    "  echo none\r\n"        // 3
    ") else (\r\n"           // 4
    "  echo %1\r\n"          // 5
    ")\r\n"                  // 6
    "for %%f in (*.txt) do (\r\n"   // 7
    "  type \"%%f (copy)\"\r\n"     // 8
    ")\r\n"                  // 9
    ":end\r\n"               // 10
    "echo done");            // 11

} // namespace

// Qt Test runs the private slots in the order they are declared.
class TestBatchFeatures : public QObject {
    Q_OBJECT
private slots:
    void foldsAsTheReaderSeesThem_data();
    void foldsAsTheReaderSeesThem();
    void foldAllKeepsFirstLines();
    void hiddenLinesAreSavedAndFound();
    void newWindowStartsTheProgram();
    void calledFileOpensInANewWindow_data();
    void calledFileOpensInANewWindow();
    void ctrlClickOpensTheCalledFile();
    void windowsCommandLine_data();
    void windowsCommandLine();
    void outlineMadeWhenFirstShown();
    void outlineListsFiltersAndJumps();
    void outlineFollowsTheCaretAndEdits();
    void outlineModelOfManyLabels();
};

void TestBatchFeatures::outlineMadeWhenFirstShown()
{
    Fixture f;
    // The dock does not exist until the menu item is first used.
    QVERIFY(!f.window->findChild<QDockWidget*>(QStringLiteral("dockOutline")));
    f.trigger("mnuViewOutline");
    QVERIFY(f.window->outline());
    QVERIFY(f.action("mnuViewOutline")->isChecked());
    f.trigger("mnuViewOutline");
    // Hiding keeps the dock: outline() still gives it, and the next trigger shows it again.
    QVERIFY(f.window->outline()->isHidden());
    QVERIFY(!f.action("mnuViewOutline")->isChecked());
    // Its close box unticks the menu item.
    f.trigger("mnuViewOutline");
    QVERIFY(f.action("mnuViewOutline")->isChecked());
    f.window->outline()->close();
    QVERIFY(!f.action("mnuViewOutline")->isChecked());
}

namespace {
// Puts a row's text and its mark into one string, " (faint)" standing for a label whose
// JumpedToRole is false, so that a single comparison covers names, order and marks.
QStringList rowsOf(const language::frmOutline& o)
{
    QStringList out;
    for (int r = 0; r < o.model()->rowCount(); ++r) {
        const QModelIndex i = o.model()->index(r);
        out << i.data().toString() + (i.data(language::OutlineModel::JumpedToRole).toBool() ? "" : " (faint)");
    }
    return out;
}
} // namespace

void TestBatchFeatures::outlineListsFiltersAndJumps()
{
    Fixture f;
    // The jumps are written in another letter case than their labels: "goto Build" must still
    // count for :build and "call :Sub_One" for :sub_one. Nothing jumps to the last two labels.
    f.window->setText(QStringLiteral("@echo off\r\ngoto Build\r\n:build\r\ncall :Sub_One\r\n:sub_one\r\nexit /b\r\n"
                                     ":unused\r\n:sub_two\r\n"));
    f.window->show();
    f.trigger("mnuViewOutline");
    language::frmOutline& o = *f.window->outline();
    QCOMPARE(rowsOf(o), (QStringList{":build", ":sub_one", ":unused (faint)", ":sub_two (faint)"}));
    // The filter ignores letter case as well, and leaves two rows.
    QTest::keyClicks(o.filterBox(), QStringLiteral("SUB"));
    QCOMPARE(rowsOf(o), (QStringList{":sub_one", ":sub_two (faint)"}));
    QTest::keyClick(o.filterBox(), Qt::Key_Down);
    QTest::keyClick(o.filterBox(), Qt::Key_Return);
    // Down and Return in the filter box take the second of the two rows, :sub_two, which stands on
    // block 7 counted from 0.
    QCOMPARE(f.window->editor()->textCursor().blockNumber(), 7);
    // Enter in the list itself.
    o.filterBox()->clear();
    o.list()->setCurrentIndex(o.model()->index(0));
    // The signal is emitted by hand, so this checks what the window does with it and not how the
    // list handles the key. With the filter cleared, row 0 is :build on block 2.
    emit o.list()->activated(o.model()->index(0));
    QCOMPARE(f.window->editor()->textCursor().blockNumber(), 2);
}

void TestBatchFeatures::outlineFollowsTheCaretAndEdits()
{
    Fixture f;
    f.window->setText(QStringLiteral("rem start\r\n:a\r\necho a\r\n:b\r\necho b"));
    f.window->show();
    f.trigger("mnuViewOutline");
    language::frmOutline& o = *f.window->outline();
    QPlainTextEdit* edit = f.window->editor();
    // Block 4 is "echo b", below its label: the row to be current is the label whose section holds
    // the caret, not just a label on the caret's own line.
    edit->setTextCursor(QTextCursor(edit->document()->findBlockByNumber(4)));
    QCOMPARE(o.list()->currentIndex().data().toString(), QStringLiteral(":b"));
    edit->setTextCursor(QTextCursor(edit->document()->findBlockByNumber(2)));
    QCOMPARE(o.list()->currentIndex().data().toString(), QStringLiteral(":a"));
    // A label typed in comes into the list a moment later.
    QTextCursor end(edit->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("\n:c\necho c"));
    // The list is refreshed with a delay, so the comparison is repeated while events run; a plain
    // QCOMPARE would look too early. No label here has a jump to it, so all three are faint.
    QTRY_COMPARE(rowsOf(o), (QStringList{":a (faint)", ":b (faint)", ":c (faint)"}));
}

void TestBatchFeatures::outlineModelOfManyLabels()
{
    QStringList lines;
    for (int i = 0; i < 100000; ++i)
        lines << QStringLiteral(":l%1").arg(i) << QStringLiteral("goto l%1").arg(i + 1);
    language::Script script;
    script.setLines(lines);
    language::OutlineModel model;
    model.setScript(script);
    QCOMPARE(model.rowCount(), 100000);
    QVERIFY(!model.jumpedTo(0));
    QVERIFY(model.jumpedTo(99999));
    QCOMPARE(model.rowOfLine(2 * 5000 + 1), 5000);
    model.setFilter(QStringLiteral("l9999"));
    QCOMPARE(model.rowCount(), 11);   // l9999 and l99990..l99999
    // Rows are counted among the filtered labels, so l9999 is now row 0.
    QCOMPARE(model.rowOfLine(2 * 9999), 0);
    // The filter hides l5000, so its line has no row.
    QCOMPARE(model.rowOfLine(2 * 5000), -1);
}

void TestBatchFeatures::newWindowStartsTheProgram()
{
    Fixture f;
    f.trigger("mnuFileNewWindow");
    QCOMPARE(f.platform.processes.programs.size(), std::size_t(1));
    const std::vector<std::string>& words = f.platform.processes.programs.at(0);
    // One word alone: the new window gets no file to open.
    QCOMPARE(words.size(), std::size_t(1));
    QCOMPARE(words.at(0), f.platform.files.programDir() + f.platform.files.separator() + f.platform.processes.programFileName("quillan"));
    // A program that cannot be started is told.
    f.platform.processes.fail = true;
    f.trigger("mnuFileNewWindow");
    // The total is 1, so the start that worked before asked nothing.
    QCOMPARE(f.platform.messages.asked.size(), 1);
}

void TestBatchFeatures::calledFileOpensInANewWindow_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("file");      // made beside the document; empty: none
    QTest::addColumn<QString>("opened");    // relative to the document's folder; empty: nothing, told
    QTest::newRow("call") << "call other.bat" << "other.bat" << "other.bat";
    QTest::newRow("start with a title") << "start \"\" job.cmd" << "job.cmd" << "job.cmd";
    QTest::newRow("a name with blanks, as one argument") << "call \"my job.bat\"" << "my job.bat" << "my job.bat";
    QTest::newRow("a name that reads like an option") << "call -x.bat" << "-x.bat" << "-x.bat";
    QTest::newRow("in a folder, written the Windows way") << "call sub\\b.bat" << "sub/b.bat" << "sub/b.bat";
    // No file is made for this row, so the call names something that is not there.
    QTest::newRow("no such file") << "call gone.bat" << "" << "";
    // The file does exist here, so the missing CALL is the one reason for not opening it.
    QTest::newRow("no call on the line") << "echo other.bat" << "other.bat" << "";
}

void TestBatchFeatures::calledFileOpensInANewWindow()
{
    QFETCH(QString, line);
    QFETCH(QString, file);
    QFETCH(QString, opened);
    Fixture f;
    const QString bat = f.path(QStringLiteral("main.bat"));
    fakes::writeAll(bat, (line + QStringLiteral("\r\n")).toUtf8());
    if (!file.isEmpty()) {
        // Needed for "sub/b.bat", whose folder does not exist yet; for a file beside the document
        // the folder is already there.
        QDir(f.dir.path()).mkpath(QFileInfo(f.path(file)).path());
        fakes::writeAll(f.path(file), "echo\r\n");
    }
    f.open(bat);
    // Puts the caret on the line under test, which is the first one.
    f.window->editor()->moveCursor(QTextCursor::Start);
    f.trigger("mnuFileOpenCalled");
    if (opened.isEmpty()) {
        QVERIFY(f.platform.processes.programs.empty());
        QCOMPARE(f.platform.messages.asked.size(), 1);
        return;
    }
    QVERIFY(f.platform.messages.asked.isEmpty());
    QCOMPARE(f.platform.processes.programs.size(), std::size_t(1));
    const std::vector<std::string>& words = f.platform.processes.programs.at(0);
    QCOMPARE(words.size(), std::size_t(3));
    // The words are the program, "--" and the file. Without the "--", a name such as "-x.bat"
    // could be taken for an option.
    QCOMPARE(QString::fromStdString(words.at(1)), QStringLiteral("--"));
    // The file may come with the platform's own separators, so they are made alike before
    // comparing.
    QCOMPARE(QDir::fromNativeSeparators(QString::fromStdString(words.at(2))), f.path(opened));
    // The document stays as it was.
    QCOMPARE(f.window->BatchFilename(), bat);
}

void TestBatchFeatures::ctrlClickOpensTheCalledFile()
{
    Fixture f;
    const QString bat = f.path(QStringLiteral("main.bat"));
    fakes::writeAll(bat, "echo first\r\ncall second.bat\r\n");
    fakes::writeAll(f.path(QStringLiteral("second.bat")), "echo\r\n");
    f.open(bat);
    f.window->show();
    // Lets the window be shown and laid out first, since the click position is taken from
    // cursorRect.
    QCoreApplication::processEvents();
    QPlainTextEdit* edit = f.window->editor();
    QTextCursor onCall(edit->document()->findBlockByNumber(1));
    // "call " takes five characters, so seven steps to the right end inside the name second.bat.
    onCall.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 7);
    const QPoint at = edit->cursorRect(onCall).center();
    // A plain click only moves the caret.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(f.platform.processes.programs.empty());
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    // Still one program after two clicks: the plain one started nothing.
    QCOMPARE(f.platform.processes.programs.size(), std::size_t(1));
    QCOMPARE(QDir::fromNativeSeparators(QString::fromStdString(f.platform.processes.programs.at(0).at(2))),
             f.path(QStringLiteral("second.bat")));
}

void TestBatchFeatures::windowsCommandLine_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << QStringList{"quillan.exe", "--", "a.bat"} << "quillan.exe -- a.bat";
    QTest::newRow("blanks") << QStringList{"C:\\Program Files\\q.exe", "my file.bat"}
                            << "\"C:\\Program Files\\q.exe\" \"my file.bat\"";
    // Without its quotes an empty word would vanish from the line.
    QTest::newRow("empty") << QStringList{"q", ""} << "q \"\"";
    // A quote inside a word needs a backslash before it, and the word is quoted although it has no
    // blank.
    QTest::newRow("a quote") << QStringList{"q", "a\"b"} << "q \"a\\\"b\"";
    // Two backslashes before a quote are doubled to four, and a fifth escapes the quote itself.
    QTest::newRow("backslashes before a quote") << QStringList{"q", "a\\\\\"b"} << "q \"a\\\\\\\\\\\"b\"";
    // The last backslash is doubled, or it would escape the closing quote.
    QTest::newRow("a folder with a blank, ending in a backslash") << QStringList{"q", "C:\\my dir\\"}
                                                                  << "q \"C:\\my dir\\\\\"";
    // Backslashes that stand before no quote are plain characters and are not doubled.
    QTest::newRow("backslashes alone stay") << QStringList{"q", "C:\\a\\b.bat"} << "q C:\\a\\b.bat";
}

void TestBatchFeatures::windowsCommandLine()
{
    QFETCH(QStringList, words);
    QFETCH(QString, line);
    std::vector<std::string> w;
    for (const QString& s : words)
        w.push_back(s.toStdString());
    QCOMPARE(QString::fromStdString(platform::windowsCommandLine(w)), line);
}

void TestBatchFeatures::foldsAsTheReaderSeesThem_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a label's section, to the next label") << 1 << "0 1 10 11";
    QTest::newRow("an IF block up to its \") else (\"") << 2 << "0 1 2 4 5 6 7 8 9 10 11";
    QTest::newRow("the ELSE block with its \")\"") << 4 << "0 1 2 3 4 7 8 9 10 11";
    QTest::newRow("a FOR body, not its set") << 7 << "0 1 2 3 4 5 6 7 10 11";
    QTest::newRow("the last section") << 10 << "0 1 2 3 4 5 6 7 8 9 10";
    QTest::newRow("a line inside a block") << 3 << "0 1 2 3 4 5 6 7 8 9 10 11";
    QTest::newRow("the closing line") << 9 << "0 1 2 3 4 5 6 7 8 9 10 11";
}

void TestBatchFeatures::foldsAsTheReaderSeesThem()
{
    QFETCH(int, line);
    QFETCH(QString, shown);
    Fixture f;
    f.window->setText(Script);
    f.window->batchEdit()->fold(line);
    // The fetched column has the name of the helper and hides it here; the leading :: reaches the
    // function.
    QCOMPARE(::shown(*f.window), shown);
}

void TestBatchFeatures::foldAllKeepsFirstLines()
{
    Fixture f;
    f.window->setText(QStringLiteral("@echo off\r\nif a==b (\r\n echo x\r\n)\r\n:one\r\necho 1\r\n:two\r\necho 2"));
    f.trigger("mnuViewFoldAll");
    QCOMPARE(shown(*f.window), QStringLiteral("0 1 4 6"));
    f.trigger("mnuViewUnfoldAll");
    QCOMPARE(shown(*f.window), QStringLiteral("0 1 2 3 4 5 6 7"));
}

void TestBatchFeatures::hiddenLinesAreSavedAndFound()
{
    Fixture f;
    const QString bat = f.path(QStringLiteral("fold.bat"));
    fakes::writeAll(bat, Script.toLatin1());
    f.open(bat);
    f.trigger("mnuViewFoldAll");
    QCOMPARE(shown(*f.window), QStringLiteral("0 1 10"));
    f.type(QStringLiteral("rem "));
    f.trigger("mnuFileSave");
    // The saved file has the typed text in front, all the hidden lines, and a line break at the
    // end that Script does not have.
    QCOMPARE(fakes::readAll(bat), ("rem " + Script + "\r\n").toLatin1());
    // A find that lands in a hidden line opens its fold.
    f.window->findDialog()->setFindText(QStringLiteral("(copy)"));
    f.window->FindNext();
    QCOMPARE(f.window->editor()->textCursor().selectedText(), QStringLiteral("(copy)"));
    QVERIFY(f.window->editor()->textCursor().block().isVisible());
    QCOMPARE(shown(*f.window), QStringLiteral("0 1 2 3 4 5 6 7 8 9 10"));
    // Replace All sees the hidden lines of the other fold.
    f.window->batchEdit()->fold(10);
    f.window->findDialog()->txtReplace->setText(QStringLiteral("finished"));
    f.window->findDialog()->setFindText(QStringLiteral("done"));
    QCOMPARE(f.window->ReplaceAll(), 1);
    QVERIFY(f.window->text().contains(QLatin1String(":end\r\necho finished")));
}

// Makes a main() with an application object, which widgets need. The .moc file is included below
// because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestBatchFeatures)
#include "tst_batchfeatures.moc"

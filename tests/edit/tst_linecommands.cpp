// SPDX-License-Identifier: GPL-3.0-or-later
// The line commands of the main window through their keys: the comment toggle and its form,
// Go to Matching Parenthesis, bookmarks, blanks shown; and the Find dialog's regular
// expressions and highlighted matches.
#include "editor/frmFind.h"
#include "tests/fakes/windowfixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QtTest>

namespace {

// Drives a whole main window by key clicks and menu actions, and reads the outcome back from the
// text, the caret, the status bar, the stored settings and grabbed pictures. Window shortcuts
// match only in an active window, so the window is shown, activated and its editor focused before
// a test sends keys. The helper's caret numbers are document positions, where a line break counts
// as one character though the texts are written with two. The comment key test opens its window by
// hand, because its setting has to be stored before the window reads it.
struct Shown : fakes::WindowFixture {
    using fakes::WindowFixture::WindowFixture;
    explicit Shown(const QString& commandLine = QString()) : fakes::WindowFixture(commandLine)
    {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the window did not become active");
        window->editor()->setFocus();
    }
    void caret(int position) const
    {
        QTextCursor c = window->editor()->textCursor();
        c.setPosition(position);
        window->editor()->setTextCursor(c);
    }
    int caret() const { return window->editor()->textCursor().position(); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) const
    {
        QTest::keyClick(window->editor(), Qt::Key(k), mods);
    }
};

} // namespace

// QtTest runs the private slots in order of declaration; commentKey runs once for each row that
// commentKey_data adds.
class TestLineCommands : public QObject {
    Q_OBJECT
private slots:
    void commentKey_data();
    void commentKey();
    void commentFormIsKept();
    void matchingParenthesisKey();
    void bookmarkKeys();
    void blanksAreKept();
    void badExpressionIsNamed();
    void highlightAllCounts();
    void replaceWithGroups();
};

void TestLineCommands::commentKey_data()
{
    QTest::addColumn<QString>("form");   // the setting, or empty for none stored
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    // Two lines, so that the row also shows how far the key reaches: the first gets "REM " and the
    // second stays as it was.
    QTest::newRow("REM by default") << "" << "echo a\r\necho b" << "REM echo a\r\necho b";
    QTest::newRow("REM chosen") << "REM" << "echo a" << "REM echo a";
    QTest::newRow(":: chosen") << "::" << "echo a" << ":: echo a";
    // The stored form decides only what is put in: a line that starts with REM loses it here
    // rather than getting "::" as well.
    QTest::newRow("taken out whatever the form") << "::" << "REM echo a" << "echo a";
}

void TestLineCommands::commentKey()
{
    QFETCH(QString, form);
    QFETCH(QString, text);
    QFETCH(QString, after);
    fakes::WindowFixture later{fakes::WindowFixture::Later{}};
    // An empty form leaves the key absent from the settings, which is how the first row reaches
    // the default.
    if (!form.isEmpty())
        later.platform.settings.values.insert(QStringLiteral("Quillan/Editor/CommentForm"), form);
    later.open();
    later.window->show();
    later.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(later.window.get()));
    later.window->editor()->setFocus();
    later.window->setText(text);
    QTest::keyClick(later.window->editor(), Qt::Key_Slash, Qt::ControlModifier);
    QCOMPARE(later.window->text(), after);
    QVERIFY(later.window->isDirty());
    // A single undo must bring the whole text back, so the toggle has to be one undo step.
    QTest::keyClick(later.window->editor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(later.window->text(), text);
}

void TestLineCommands::commentFormIsKept()
{
    Shown f;
    QVERIFY(!f.action("mnuOptionsCommentColons")->isChecked());
    f.trigger("mnuOptionsCommentColons");
    QCOMPARE(f.platform.settings.values.value(QStringLiteral("Quillan/Editor/CommentForm")), QStringLiteral("::"));
    // The same window goes on, so the new form has to take effect without being opened again.
    f.window->setText(QStringLiteral("cls"));
    f.trigger("mnuEditComment");
    QCOMPARE(f.window->text(), QStringLiteral(":: cls"));
}

void TestLineCommands::matchingParenthesisKey()
{
    Shown f;
    // Positions: the first line is 0 to 11 with its "(" at 11, the break is 12, the second line is
    // 13 to 23, and the ")" that closes IF stands at 25.
    f.window->setText(QStringLiteral("if exist x (\r\n  echo (a^)\r\n) else (\r\n  echo b\r\n)"));
    // Before the "(" of IF: Ctrl+] goes before its ")", and back.
    f.caret(11);
    f.key(Qt::Key_BracketRight, Qt::ControlModifier);
    QCOMPARE(f.caret(), 25);
    f.key(Qt::Key_BracketRight, Qt::ControlModifier);
    QCOMPARE(f.caret(), 11);
    // After the "(" of ELSE: after its ")".
    f.caret(33);
    f.key(Qt::Key_BracketRight, Qt::ControlModifier);
    // The "(" of ELSE is at 32 and its ")" at 43; a caret just after the one lands just after the
    // other, so 33 gives 44.
    QCOMPARE(f.caret(), 44);
    // At no parenthesis of a block: the caret stays and the status bar says why.
    f.caret(20);
    // Position 20 is before the "(" that ECHO prints, which is plain text and opens no block.
    f.key(Qt::Key_BracketRight, Qt::ControlModifier);
    QCOMPARE(f.caret(), 20);
    QCOMPARE(f.window->statusBar()->currentMessage(), QStringLiteral("The caret is at no parenthesis of a block."));
}

void TestLineCommands::bookmarkKeys()
{
    Shown f;
    f.window->setText(QStringLiteral("a\r\nb\r\nc\r\nd"));
    f.key(Qt::Key_F2);
    QCOMPARE(f.window->statusBar()->currentMessage(), QStringLiteral("No line has a bookmark: Ctrl+F2 sets one."));
    for (int line : {1, 3}) {
        f.caret(f.window->editor()->document()->findBlockByNumber(line).position());
        f.key(Qt::Key_F2, Qt::ControlModifier);
    }
    f.caret(0);
    f.key(Qt::Key_F2);
    QCOMPARE(f.window->editor()->textCursor().blockNumber(), 1);
    f.key(Qt::Key_F2);
    QCOMPARE(f.window->editor()->textCursor().blockNumber(), 3);
    f.key(Qt::Key_F2, Qt::ShiftModifier);
    QCOMPARE(f.window->editor()->textCursor().blockNumber(), 1);
    // Another text: no line is what it was.
    f.trigger("mnuFileNew");
    f.window->setText(QStringLiteral("x\r\ny"));
    QVERIFY(f.window->batchEdit()->bookmarks().isEmpty());
}

void TestLineCommands::blanksAreKept()
{
    Shown f;
    QVERIFY(!f.window->batchEdit()->blanksShown());
    f.trigger("mnuViewBlanks");
    QVERIFY(f.window->batchEdit()->blanksShown());
    QCOMPARE(f.platform.settings.values.value(QStringLiteral("Quillan/Editor/ShowBlanks")), QStringLiteral("1"));
    // Painted with the marks: the view differs from the one without, the text does not.
    f.window->setText(QStringLiteral("a  b\t c\r\nd"));
    const QImage with = f.window->editor()->viewport()->grab().toImage();
    f.trigger("mnuViewBlanks");
    const QImage without = f.window->editor()->viewport()->grab().toImage();
    QVERIFY(with != without);
    QCOMPARE(f.window->text(), QStringLiteral("a  b\t c\r\nd"));
    Shown again;
    QVERIFY(!again.window->batchEdit()->blanksShown());
}

void TestLineCommands::badExpressionIsNamed()
{
    Shown f;
    f.window->setText(QStringLiteral("echo (a"));
    editor::frmFind* dialog = f.window->findDialog();
    f.trigger("mnuSearchFind");
    dialog->chkRegex->setChecked(true);
    dialog->txtFind->setText(QStringLiteral("(a"));
    // Only the start is compared, since the reason after the colon is not fixed by this test.
    QVERIFY(dialog->lblMessage->text().startsWith(QLatin1String("\"(a\" is not a valid regular expression: ")));
    f.window->FindNext();
    QVERIFY(!f.window->editor()->textCursor().hasSelection());
    QCOMPARE(f.window->statusBar()->currentMessage(), dialog->lblMessage->text());
    // As plain text it is found.
    dialog->chkRegex->setChecked(false);
    // Clearing the box must judge the same pattern anew without it being typed again.
    QVERIFY(dialog->lblMessage->text().isEmpty());
    f.window->FindNext();
    QCOMPARE(f.window->editor()->textCursor().selectedText(), QStringLiteral("(a"));
}

void TestLineCommands::highlightAllCounts()
{
    Shown f;
    QStringList lines;
    for (int i = 0; i < 30000; ++i)
        lines << QStringLiteral("echo %1 & set x=%2").arg(i).arg(i % 7);
    f.window->setText(lines.join(QLatin1String("\r\n")));
    editor::frmFind* dialog = f.window->findDialog();
    f.trigger("mnuSearchFind");
    dialog->txtFind->setText(QStringLiteral("x=3"));
    dialog->chkHighlight->setChecked(true);
    // The count comes in later, so the test lets events run until it does. Lines with i % 7 == 3
    // match: 3, 10, up to 29998, which makes 29995 / 7 + 1 = 4286.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->lblMessage->text(), QStringLiteral("4286 matches"), 20000);
    // Without the box, nothing is highlighted and nothing counted.
    const QImage marked = f.window->editor()->viewport()->grab().toImage();
    dialog->chkHighlight->setChecked(false);
    QVERIFY(f.window->editor()->viewport()->grab().toImage() != marked);
    QVERIFY(dialog->lblMessage->text().isEmpty());
}

void TestLineCommands::replaceWithGroups()
{
    Shown f;
    f.window->setText(QStringLiteral("set a=1\r\nset b=2"));
    editor::frmFind* dialog = f.window->findDialog();
    f.trigger("mnuSearchReplace");
    dialog->chkRegex->setChecked(true);
    dialog->txtFind->setText(QStringLiteral("set (\\w)=(\\d)"));
    dialog->txtReplace->setText(QStringLiteral("set \\2=\\1"));
    f.caret(0);
    f.window->FindNext();
    f.window->ReplaceOne();
    QCOMPARE(f.window->text(), QStringLiteral("set 1=a\r\nset b=2"));
    // Only the second line is left to replace: in "set 1=a" the \w takes the 1, but \d cannot take
    // the a.
    QCOMPARE(f.window->ReplaceAll(), 1);
    QCOMPARE(f.window->text(), QStringLiteral("set 1=a\r\nset 2=b"));
}

QTEST_MAIN(TestLineCommands)
#include "tst_linecommands.moc"

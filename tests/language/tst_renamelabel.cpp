// SPDX-License-Identifier: GPL-3.0-or-later
// Search > Rename Label and Find References in the window: the name asked through the
// platform's text dialog, names refused with a message and asked again, the rename one step
// of Undo, and the list of jumps taking the caret to the one chosen.
#include "language/ui/frmReferences.h"
#include "tests/fakes/windowfixture.h"

#include <QApplication>
#include <QListWidget>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>
#include <functional>

// Runs the window's Rename Label and Find References commands on one small batch text and checks
// the text, the messages and the caret afterwards. rename() takes its rows from rename_data(); the
// answers are queued in the fake platform before the menu command is triggered, since the command
// asks for them while it runs. The two reference tests load the same text but start from different
// labels, one with jumps to it and one without. Each test builds its own window, so no state
// passes between them.
class TestRenameLabel : public QObject {
    Q_OBJECT
private slots:
    void rename_data();
    void rename();
    void references();
    void referencesOfNothing();
};

namespace {

// One label in different letter case, :Loop, loop and LOOP, so a rename has to match without
// regard to case. Two places must stay as they are: goto %where% names its target only at run
// time, and the last line merely echoes the words goto loop.
const QString Text = QStringLiteral(
    "@echo off\r\n"
    ":Loop\r\n"
    "goto loop\r\n"
    "if x==y GOTO :LOOP\r\n"
    "call :loop 1 & goto %where%\r\n"
    ":next\r\n"
    "echo goto loop\r\n");

void placeCaret(frmBatEditor& w, int line, int column)
{
    QTextCursor c(w.editor()->document()->findBlockByNumber(line));
    c.setPosition(c.block().position() + column);
    w.editor()->setTextCursor(c);
}

} // namespace

void TestRenameLabel::rename_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("answers");    // "<cancel>": the user cancels
    QTest::addColumn<QString>("expected");       // the text after
    QTest::addColumn<QStringList>("messages");   // told, in order
    const QString renamed = QStringLiteral(
        "@echo off\r\n:again\r\ngoto again\r\nif x==y GOTO :again\r\ncall :again 1 & goto %where%\r\n:next\r\n"
        "echo goto loop\r\n");
    const QString bad = QStringLiteral("A label's name cannot hold a blank or any of + : & | < > ( ) \".");
    QTest::newRow("from the label") << 1 << 2 << QStringList{"again"} << renamed << QStringList{};
    QTest::newRow("from a jump") << 3 << 15 << QStringList{"again"} << renamed << QStringList{};
    QTest::newRow("blanks round the name dropped") << 2 << 6 << QStringList{"  again "} << renamed << QStringList{};
    QTest::newRow("refused, then taken") << 4 << 7 << QStringList{"a b", "", "next", "again"} << renamed
        << QStringList{bad, "Type a name for the label.", "There is already a label :next in this batch file."};
    QTest::newRow("cancelled") << 1 << 2 << QStringList{"<cancel>"} << Text << QStringList{};
    QTest::newRow("refused, then cancelled") << 1 << 2 << QStringList{"a|b", "<cancel>"} << Text << QStringList{bad};
    QTest::newRow("not on a label") << 0 << 3 << QStringList{"again"} << Text
        << QStringList{"Put the caret on a label or on a GOTO or CALL to one."};
    QTest::newRow("a computed jump") << 4 << 23 << QStringList{"again"} << Text
        << QStringList{"Put the caret on a label or on a GOTO or CALL to one."};
}

void TestRenameLabel::rename()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QStringList, answers);
    QFETCH(QString, expected);
    QFETCH(QStringList, messages);
    fakes::WindowFixture f;
    f.window->setText(Text);
    // Empties the undo history, so the single undo() below can take back nothing but the rename.
    f.window->editor()->document()->clearUndoRedoStacks();
    placeCaret(*f.window, line, column);
    // An empty optional stands for Cancel; an empty string is a real answer, which has to be
    // refused.
    for (const QString& a : answers)
        f.platform.texts.answers.append(a == QLatin1String("<cancel>") ? std::nullopt : std::optional<QString>(a));
    f.trigger("mnuSearchRenameLabel");
    QCOMPARE(f.window->text(), expected);
    QStringList told;
    for (const auto& m : f.platform.messages.asked)
        told << m.text;
    QCOMPARE(told, messages);
    // The dialog offers the label as its own line spells it, Loop, even when the caret stood on
    // LOOP or loop.
    if (!f.platform.texts.asked.isEmpty())
        QCOMPARE(f.platform.texts.asked.front().initial, QStringLiteral("Loop"));
    // A rename made as several edits would leave some of its four places changed after one undo().
    if (expected != Text) {
        f.window->editor()->undo();
        QCOMPARE(f.window->text(), Text);
    }
}

void TestRenameLabel::references()
{
    fakes::WindowFixture f;
    f.window->setText(Text);
    placeCaret(*f.window, 1, 3);
    QStringList rows;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<language::frmReferences*>(QApplication::activeModalWidget());
        QVERIFY(d);
        auto* list = d->findChild<QListWidget*>("lstReferences");
        for (int r = 0; r < list->count(); ++r)
            rows << list->item(r)->text();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
    });
    f.trigger("mnuSearchReferences");
    QCOMPARE(rows, (QStringList{"line 3\tgoto loop", "line 4\tif x==y GOTO :LOOP", "line 5\tcall :loop 1 & goto %where%"}));
    QCOMPARE(f.window->editor()->textCursor().blockNumber(), 3);
    QVERIFY(f.platform.messages.asked.isEmpty());
}

void TestRenameLabel::referencesOfNothing()
{
    fakes::WindowFixture f;
    f.window->setText(Text);
    placeCaret(*f.window, 5, 2);
    f.trigger("mnuSearchReferences");
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QCOMPARE(f.platform.messages.asked[0].text, QStringLiteral("No GOTO or CALL jumps to :next."));
}

QTEST_MAIN(TestRenameLabel)
#include "tst_renamelabel.moc"

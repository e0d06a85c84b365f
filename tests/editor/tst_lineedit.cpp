// SPDX-License-Identifier: GPL-3.0-or-later
// Line edits on the editor widget: the indentation that Enter keeps, ")" that goes back a
// level, Tab and Shift+Tab on selected lines, the comment toggle, the parentheses of the
// caret's block, and bookmarks that follow the text.
#include "editor/batchedit.h"
#include "editor/blockfacts.h"
#include "editor/lineedit.h"

#include <QTextBlock>
#include <QtTest>

namespace {

// A text with the caret as "|", or a selection from "[" to "]" (the caret at "]").
void place(editor::BatchEdit& edit, const QString& marked)
{
    QString text = marked;
    const int open = int(text.indexOf(u'['));
    int anchor = -1, caret;
    if (open >= 0) {
        // The "[" comes out before "]" is looked up, so the caret's index is already one in the
        // clean text: "    ec[ho]" gives anchor 6 and caret 8. One marker form has to be there,
        // and a literal "[" or "|" of the batch text would be taken for a marker.
        text.remove(open, 1);
        anchor = open;
        caret = int(text.indexOf(u']'));
        text.remove(caret, 1);
    } else {
        caret = int(text.indexOf(u'|'));
        text.remove(caret, 1);
    }
    // setPlainText() also empties the undo history, so the first undo a test asks for belongs to
    // the key or command under test.
    edit.setPlainText(text);
    QTextCursor c(edit.document());
    // The first call moves anchor and caret together and the second moves the caret alone, so with
    // "|" both end up equal and nothing is selected.
    c.setPosition(anchor >= 0 ? anchor : caret);
    c.setPosition(caret, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
}

// Writes the widget's state in the notation that place() reads, so a row can compare text and
// caret as one string. The direction of a selection is lost: "]" stands at its end even if the
// caret is at its start.
QString marked(const editor::BatchEdit& edit)
{
    QString text = edit.toPlainText();
    const QTextCursor c = edit.textCursor();
    if (!c.hasSelection())
        return text.insert(c.position(), u'|');
    // The end marker goes in first, since a "[" put in before it would shift the end by one.
    text.insert(c.selectionEnd(), u']');
    return text.insert(c.selectionStart(), u'[');
}

// Keys as words: Enter, Tab, Backtab; anything else is typed as it stands.
void press(editor::BatchEdit& edit, const QString& keys)
{
    // Blanks only separate the keys, so a blank itself cannot be typed this way. "Enter echo Enter
    // )" becomes Return, four letters, Return and ")".
    for (const QString& key : keys.split(u' ', Qt::SkipEmptyParts)) {
        if (key == QLatin1String("Enter"))
            QTest::keyClick(&edit, Qt::Key_Return);
        else if (key == QLatin1String("Tab"))
            QTest::keyClick(&edit, Qt::Key_Tab);
        else if (key == QLatin1String("Backtab"))
            QTest::keyClick(&edit, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClicks(&edit, key);
    }
}

} // namespace

// Qt Test runs the private slots, and for a slot with a "_data" partner calls it once for each
// row. The keys, comment and pairs tables go through place() and compare the outcome as a string;
// the other slots are single stories told in order. Each call makes its own BatchEdit, so no text,
// undo history or bookmark passes from one row to the next.
class TestLineEdit : public QObject {
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void comment_data();
    void comment();
    void pairs_data();
    void pairs();
    void caretAtAParenthesisMarksThePair();
    void bookmarksFollowTheText();
    void bookmarksGoRound();
};

// "before" and "after" are in the notation of place() and marked(), "keys" in that of press().
// Streamed values have to follow the order of the columns.
void TestLineEdit::keys_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");
    auto row = [](const char* name, const char* before, const char* keys, const char* after) {
        QTest::newRow(name) << QString::fromUtf8(before) << QString::fromUtf8(keys) << QString::fromUtf8(after);
    };
    row("Enter keeps blanks", "    echo a|", "Enter", "    echo a\n    |");
    row("Enter keeps tabs", "\techo a|", "Enter", "\techo a\n\t|");
    row("Enter keeps a mix as it is", " \t echo a|", "Enter", " \t echo a\n \t |");
    row("Enter at column 1", "echo a|", "Enter", "echo a\n|");
    row("Enter after an opening line", "if exist x (|", "Enter", "if exist x (\n    |");
    // The new level is added in the line's own style: one tab becomes two, not a tab and four
    // blanks.
    row("Enter after an opening line, tabs", "\tif exist x (|", "Enter", "\tif exist x (\n\t\t|");
    row("Enter after else (", "    ) else (|", "Enter", "    ) else (\n        |");
    row("Enter after a closed block", "(echo a)|", "Enter", "(echo a)\n|");
    // The quoted "(" opens no block, so the next line gets no extra level; the same goes for "^("
    // in the row below.
    row("Enter after a quoted parenthesis", "if \"%1\"==\"(\" echo x|", "Enter", "if \"%1\"==\"(\" echo x\n|");
    row("Enter after an escaped parenthesis", "set x=^(|", "Enter", "set x=^(\n|");
    // The two blanks after the caret go, or "b" would stand at column 6 instead of at the kept
    // indentation of 4.
    row("Enter in the middle drops blanks after the caret", "    echo a|  b", "Enter", "    echo a\n    |b");
    row("Enter over a selection", "    ec[ho]", "Enter", "    ec\n    |");
    // Only the two blanks before the caret count as indentation here; the two after it are
    // dropped, so "echo" ends up at 2 and not at 4.
    row("Enter in the indentation", "  |  echo", "Enter", "  \n  |echo");
    row(") on a blank line goes back", "if x (\n    |", ")", "if x (\n)|");
    row(") goes back one level", "        |", ")", "    )|");
    row(") goes back one tab", "\t\t|", ")", "\t)|");
    // Six blanks go back to 4, the next lower multiple of four, and not to 6 - 4 = 2.
    row(") goes back to the level below", "      |", ")", "    )|");
    row(") after text stays", "    echo |", ")", "    echo )|");
    row(") at column 1", "|", ")", ")|");
    row("a block typed", "if defined x (|", "Enter echo Enter )", "if defined x (\n    echo\n)|");
    row("Tab without a selection types a tab", "a|b", "Tab", "a\t|b");
    // A selection within one line is replaced by the tab like by a typed character; indenting
    // needs a selection that reaches over a line break.
    row("Tab inside one line types a tab", "[ab]", "Tab", "\t|");
    row("Tab indents the selected lines", "[a\nb]", "Tab", "[    a\n    b]");
    row("Tab keeps tabs", "[\ta\n\tb]", "Tab", "[\t\ta\n\t\tb]");
    row("Tab leaves empty lines", "[a\n\nb]", "Tab", "[    a\n\n    b]");
    // The selection ends at column 0 of "b" and covers none of its text, so "b" keeps its place
    // and the selection afterwards ends with the first line.
    row("Tab: a line the selection only touches", "[a\n]b", "Tab", "[    a]\nb");
    row("Shift+Tab the caret's line", "    a|", "Backtab", "a|");
    row("Shift+Tab a tab", "\t\ta|", "Backtab", "\ta|");
    row("Shift+Tab fewer blanks", "  a|", "Backtab", "a|");
    // Each line loses at most one level of what it has: a tab, two blanks, and nothing from "z".
    row("Shift+Tab selected lines", "[\tx\n  y\nz]", "Backtab", "[x\ny\nz]");
    row("Shift+Tab takes four blanks", "[      x]", "Backtab", "[  x]");
}

void TestLineEdit::keys()
{
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    editor::BatchEdit edit;
    place(edit, before);
    // Read back from the widget, so the markers of "before" are already gone and the text can be
    // compared after undo.
    const QString original = edit.toPlainText();
    press(edit, keys);
    QCOMPARE(marked(edit), after);
    // Each key is one step of undo.
    if (!keys.contains(u' ')) {
        // What a key does besides its character has to be in the same step. After ")" on eight
        // blanks, one undo brings back all eight and takes the ")" out.
        edit.undo();
        QCOMPARE(edit.toPlainText(), original);
    }
}

// "colons" chooses the form that is put in; both forms are taken out whatever it says, as the rows
// with "::" and false show.
void TestLineEdit::comment_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("colons");
    QTest::addColumn<QString>("after");
    auto row = [](const char* name, const char* before, bool colons, const char* after) {
        QTest::newRow(name) << QString::fromUtf8(before) << colons << QString::fromUtf8(after);
    };
    row("comments the line", "echo a|", false, "REM echo a|");
    row("with colons", "echo a|", true, ":: echo a|");
    row("after the indentation", "    echo| a", false, "    REM echo| a");
    // The mark goes in at column 4, behind the caret at column 2, so the caret does not move; in
    // the row above it stands after that point and moves along by the four characters of "REM ".
    row("caret in the indentation stays", "  |  echo a", false, "  |  REM echo a");
    row("takes REM out", "REM echo a|", false, "echo a|");
    row("takes rem in any case out", "rEm echo a|", false, "echo a|");
    row("takes REM alone out", "REM|", false, "|");
    row("takes :: out", ":: echo a|", false, "echo a|");
    row("takes ::x out", "::echo a|", true, "echo a|");
    row("REMARK is no comment", "remark|", false, "REM remark|");
    row("indented comment out", "    REM x|", false, "    x|");
    // One unmarked line is enough to mark them all, even "b", which has a REM already. A second
    // toggle then takes one mark from each line and gives the old text back.
    row("lines, not all marked", "[a\nREM b]", false, "[REM a\nREM REM b]");
    // The empty line does not count as unmarked, and the two forms may be mixed.
    row("lines, all marked", "[REM a\n\n:: b]", false, "[a\n\nb]");
    row("blank lines stay", "[a\n   \nb]", false, "[REM a\n   \nREM b]");
    row("nothing but blanks", "[  \n]", false, "[  \n]");
}

void TestLineEdit::comment()
{
    QFETCH(QString, before);
    QFETCH(bool, colons);
    QFETCH(QString, after);
    editor::BatchEdit edit;
    place(edit, before);
    const QString original = edit.toPlainText();
    // textCursor() hands out a copy. The toggle works on that copy, and setTextCursor() has to put
    // it back before marked() can see the resulting caret or selection.
    QTextCursor cursor = edit.textCursor();
    editor::toggleComment(cursor, colons ? editor::CommentForm::Colons : editor::CommentForm::Rem);
    edit.setTextCursor(cursor);
    QCOMPARE(marked(edit), after);
    // The row of nothing but blanks changes no text, so there is no step of the toggle to undo.
    if (edit.toPlainText() != original) {
        edit.undo();
        QCOMPARE(edit.toPlainText(), original);
    }
}

// "open,close" of the pair at the caret, -1 for a missing one, or "none".
void TestLineEdit::pairs_data()
{
    // Positions count from 0 over the whole text, a line break as one character: in "if defined x
    // (\n  echo a\n)" the "(" is at 13 and the ")" at 24.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("before (") << "|(echo a)" << "0,7";
    QTest::newRow("after )") << "(echo a)|" << "0,7";
    QTest::newRow("after ( takes the one before") << "(|echo a)" << "0,7";
    // Inside a block the first ")" closes it, also in the text of an ECHO.
    QTest::newRow("echo text inside a block") << "|(echo (a))" << "0,8";
    // After ECHO the "(" is plain text, so it has no pair even though the block around it is
    // complete.
    QTest::newRow("echo text opens nothing") << "(echo |(a))" << "none";
    QTest::newRow("over lines") << "if defined x |(\n  echo a\n)" << "13,24";
    QTest::newRow("over lines, backward") << "if defined x (\n  echo a\n)|" << "13,24";
    // The inner "(" at 29 takes the first ")" at 41; the last one, at 43, is left for the outer
    // block.
    QTest::newRow("nested over lines") << "if defined x (\n if defined y |(\n  echo a\n )\n)" << "29,41";
    QTest::newRow("else") << "if defined x (\n  a\n) else |(\n  b\n)" << "26,32";
    QTest::newRow("the ) before else") << "if defined x (\n  a\n|) else (\n  b\n)" << "13,19";
    QTest::newRow("in a comment") << "rem |(x)" << "none";
    QTest::newRow("in a variable") << "echo %a|(b%" << "none";
    QTest::newRow("a FOR set over lines") << "for %%a in |(x\n y) do echo %%a" << "11,16";
    // A "(" without its end is still reported, with -1 for the close, while a ")" that opens
    // nothing gives no pair at all.
    QTest::newRow("unclosed") << "|(echo a" << "0,-1";
    QTest::newRow("a close that opens nothing") << "echo a)|" << "none";
    QTest::newRow("escaped") << "echo ^|(" << "none";
    QTest::newRow("quoted") << "if \"|(\"==\"x\" echo" << "none";
    QTest::newRow("no parenthesis") << "echo| a" << "none";
}

void TestLineEdit::pairs()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    editor::BatchEdit edit;
    place(edit, text);
    const int paren = editor::parenAt(edit.document(), edit.textCursor().position());
    // parenAt() gives a negative number when no parenthesis touches the caret, and pairOf() is
    // then not asked.
    const std::optional<editor::Pair> pair =
        paren >= 0 ? editor::pairOf(edit.script(), edit.document(), paren) : std::nullopt;
    QCOMPARE(pair ? QStringLiteral("%1,%2").arg(pair->open).arg(pair->close) : QStringLiteral("none"), expected);
}

void TestLineEdit::caretAtAParenthesisMarksThePair()
{
    editor::BatchEdit edit;
    // Extra selections without a selected range are left out, so only marked characters are
    // listed, by position and in the order the widget holds them.
    auto marks = [&edit] {
        QStringList out;
        for (const QTextEdit::ExtraSelection& s : edit.extraSelections())
            if (s.cursor.hasSelection())
                out << QString::number(s.cursor.selectionStart());
        return out;
    };
    place(edit, "if defined x (\n  echo a\n)|");
    QCOMPARE(marks(), (QStringList{"13", "24"}));
    QTextCursor c = edit.textCursor();
    // Position 18 is inside "echo", with no parenthesis on either side, so both marks have to go.
    c.setPosition(18);
    edit.setTextCursor(c);
    QCOMPARE(marks(), QStringList());
    // An edit elsewhere that changes the pairs changes the marks: the caret's ")" now closes
    // the inner block.
    c.setPosition(24);
    edit.setTextCursor(c);
    // A cursor of its own makes the edit without moving the widget's caret to it. The caret only
    // shifts with the text, from 24 to 25, and stays in front of the ")".
    QTextCursor inner(edit.document());
    inner.setPosition(15);
    inner.insertText(QStringLiteral("("));
    // Lets queued events run before the marks are read again. The new "(" at 15 then pairs with
    // the ")" at 25, and the outer one at 13 is left open.
    QCoreApplication::processEvents();
    QCOMPARE(marks(), (QStringList{"15", "25"}));
}

void TestLineEdit::bookmarksFollowTheText()
{
    editor::BatchEdit edit;
    edit.setPlainText(QStringLiteral("a\nb\nc\nd"));
    edit.setTextCursor(QTextCursor(edit.document()->findBlockByNumber(2)));
    edit.toggleBookmark();
    QCOMPARE(edit.bookmarks().lines(), std::vector<int>{2});
    // Lines put in above move it down; Enter at the start of its line takes it with the text.
    QTextCursor(edit.document()).insertText(QStringLiteral("new\n"));
    QCOMPARE(edit.bookmarks().lines(), std::vector<int>{3});
    QTextCursor at(edit.document()->findBlockByNumber(3));
    at.insertText(QStringLiteral("\n"));
    QCOMPARE(edit.bookmarks().lines(), std::vector<int>{4});
    QCOMPARE(edit.document()->findBlockByNumber(4).text(), QStringLiteral("c"));
    // Its line deleted: the mark is on the line that takes its place, once.
    edit.setTextCursor(QTextCursor(edit.document()->findBlockByNumber(1)));
    edit.toggleBookmark();
    QTextCursor del(edit.document()->findBlockByNumber(1));
    del.setPosition(edit.document()->findBlockByNumber(4).position(), QTextCursor::KeepAnchor);
    del.removeSelectedText();
    QCOMPARE(edit.bookmarks().lines(), std::vector<int>{1});
    edit.setTextCursor(QTextCursor(edit.document()->findBlockByNumber(1)));
    // A single toggle has to clear the line; a doubled entry would leave one behind.
    edit.toggleBookmark();
    QVERIFY(edit.bookmarks().isEmpty());
}

void TestLineEdit::bookmarksGoRound()
{
    editor::BatchEdit edit;
    edit.setPlainText(QStringLiteral("0\n1\n2\n3\n4\n5"));
    QVERIFY(!edit.goToBookmark(true));
    const int widthBefore = edit.gutterWidth();
    for (int line : {1, 4}) {
        edit.setTextCursor(QTextCursor(edit.document()->findBlockByNumber(line)));
        edit.toggleBookmark();
    }
    // With line numbers shown, bookmarks need no extra room, so setting the first one does not
    // shift the text sideways.
    QCOMPARE(edit.gutterWidth(), widthBefore);
    edit.setTextCursor(QTextCursor(edit.document()->findBlockByNumber(2)));
    const QList<std::pair<bool, int>> steps = {{true, 4}, {true, 1}, {true, 4}, {false, 1}, {false, 4}};
    for (const auto& [forward, line] : steps) {
        QVERIFY(edit.goToBookmark(forward));
        QCOMPARE(edit.textCursor().blockNumber(), line);
    }
    // Without line numbers the gutter stays for the marks alone.
    edit.setLineNumbersVisible(false);
    QVERIFY(edit.gutterWidth() > 0);
    edit.clearBookmarks();
    // With neither numbers nor marks left, the gutter closes altogether.
    QCOMPARE(edit.gutterWidth(), 0);
}

QTEST_MAIN(TestLineEdit)
#include "tst_lineedit.moc"

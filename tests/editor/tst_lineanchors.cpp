// SPDX-License-Identifier: GPL-3.0-or-later
// Lines held across edits: they move with the lines inserted and deleted above them, and go
// with their own deletion or a new text.
#include "editor/bulkload.h"
#include "editor/lineanchors.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

using editor::LineAnchors;

namespace {

int at(QTextDocument& doc, int line, int column) { return doc.findBlockByNumber(line).position() + column; }

} // namespace

// Each test holds lines first, then edits the document through a cursor or a widget, and last asks
// line() where each id stands. An id is what links the two ends: it outlives line numbers, and
// line() answers -1 once its line is gone.
class tst_LineAnchors : public QObject {
    Q_OBJECT
private slots:
    void followsAnEdit_data();
    void followsAnEdit();
    void tellsOfMovesOnly();
    void newTextDropsAll_data();
    void newTextDropsAll();
    void layoutChangesKeepThem();
    void undoDoesNotBringOneBack();
};

void tst_LineAnchors::followsAnEdit_data()
{
    // The edit: the text from (line, column) to (line, column) replaced by "typed".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<QList<int>>("from");
    QTest::addColumn<QList<int>>("to");
    QTest::addColumn<QString>("typed");
    // One answer for each entry of "held", in the same order.
    QTest::addColumn<QList<int>>("lines");   // -1: gone
    const QString abcd = QStringLiteral("a\nb\nc\nd");
    using L = QList<int>;
    // Inserting "x\n" at position 0 puts one line above the held one, so 2 becomes 3.
    QTest::newRow("a line inserted above") << abcd << L{2} << L{0, 0} << L{0, 0} << "x\n" << L{3};
    QTest::newRow("Enter at the end of the line above") << abcd << L{2} << L{1, 1} << L{1, 1} << "\n" << L{3};
    QTest::newRow("Enter at its start") << abcd << L{2} << L{2, 0} << L{2, 0} << "\n" << L{3};
    QTest::newRow("Enter in its middle: the first part") << "a\nb\ncc\nd" << L{2} << L{2, 1} << L{2, 1} << "\n" << L{2};
    QTest::newRow("Enter at its end") << abcd << L{2} << L{2, 1} << L{2, 1} << "\n" << L{2};
    QTest::newRow("a line inserted below") << abcd << L{2} << L{3, 0} << L{3, 0} << "x\n" << L{2};
    QTest::newRow("typed at its start") << abcd << L{2} << L{2, 0} << L{2, 0} << "rem " << L{2};
    QTest::newRow("the line above deleted") << abcd << L{2} << L{1, 0} << L{2, 0} << "" << L{1};
    QTest::newRow("two lines above deleted") << abcd << L{2} << L{0, 0} << L{2, 0} << "" << L{0};
    // This row removes "c\n" and the next one "\nc". Both leave "a\nb\nd", so the held line must
    // be gone whichever of its two breaks went with it.
    QTest::newRow("deleted with its line break") << abcd << L{2} << L{2, 0} << L{3, 0} << "" << L{-1};
    QTest::newRow("deleted with the break before it") << abcd << L{2} << L{1, 1} << L{2, 1} << "" << L{-1};
    QTest::newRow("deleted among others") << abcd << L{2} << L{1, 0} << L{3, 0} << "" << L{-1};
    QTest::newRow("deleted, the next line empty") << "a\nb\nc\n\nd" << L{2} << L{2, 0} << L{3, 0} << "" << L{-1};
    QTest::newRow("emptied, the next line empty") << "a\nb\nc\n\nd" << L{2} << L{2, 0} << L{2, 1} << "" << L{2};
    QTest::newRow("its text emptied: the line stays") << abcd << L{2} << L{2, 0} << L{2, 1} << "" << L{2};
    QTest::newRow("its text replaced") << abcd << L{2} << L{2, 0} << L{2, 1} << "goto end" << L{2};
    QTest::newRow("joined to the line above") << abcd << L{2} << L{1, 1} << L{2, 0} << "" << L{1};
    QTest::newRow("the line below joined to it") << abcd << L{2} << L{2, 1} << L{3, 0} << "" << L{2};
    QTest::newRow("joined to the line below it") << abcd << L{3} << L{2, 1} << L{3, 0} << "" << L{2};
    QTest::newRow("typed over with a line break") << abcd << L{2} << L{2, 0} << L{2, 1} << "x\ny" << L{2};
    QTest::newRow("the first line deleted") << abcd << L{0} << L{0, 0} << L{1, 0} << "" << L{-1};
    QTest::newRow("the first line, a line inserted above") << abcd << L{0} << L{0, 0} << L{0, 0} << "x\n" << L{1};
    QTest::newRow("the first line emptied") << abcd << L{0} << L{0, 0} << L{0, 1} << "" << L{0};
    // The last line has no break after it, so deleting it takes the break before it.
    QTest::newRow("the last line deleted") << abcd << L{3} << L{2, 1} << L{3, 1} << "" << L{-1};
    QTest::newRow("the last line emptied") << abcd << L{3} << L{3, 0} << L{3, 1} << "" << L{3};
    QTest::newRow("the last line, typed at its end") << abcd << L{3} << L{3, 1} << L{3, 1} << "\n\n" << L{3};
    QTest::newRow("several, one deleted") << abcd << L{0, 2, 3} << L{1, 0} << L{2, 0} << "" << L{0, 1, 2};
    QTest::newRow("several, all deleted") << abcd << L{1, 2} << L{1, 0} << L{3, 0} << "" << L{-1, -1};
    QTest::newRow("an edit far below") << abcd << L{0, 1} << L{3, 0} << L{3, 1} << "" << L{0, 1};
    // The new text equals that of the held line, yet the hold is dropped: a match in wording does
    // not count.
    QTest::newRow("everything but one line") << abcd << L{1} << L{0, 0} << L{3, 1} << "b" << L{-1};
}

void tst_LineAnchors::followsAnEdit()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, held);
    QFETCH(QList<int>, from);
    QFETCH(QList<int>, to);
    QFETCH(QString, typed);
    QFETCH(QList<int>, lines);
    QTextDocument doc(text);
    LineAnchors anchors(&doc);
    QList<int> ids;
    for (int line : held)
        ids << anchors.hold(line);
    QTextCursor c(&doc);
    c.setPosition(at(doc, from[0], from[1]));
    c.setPosition(at(doc, to[0], to[1]), QTextCursor::KeepAnchor);
    // insertText removes the selection first, even when "typed" is empty, so this one call serves
    // the insertions, deletions and replacements of the table.
    c.insertText(typed);
    QList<int> now;
    for (int id : ids)
        now << anchors.line(id);
    QCOMPARE(now, lines);
}

// A word typed inside a line moves no line: nothing is told.
void tst_LineAnchors::tellsOfMovesOnly()
{
    QTextDocument doc(QStringLiteral("a\nb\nc"));
    LineAnchors anchors(&doc);
    const int id = anchors.hold(2);
    QSignalSpy moved(&anchors, &LineAnchors::moved);
    QTextCursor c(&doc);
    c.setPosition(at(doc, 0, 1));
    c.insertText(QStringLiteral("bc"));
    c.setPosition(at(doc, 2, 1));
    c.insertText(QStringLiteral("x"));
    QCOMPARE(moved.count(), 0);
    c.setPosition(at(doc, 0, 0));
    c.insertText(QStringLiteral("\n"));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(anchors.line(id), 3);
    c.setPosition(at(doc, 3, 0));
    c.setPosition(at(doc, 2, 0), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    QCOMPARE(moved.count(), 2);
    QCOMPARE(anchors.line(id), 2);
    c.setPosition(at(doc, 2, 0));
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    // This only empties the held line. Deleting the break before it then removes the line, and the
    // two steps together may add one signal: the count goes from 2 to 3.
    c.removeSelectedText();
    c.deletePreviousChar();
    QCOMPARE(moved.count(), 3);
    QCOMPARE(anchors.line(id), -1);
    QCOMPARE(anchors.count(), 0);
}

void tst_LineAnchors::newTextDropsAll_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("the widget's own load") << 0;
    QTest::newRow("the fast load") << 1;
    QTest::newRow("Select All and typing") << 2;
    QTest::newRow("a one-line text replaced") << 3;
}

void tst_LineAnchors::newTextDropsAll()
{
    QFETCH(int, how);
    QPlainTextEdit edit;
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    if (how == 3)
        text = QStringLiteral("echo one");
    edit.setPlainText(text);
    LineAnchors anchors(edit.document());
    const int first = anchors.hold(0);
    const int last = anchors.hold(edit.document()->blockCount() - 1);
    QVERIFY(first >= 0 && last >= 0);
    switch (how) {
    case 0:
        // The same text is loaded again, so equal content does not save the held lines.
        edit.setPlainText(text);
        break;
    case 1:
        editor::setPlainText(&edit, text);
        break;
    default:
        edit.selectAll();
        edit.insertPlainText(QStringLiteral("x"));
        break;
    }
    QCOMPARE(anchors.line(first), -1);
    QCOMPARE(anchors.line(last), -1);
}

// A new font, a zoom or a wrap lays the lines out again; none of them is an edit.
void tst_LineAnchors::layoutChangesKeepThem()
{
    QPlainTextEdit edit;
    edit.setPlainText(QStringLiteral("a\nb\nc"));
    LineAnchors anchors(edit.document());
    const int id = anchors.hold(1);
    QFont f = edit.font();
    f.setPointSize(f.pointSize() + 6);
    edit.setFont(f);
    edit.document()->setDefaultFont(f);
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    // Reports the whole text as changed though no character differs, which must not be taken for a
    // deletion of the held line.
    edit.document()->markContentsDirty(0, edit.document()->characterCount());
    QCOMPARE(anchors.line(id), 1);
}

// The line an undo brings back is a new line: it is not held again.
void tst_LineAnchors::undoDoesNotBringOneBack()
{
    QTextDocument doc(QStringLiteral("a\nb\nc"));
    LineAnchors anchors(&doc);
    const int id = anchors.hold(1);
    QTextCursor c(&doc);
    c.setPosition(at(doc, 1, 0));
    c.setPosition(at(doc, 2, 0), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    QCOMPARE(anchors.line(id), -1);
    doc.undo();
    QCOMPARE(doc.toPlainText(), QStringLiteral("a\nb\nc"));
    QCOMPARE(anchors.line(id), -1);
}

QTEST_MAIN(tst_LineAnchors)
#include "tst_lineanchors.moc"

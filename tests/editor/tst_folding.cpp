// SPDX-License-Identifier: GPL-3.0-or-later
// Folding in the editor widget: the lines of a fold hidden and shown again while the text stays
// whole, the caret kept out of hidden lines (reaching one opens its fold), Fold All and Unfold
// All, an edit that leaves a fold without its first line, the gutter's marks.
#include "editor/batchedit.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

namespace {

// Folds here: a line that starts with ':' to the line before the next such line.
bool starts(const QTextBlock& b) { return b.text().startsWith(QLatin1Char(':')); }
int end(const QTextBlock& header)
{
    for (QTextBlock b = header.next(); b.isValid(); b = b.next())
        if (starts(b))
            return b.blockNumber() - 1;
    return header.document()->blockCount() - 1;
}

const QString Text = QStringLiteral("@echo off\n:one\necho 1\necho 1b\n:two\necho 2\n:three\n:four\necho 4");

struct Edit {
    editor::BatchEdit edit;
    Edit()
    {
        edit.setPlainText(Text);
        edit.setFoldSource({starts, end});
        edit.resize(400, 300);
    }
    QString shown() const
    {
        QStringList out;
        for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
            if (b.isVisible())
                out << b.text();
        return out.join(QLatin1Char('|'));
    }
    void caretTo(int line)
    {
        QTextCursor c(edit.document()->findBlockByNumber(line));
        edit.setTextCursor(c);
    }
};

} // namespace

class TestFolding : public QObject {
    Q_OBJECT
private slots:
    void foldHidesTheLinesAfterItsFirst_data();
    void foldHidesTheLinesAfterItsFirst();
    void caretInsideGoesToTheFirstLine();
    void caretReachingHiddenLineOpensTheFold();
    void foldAllAndUnfoldAll();
    void editThatEndsAFoldShowsItsLines();
    void newTextShowsEverything();
    void gutterMarkToggles();
    void gutterAsksTheSourceAgainOnlyAfterAnEdit();
    void foldedLinesTakeNoRoom();
};

void TestFolding::foldHidesTheLinesAfterItsFirst_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("folds");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a section") << 1 << true << "@echo off|:one|:two|echo 2|:three|:four|echo 4";
    QTest::newRow("the last section") << 7 << true << "@echo off|:one|echo 1|echo 1b|:two|echo 2|:three|:four";
    QTest::newRow("a section of one line") << 6 << false << Text.split(u'\n').join(u'|');
    QTest::newRow("no fold starts here") << 0 << false << Text.split(u'\n').join(u'|');
}

void TestFolding::foldHidesTheLinesAfterItsFirst()
{
    QFETCH(int, line);
    QFETCH(bool, folds);
    QFETCH(QString, shown);
    Edit e;
    QCOMPARE(e.edit.fold(line), folds);
    QCOMPARE(e.shown(), shown);
    QCOMPARE(e.edit.isFolded(line), folds);
    // The text is all there.
    QCOMPARE(e.edit.toPlainText(), Text);
    QCOMPARE(e.edit.unfold(line), folds);
    QCOMPARE(e.shown(), Text.split(u'\n').join(u'|'));
    QCOMPARE(e.edit.hiddenLines(), 0);
}

void TestFolding::caretInsideGoesToTheFirstLine()
{
    Edit e;
    e.caretTo(3);
    QVERIFY(e.edit.fold(1));
    QCOMPARE(e.edit.textCursor().blockNumber(), 1);
    QVERIFY(e.edit.textCursor().block().isVisible());
}

void TestFolding::caretReachingHiddenLineOpensTheFold()
{
    Edit e;
    QVERIFY(e.edit.fold(1));
    QVERIFY(e.edit.fold(4));
    // As a find or Go to Line puts it there.
    QTextCursor c(e.edit.document()->findBlockByNumber(3));
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    e.edit.setTextCursor(c);
    QVERIFY(!e.edit.isFolded(1));
    QVERIFY(e.edit.isFolded(4));
    QCOMPARE(e.edit.textCursor().selectedText(), QStringLiteral("echo 1b"));
}

void TestFolding::foldAllAndUnfoldAll()
{
    Edit e;
    e.caretTo(5);
    e.edit.foldAll();
    QCOMPARE(e.shown(), QStringLiteral("@echo off|:one|:two|:three|:four"));
    QCOMPARE(e.edit.hiddenLines(), 4);
    QCOMPARE(e.edit.textCursor().blockNumber(), 4);
    e.edit.unfoldAll();
    QCOMPARE(e.shown(), Text.split(u'\n').join(u'|'));
    QCOMPARE(e.edit.hiddenLines(), 0);
}

void TestFolding::editThatEndsAFoldShowsItsLines()
{
    Edit e;
    QVERIFY(e.edit.fold(1));
    // The colon of ":one" deleted: its line starts no fold any more.
    QTextCursor c(e.edit.document()->findBlockByNumber(1));
    c.deleteChar();
    QCOMPARE(e.edit.hiddenLines(), 0);
    QVERIFY(e.edit.document()->findBlockByNumber(2).isVisible());
    // Typing on the first line of a fold keeps it folded.
    QVERIFY(e.edit.fold(4));
    QTextCursor t(e.edit.document()->findBlockByNumber(4));
    t.movePosition(QTextCursor::EndOfBlock);
    t.insertText(QStringLiteral("x"));
    QVERIFY(e.edit.isFolded(4));
}

void TestFolding::newTextShowsEverything()
{
    Edit e;
    e.edit.foldAll();
    e.edit.setPlainText(Text);
    QCOMPARE(e.edit.hiddenLines(), 0);
    QCOMPARE(e.shown(), Text.split(u'\n').join(u'|'));
}

void TestFolding::gutterMarkToggles()
{
    Edit e;
    e.edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e.edit));
    QWidget* gutter = e.edit.findChild<QWidget*>(QStringLiteral("lineNumbers"));
    QVERIFY(gutter);
    const QTextBlock header = e.edit.document()->findBlockByNumber(1);
    const QRect r = e.edit.cursorRect(QTextCursor(header));
    const QPoint mark(gutter->width() - e.edit.foldMarkWidth() / 2, r.center().y());
    QTest::mouseClick(gutter, Qt::LeftButton, {}, mark);
    QVERIFY(e.edit.isFolded(1));
    QTest::mouseClick(gutter, Qt::LeftButton, {}, mark);
    QVERIFY(!e.edit.isFolded(1));
    // A click on the numbers folds nothing.
    QTest::mouseClick(gutter, Qt::LeftButton, {}, QPoint(2, r.center().y()));
    QVERIFY(!e.edit.isFolded(1));
}

void TestFolding::foldedLinesTakeNoRoom()
{
    editor::BatchEdit edit;
    QStringList lines{QStringLiteral(":big")};
    for (int i = 0; i < 500; ++i)
        lines << QStringLiteral("echo %1").arg(i);
    lines << QStringLiteral(":end");
    edit.setPlainText(lines.join(u'\n'));
    edit.setFoldSource({starts, end});
    edit.resize(400, 300);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    const int before = edit.verticalScrollBar()->maximum();
    QVERIFY(before > 100);
    QVERIFY(edit.fold(0));
    QCoreApplication::processEvents();
    QCOMPARE(edit.verticalScrollBar()->maximum(), 0);
    // Down from the first line goes to the line after the fold.
    edit.setTextCursor(QTextCursor(edit.document()->begin()));
    QTest::keyClick(&edit, Qt::Key_Down);
    QCOMPARE(edit.textCursor().blockNumber(), 501);
    QVERIFY(edit.isFolded(0));
}

// A caret move repaints the gutter; the fold marks are not asked for again until the text
// changes (on a line of many "(" the question looks far for each).
void TestFolding::gutterAsksTheSourceAgainOnlyAfterAnEdit()
{
    int asked = 0;
    editor::BatchEdit edit;
    edit.setPlainText(Text);
    edit.setFoldSource({[&asked](const QTextBlock& b) {
                            ++asked;
                            return starts(b);
                        },
                        end});
    edit.resize(400, 300);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QWidget* gutter = edit.findChild<QWidget*>(QStringLiteral("lineNumbers"));
    QVERIFY(gutter);
    gutter->repaint();
    const int first = asked;
    QVERIFY(first > 0);
    for (int line : {3, 5, 0, 8}) {
        QTextCursor c(edit.document()->findBlockByNumber(line));
        edit.setTextCursor(c);
        gutter->repaint();
    }
    QCOMPARE(asked, first);
    // A line made a fold's first: asked again, and the fold is there.
    QTextCursor c(edit.document()->findBlockByNumber(2));
    c.insertText(QStringLiteral(":"));
    gutter->repaint();
    QVERIFY(asked > first);
    QVERIFY(edit.fold(2));
    QVERIFY(edit.isFolded(2));
}

QTEST_MAIN(TestFolding)
#include "tst_folding.moc"

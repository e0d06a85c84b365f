// SPDX-License-Identifier: GPL-3.0-or-later
// The editor lets the layouts of blocks out of view go: after word wrap is turned on and while a
// large text is paged through, few blocks keep a layout, and what is shown, where the caret
// goes and what is highlighted are as in a widget that keeps every layout.
#include "editor/batchedit.h"
#include "editor/bulkload.h"
#include "editor/linelayout.h"

#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

namespace {

// Lines of a batch file; every tenth one long enough to wrap in a narrow window.
QString wrapText(int lines)
{
    QString out;
    for (int i = 0; i < lines; ++i) {
        out += QStringLiteral("echo line %1").arg(i);
        if (i % 10 == 3)
            out += QStringLiteral(" and a long tail that wraps").repeated(6);
        out += u'\n';
    }
    return out;
}

// The block at the top of the view.
QTextBlock topBlock(const QPlainTextEdit& e) { return e.cursorForPosition(QPoint(2, 2)).block(); }

// The editor and a bare widget of the same size and font, both wrapping the same text.
struct Views {
    editor::BatchEdit edit;
    QPlainTextEdit bare;
    explicit Views(const QString& text)
    {
        edit.setLineNumbersVisible(false);
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        bare.setFont(edit.font());
        for (QPlainTextEdit* e : {static_cast<QPlainTextEdit*>(&edit), &bare}) {
            e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            e->resize(420, 300);
            e->show();
        }
        editor::setPlainText(&edit, text);
        bare.setPlainText(text);
        bare.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit.setWordWrap(true);
        edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        paint();
    }
    void paint()
    {
        for (QPlainTextEdit* e : {static_cast<QPlainTextEdit*>(&edit), &bare})
            e->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    int layouts() const { return edit.lineLayout()->blocksLaidOut(); }
};

} // namespace

class TestLayoutRelease : public QObject {
    Q_OBJECT
private slots:
    void pagingThroughKeepsFewLayouts();
    void compositionKeepsItsLayout();
    void releaseInSlicesKeepsWhatItIsTold();
    void newWidthWhileWrappingMakesNoLayoutForEachBlock();
    void shorterLongestLineMakesNoLayoutForEachBlock();
};

void TestLayoutRelease::pagingThroughKeepsFewLayouts()
{
    const int lines = 12000;
    Views v(wrapText(lines));
    if (!QTest::qWaitForWindowExposed(&v.edit))
        QSKIP("the widget is never shown here, so nothing is painted");
    QTRY_VERIFY2(v.layouts() < 400, qPrintable(QString::number(v.layouts())));
    QCOMPARE(v.edit.viewport()->width(), v.bare.viewport()->width());
    // A long line wraps as in the bare widget.
    QCOMPARE(v.edit.document()->findBlockByNumber(3).lineCount(), v.bare.document()->findBlockByNumber(3).lineCount());
    QVERIFY(v.edit.document()->findBlockByNumber(3).lineCount() > 1);

    QScrollBar* ours = v.edit.verticalScrollBar();
    QScrollBar* theirs = v.bare.verticalScrollBar();
    int most = 0;
    for (int step = 0; ours->value() < ours->maximum(); ++step) {
        const int to = std::min(ours->maximum(), ours->value() + ours->pageStep());
        ours->setValue(to);
        theirs->setValue(to);
        v.paint();
        QCOMPARE(ours->maximum(), theirs->maximum());
        QCOMPARE(topBlock(v.edit).blockNumber(), topBlock(v.bare).blockNumber());
        // What is shown is highlighted.
        QVERIFY(!topBlock(v.edit).layout()->formats().isEmpty());
        most = std::max(most, v.layouts());
        QVERIFY(step < lines);
    }
    QVERIFY2(most < 3000, qPrintable(QString::number(most)));
    QVERIFY(topBlock(v.bare).blockNumber() > lines - 40);

    // Back at the top the released blocks are laid out and highlighted again.
    ours->setValue(0);
    theirs->setValue(0);
    v.paint();
    QCOMPARE(topBlock(v.edit).blockNumber(), 0);
    QVERIFY(!v.edit.document()->findBlockByNumber(1).layout()->formats().isEmpty());
    QCOMPARE(v.edit.document()->lineCount(), v.bare.document()->lineCount());

    // The caret goes to the end and typing lands there.
    v.edit.setFocus();
    v.edit.moveCursor(QTextCursor::End);
    QTest::keyClicks(&v.edit, QStringLiteral("x"));
    v.paint();
    QVERIFY(v.edit.document()->lastBlock().text().endsWith(u'x'));
    QVERIFY(v.edit.viewport()->rect().contains(v.edit.cursorRect().center()));
}

// An input method composing at the caret keeps its text however far the view goes.
void TestLayoutRelease::compositionKeepsItsLayout()
{
    Views v(wrapText(12000));
    if (!QTest::qWaitForWindowExposed(&v.edit))
        QSKIP("the widget is never shown here, so nothing is painted");
    v.edit.setFocus();
    QTextCursor c = v.edit.textCursor();
    c.setPosition(v.edit.document()->findBlockByNumber(5).position());
    v.edit.setTextCursor(c);
    QInputMethodEvent compose(QStringLiteral("\u00e9t"), {});
    QCoreApplication::sendEvent(&v.edit, &compose);
    QScrollBar* bar = v.edit.verticalScrollBar();
    for (int value = 0; value < bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        v.paint();
    }
    QTRY_VERIFY(v.layouts() < 3000);
    QCOMPARE(v.edit.document()->findBlockByNumber(5).layout()->preeditAreaText(), QStringLiteral("\u00e9t"));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u00e9t"));
    QCoreApplication::sendEvent(&v.edit, &commit);
    QVERIFY(v.edit.document()->findBlockByNumber(5).text().startsWith(QStringLiteral("\u00e9techo line 5")));
}

void TestLayoutRelease::releaseInSlicesKeepsWhatItIsTold()
{
    QPlainTextEdit edit;
    editor::LineLayout* layout = editor::LineLayout::of(edit.document());
    editor::setPlainText(&edit, wrapText(3000));
    QTextDocument* doc = edit.document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        doc->documentLayout()->blockBoundingRect(b);
        b.setUserState(7);
    }
    QCOMPARE(layout->blocksLaidOut(), 3000 + 1);
    const int lines = doc->lineCount();
    const editor::LineLayout::Kept kept{100, 199, doc->findBlockByNumber(2500).position() + 3};
    int released = 0, from = 0, slices = 0;
    while (from >= 0) {
        from = layout->releaseLayouts(from, 700, kept, &released);
        ++slices;
    }
    QCOMPARE(slices, 5);
    QCOMPARE(released, 3001 - 101);
    QCOMPARE(layout->blocksLaidOut(), 101);
    // Only the lines go: what a view gave the blocks (their states, their formats) stays.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        QCOMPARE(b.userState(), 7);
    // Line counts, text and trees stay; a released block is laid out again when asked.
    QCOMPARE(doc->lineCount(), lines);
    QCOMPARE(doc->findBlockByNumber(13).text(), wrapText(14).section(u'\n', 13, 13));
    QVERIFY(editor::checkTrees(doc));
    QVERIFY(doc->documentLayout()->blockBoundingRect(doc->findBlockByNumber(13)).height() > 0);
}

// Turning wrap on and narrowing the window lay out only what is shown, and the lines wrap as in
// the bare widget.
void TestLayoutRelease::newWidthWhileWrappingMakesNoLayoutForEachBlock()
{
    editor::BatchEdit edit;
    QPlainTextEdit bare;
    edit.setLineNumbersVisible(false);
    bare.setFont(edit.font());
    for (QPlainTextEdit* e : {static_cast<QPlainTextEdit*>(&edit), &bare}) {
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->resize(500, 300);
        e->show();
    }
    if (!QTest::qWaitForWindowExposed(&edit))
        QSKIP("the widget is never shown here, so nothing is painted");
    const QString text = wrapText(12000);
    editor::setPlainText(&edit, text);
    bare.setPlainText(text);
    edit.setWordWrap(false);
    QCoreApplication::processEvents();
    const int before = edit.lineLayout()->blocksLaidOut();
    edit.setWordWrap(true);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bare.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Right after the change, before any event: no layout was made for the blocks out of view.
    QVERIFY2(edit.lineLayout()->blocksLaidOut() < before + 200,
             qPrintable(QString::number(edit.lineLayout()->blocksLaidOut())));
    for (const int width : {300, 420}) {
        edit.resize(width, 300);
        bare.resize(width, 300);
        QTRY_COMPARE(edit.viewport()->width(), bare.viewport()->width());
        QVERIFY(edit.lineLayout()->blocksLaidOut() < before + 400);
        for (QPlainTextEdit* e : {static_cast<QPlainTextEdit*>(&edit), &bare})
            e->viewport()->repaint();
        QCoreApplication::processEvents();
        for (const int number : {0, 3, 13}) {
            const QTextBlock a = edit.document()->findBlockByNumber(number);
            const QTextBlock b = bare.document()->findBlockByNumber(number);
            QCOMPARE(a.lineCount(), b.lineCount());
            QCOMPARE(a.layout()->lineCount(), b.layout()->lineCount());
        }
        QVERIFY(edit.document()->findBlockByNumber(3).lineCount() > 2);
        QCOMPARE(edit.verticalScrollBar()->maximum(), bare.verticalScrollBar()->maximum());
    }
    // Off again: one line a block, and the same blocks shown as in the bare widget.
    edit.setWordWrap(false);
    bare.setLineWrapMode(QPlainTextEdit::NoWrap);
    QCOMPARE(edit.document()->findBlockByNumber(3).lineCount(), 1);
    edit.verticalScrollBar()->setValue(5000);
    bare.verticalScrollBar()->setValue(5000);
    QCOMPARE(topBlock(edit).blockNumber(), topBlock(bare).blockNumber());
}

// Without wrapping, a key that shortens the longest line lays out that line alone; a longer line
// shown later still widens the scrolling range.
void TestLayoutRelease::shorterLongestLineMakesNoLayoutForEachBlock()
{
    QString text;
    for (int i = 0; i < 12000; ++i)
        text += QStringLiteral("echo %1%2\n").arg(i).arg(i == 5 ? QStringLiteral(" the longest line at the top").repeated(3)
                                                         : i == 11000 ? QStringLiteral(" a longer one far down").repeated(8)
                                                                      : QString());
    editor::BatchEdit edit;
    edit.setWordWrap(false);
    edit.resize(300, 200);
    edit.show();
    if (!QTest::qWaitForWindowExposed(&edit))
        QSKIP("the widget is never shown here, so nothing is painted");
    editor::setPlainText(&edit, text);
    edit.viewport()->repaint();
    QCoreApplication::processEvents();
    const int range = edit.horizontalScrollBar()->maximum();
    QVERIFY(range > 0);
    const int before = edit.lineLayout()->blocksLaidOut();
    edit.setFocus();
    QTextCursor c = edit.textCursor();
    c.setPosition(edit.document()->findBlockByNumber(5).position());
    c.movePosition(QTextCursor::EndOfBlock);
    edit.setTextCursor(c);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&edit, Qt::Key_Backspace);
    edit.viewport()->repaint();
    QVERIFY2(edit.lineLayout()->blocksLaidOut() < before + 50,
             qPrintable(QString::number(edit.lineLayout()->blocksLaidOut())));
    QVERIFY(edit.horizontalScrollBar()->maximum() >= range - 1);
    edit.moveCursor(QTextCursor::End);
    c.setPosition(edit.document()->findBlockByNumber(11000).position());
    edit.setTextCursor(c);
    edit.viewport()->repaint();
    QCoreApplication::processEvents();
    QTRY_VERIFY(edit.horizontalScrollBar()->maximum() > range);
}

QTEST_MAIN(TestLayoutRelease)
#include "tst_layoutrelease.moc"

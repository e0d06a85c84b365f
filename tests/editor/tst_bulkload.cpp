// SPDX-License-Identifier: GPL-3.0-or-later
// The fast loader against the widget's own setPlainText: after a load, and after every step of
// editing through the widget (keys, selection, input method, undo, redo, find and replace), both
// documents must agree in text, blocks, fragments and formats, and the fast one's trees must hold.
#include "editor/batchedit.h"
#include "editor/bulkload.h"
#include "editor/linelayout.h"
#include "tests/editor/docdiff.h"

#include <QInputMethodEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QtTest>

namespace {

QString manyLines(int count)
{
    QString out;
    for (int i = 0; i < count; ++i) {
        out += QStringLiteral("echo line %1").arg(i);
        if (i % 7 == 3)
            out += QStringLiteral(" \u00e9\u2028x");
        if (i % 11 != 5)
            out += u'\n';
        else
            out += QStringLiteral("\r\n\n");
    }
    return out;
}

// Two widgets driven in step: load fills one by the default choice of path and the other by the
// public path, and step repeats one edit on both before comparing. The QTest macros return only
// from the function they stand in, so a failure in here does not stop the calling test; a caller
// that must stop asks QTest::currentTestFailed.
struct Pair {
    QPlainTextEdit fast;
    QPlainTextEdit plain;
    Pair()
    {
        // Up and Down move the caret through laid-out lines, so both widgets need the same wrap
        // mode and size for their carets to be comparable.
        for (QPlainTextEdit* e : {&fast, &plain}) {
            e->setLineWrapMode(QPlainTextEdit::NoWrap);
            e->resize(400, 300);
            e->show();
        }
    }
    void load(const QString& text)
    {
        const editor::Path path = editor::setPlainText(&fast, text);
        const bool oneLine = !text.contains(u'\n') && !text.contains(u'\r') && !text.contains(QChar::ParagraphSeparator)
            && !text.contains(QChar(0xFDD0)) && !text.contains(QChar(0xFDD1));
        QCOMPARE(path, editor::available() && !oneLine ? editor::Path::Fast : editor::Path::Public);
        // The path is named here, so that this widget stays the reference and the fast loader is
        // not compared with itself.
        QCOMPARE(editor::setPlainText(&plain, text, editor::Path::Public), editor::Path::Public);
    }
    // The same on both, then the documents and the carets compared.
    void step(const QString& what)
    {
        for (QPlainTextEdit* e : {&fast, &plain})
            apply(e, what);
        compare(what);
    }
    void compare(const QString& after)
    {
        const QString diff = docdiff::firstDifference(fast.document(), plain.document());
        QVERIFY2(diff.isEmpty(), qPrintable(after + QStringLiteral(": ") + diff));
        // Position and anchor are both compared: a selection with its two ends swapped covers the
        // same text, but the next Shift+arrow would extend it differently.
        QCOMPARE(fast.textCursor().position(), plain.textCursor().position());
        QCOMPARE(fast.textCursor().anchor(), plain.textCursor().anchor());
        QString why;
        QVERIFY2(editor::checkTrees(fast.document(), &why), qPrintable(after + QStringLiteral(": ") + why));
    }
    static void apply(QPlainTextEdit* e, const QString& what)
    {
        // A step is "op:argument", cut at the first colon, so the argument may hold colons itself.
        // "undo:" gives the op "undo" and an empty argument. For key, shift and ctrl the argument
        // is a hexadecimal Qt::Key: "1000004" is read as 0x01000004, which is Qt::Key_Return.
        const QString arg = what.section(u':', 1);
        const QString op = what.section(u':', 0, 0);
        if (op == QLatin1String("type"))
            QTest::keyClicks(e, arg);
        else if (op == QLatin1String("key"))
            QTest::keyClick(e, Qt::Key(arg.toInt(nullptr, 16)));
        else if (op == QLatin1String("shift"))
            QTest::keyClick(e, Qt::Key(arg.toInt(nullptr, 16)), Qt::ShiftModifier);
        else if (op == QLatin1String("ctrl"))
            QTest::keyClick(e, Qt::Key(arg.toInt(nullptr, 16)), Qt::ControlModifier);
        else if (op == QLatin1String("undo"))
            e->undo();
        else if (op == QLatin1String("redo"))
            e->redo();
        else if (op == QLatin1String("all"))
            e->selectAll();
        else if (op == QLatin1String("paste"))
            e->insertPlainText(QString(arg).replace(u'|', u'\n'));
        else if (op == QLatin1String("ime")) {
            // The text comes first as a composition, which the widget shows without putting it
            // into the document. The second event has an empty composition and a commit string, so
            // it ends the first and inserts the text.
            QInputMethodEvent pre(arg, {});
            QCoreApplication::sendEvent(e, &pre);
            QInputMethodEvent commit;
            commit.setCommitString(arg);
            QCoreApplication::sendEvent(e, &commit);
        } else if (op == QLatin1String("goto")) {
            QTextCursor c = e->textCursor();
            // characterCount includes the separator that closes the last block, so one less is the
            // last position a cursor can take. For "a\nb" the count is 4 and the limit 3, after
            // the b.
            c.setPosition(std::min(arg.toInt(), e->document()->characterCount() - 1));
            e->setTextCursor(c);
        } else if (op == QLatin1String("replace")) {
            // Replace all, as a find and replace does: find from the start, one edit block.
            const QString from = arg.section(u'=', 0, 0), to = arg.section(u'=', 1);
            QTextCursor c(e->document());
            c.beginEditBlock();
            // find ignores case when given no flags. Each search goes on from f, which insertText
            // leaves behind the new text; with "e=EE" a search from the start would match the
            // inserted letters again and never end. An empty replacement deletes the match.
            for (QTextCursor f = e->document()->find(from, 0); !f.isNull(); f = e->document()->find(from, f))
                f.insertText(to);
            c.endEditBlock();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + what));
        }
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot with _data at the end of its name fills the
// table for the test of the same name, which then runs once for each row.
class TestBulkLoad : public QObject {
    Q_OBJECT
private slots:
    void availableOnTheQtItWasWrittenFor();
    void sameDocumentAsThePublicPath_data();
    void sameDocumentAsThePublicPath();
    void sameBehaviourWhenEdited_data();
    void sameBehaviourWhenEdited();
    void reloadOverAnEditedDocument();
    void highlighterSeesTheWholeText();
    void signalsOfALoad_data();
    void signalsOfALoad();
    void documentWithABlockLimitTakesThePublicPath();
    void widthChangeLaysOutAgainOnlyWhenWrapping();
};

void TestBulkLoad::availableOnTheQtItWasWrittenFor()
{
    // The other tests need no such skip: Pair::load expects the public path wherever the fast one
    // is not available.
    if (!editor::builtIn())
        QSKIP("this build has no fast path");
    // qVersion tells the Qt loaded at run time, which may differ from the one the test was
    // compiled with.
    if (qstrcmp(qVersion(), "6.4.2") != 0)
        QSKIP("the fast path is written for another Qt");
    QVERIFY(editor::available());
}

void TestBulkLoad::sameDocumentAsThePublicPath_data()
{
    QTest::addColumn<QString>("text");
    // The rows without a break, here the empty text and the single character and further down the
    // long line, take the public path in both widgets. They check the choice of path made in
    // Pair::load.
    QTest::newRow("empty") << QString();
    QTest::newRow("one character") << QStringLiteral("a");
    QTest::newRow("one break") << QStringLiteral("\n");
    QTest::newRow("two breaks") << QStringLiteral("\n\n");
    QTest::newRow("two lines") << QStringLiteral("echo a\ngoto end");
    QTest::newRow("ends in a break") << QStringLiteral("echo a\n");
    QTest::newRow("starts with a break") << QStringLiteral("\necho a");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb\r\n");
    QTest::newRow("lone CR") << QStringLiteral("a\rb\r");
    // A lone CR followed by a CR LF pair: two breaks, not three, so the blocks are "a", an empty
    // one and "b".
    QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb");
    QTest::newRow("CR at the end") << QStringLiteral("a\r");
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b\u2029");
    QTest::newRow("line separator stays in its line") << QStringLiteral("a\u2028b\nc");
    QTest::newRow("frame marks break lines") << QStringLiteral("a\ufdd0b\ufdd1c");
    QTest::newRow("stand-ins and NUL") << QStringLiteral("a\ue000\ue00a\ue00d\ue028\ue029b") + QChar(0) + QStringLiteral("c");
    QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600\nx");
    QTest::newRow("long line") << QString(100000, u'x');
    // 3000 breaks make 3001 blocks, since the last break is followed by an empty block.
    QTest::newRow("only empty lines") << QString(3000, u'\n');
    QTest::newRow("many lines") << manyLines(5000);
}

void TestBulkLoad::sameDocumentAsThePublicPath()
{
    QFETCH(QString, text);
    Pair pair;
    pair.load(text);
    pair.compare(QStringLiteral("load"));
    // toRawText keeps U+2029 and U+2028 as they are, where toPlainText would turn both into line
    // feeds and hide a wrong separator. CR LF has to be replaced before the lone CR, or one pair
    // would count as two breaks: "a\r\r\nb" becomes "a\r\nb", then "a\n\nb", then two separators.
    QCOMPARE(pair.fast.document()->toRawText(), QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                                    .replace(u'\r', u'\n')
                                                    .replace(u'\n', QChar::ParagraphSeparator)
                                                    .replace(QChar(0xFDD0), QChar::ParagraphSeparator)
                                                    .replace(QChar(0xFDD1), QChar::ParagraphSeparator));
}

void TestBulkLoad::sameBehaviourWhenEdited_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("steps");
    const QString batch = QStringLiteral("@echo off\nrem one\nset A=1\n:end\necho done");
    // Keys by their hexadecimal codes: 1000004 Return, 1000003 Backspace, 1000007 Delete,
    // 1000010/1000011 Home/End, 1000012..1000015 Left, Up, Right, Down.
    QTest::newRow("type, return, backspace")
        << batch << QStringList{"key:1000015", "type:xy", "key:1000004", "type:z", "key:1000003", "key:1000003", "key:1000003"};
    // The first Delete, at the end of "@echo off", joins it with "rem one"; the second takes the
    // r, which leaves "@echo offem one".
    QTest::newRow("delete joins lines")
        << batch << QStringList{"key:1000011", "key:1000007", "key:1000007", "key:1000015", "key:1000007"};
    QTest::newRow("selection across lines, replaced by typing")
        << batch << QStringList{"key:1000014", "shift:1000015", "shift:1000015", "shift:1000014", "type:Q"};
    // Typing the e after the redo steps drops whatever could still be redone, so the last undo
    // works on a history that has been cut.
    QTest::newRow("undo and redo of a typed run")
        << batch << QStringList{"ctrl:1000011", "type:abc", "key:1000004", "type:d", "undo:", "undo:", "undo:", "redo:", "redo:", "type:e", "undo:"};
    QTest::newRow("input method commit")
        << batch << QStringList{"key:1000015", "key:1000015", "ime:\u00e9\u00e8", "undo:", "redo:"};
    // Deleting everything leaves one empty block, and the undo steps have to bring the five blocks
    // back.
    QTest::newRow("select all and delete, then undo")
        << batch << QStringList{"all:", "key:1000007", "type:x", "undo:", "undo:", "redo:"};
    // Position 12 lies after "re" in "rem one", as that line starts at 10. The bars become line
    // breaks, so the paste gives "reone", "two", an empty line and "threem one".
    QTest::newRow("paste lines in the middle")
        << batch << QStringList{"goto:12", "paste:one|two||three", "undo:", "redo:", "key:1000003"};
    // "@echo off" becomes "@EEcho off", and the second replacement, with nothing after its equals
    // sign, makes that "@cho off".
    QTest::newRow("replace all, undo, redo")
        << batch << QStringList{"replace:e=EE", "undo:", "redo:", "replace:EE=", "undo:"};
    // The text has three blocks, the last one empty. Ctrl+End puts the caret there, so the typing
    // starts in a block without text.
    QTest::newRow("edits at the end of a text ending in a break")
        << QStringLiteral("a\nb\n") << QStringList{"ctrl:1000011", "type:c", "key:1000004", "key:1000003", "key:1000003", "undo:", "undo:"};
    // 40 breaks make 41 empty blocks. The first Backspace takes the x, the second joins with the
    // block above and Delete joins with the one below, which leaves 39 before the undo steps.
    QTest::newRow("empty lines")
        << QString(40, u'\n') << QStringList{"goto:20", "type:x", "key:1000003", "key:1000003", "key:1000007", "undo:", "undo:", "undo:"};
    QTest::newRow("many lines, edits far down")
        << manyLines(3000) << QStringList{"ctrl:1000011", "type:end", "goto:40000", "key:1000004", "key:1000004",
                                          "shift:1000013", "shift:1000013", "key:1000007", "undo:", "replace:line 2=L2", "undo:", "redo:"};
}

void TestBulkLoad::sameBehaviourWhenEdited()
{
    QFETCH(QString, text);
    QFETCH(QStringList, steps);
    Pair pair;
    pair.load(text);
    for (const QString& step : steps) {
        pair.step(step);
        // A failed comparison returns only from Pair's own function. Without this check the later
        // steps would run on documents that already differ and bury the first failure.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestBulkLoad::reloadOverAnEditedDocument()
{
    Pair pair;
    pair.load(manyLines(200));
    pair.step(QStringLiteral("type:abc"));
    pair.step(QStringLiteral("goto:500"));
    pair.step(QStringLiteral("key:1000004"));
    pair.load(manyLines(300));
    pair.compare(QStringLiteral("reload"));
    // A load starts afresh: the edits made before it leave no modified flag, no undo step and no
    // caret position behind.
    QVERIFY(!pair.fast.document()->isModified());
    QVERIFY(!pair.fast.document()->isUndoAvailable());
    QCOMPARE(pair.fast.textCursor().position(), 0);
    pair.step(QStringLiteral("type:z"));
    pair.step(QStringLiteral("undo:"));
    // The empty text goes by the public path, here over a document that was loaded and edited
    // before.
    pair.load(QString());
    pair.compare(QStringLiteral("emptied"));
}

void TestBulkLoad::highlighterSeesTheWholeText()
{
    Pair pair;
    // The markers are attached before the load, so they must learn of the text from the document's
    // signals. Declared after pair, they are destroyed before the documents they were given.
    docdiff::Marker a(pair.fast.document()), b(pair.plain.document());
    pair.load(manyLines(500));
    pair.compare(QStringLiteral("load"));
    // A block no highlighter has reached has the state -1. The last block holding its own number,
    // counted from 0, shows that the marking ran to the end.
    QCOMPARE(pair.fast.document()->lastBlock().userState(), pair.fast.document()->blockCount() - 1);
    pair.step(QStringLiteral("type:word "));
    pair.step(QStringLiteral("key:1000004"));
    pair.step(QStringLiteral("undo:"));
}

// The highlighter and the label tracker hear of a load through the document's changes: both
// paths tell them the same, whatever the text before.
void TestBulkLoad::signalsOfALoad_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");
    QTest::newRow("lines over a word") << QStringLiteral("old") << QStringLiteral("a\nb\nc");
    QTest::newRow("lines over nothing") << QString() << QStringLiteral("a\nb\nc\n");
    QTest::newRow("lines over lines") << QStringLiteral("x\ny\nz\nw") << manyLines(300);
    QTest::newRow("one line") << QStringLiteral("x\ny") << QStringLiteral("abc");
    QTest::newRow("nothing") << QStringLiteral("x\ny") << QString();
}

void TestBulkLoad::signalsOfALoad()
{
    QFETCH(QString, before);
    QFETCH(QString, text);
    QList<QList<QVariant>> heard[2];
    QList<QList<QVariant>> modified[2];
    int texts[2] = {0, 0};
    QList<int> counts[2];
    for (int i = 0; i < 2; ++i) {
        QPlainTextEdit edit;
        edit.setPlainText(before);
        // The spies are made after the first text is set, so they record the load alone. They die
        // with the widget at the end of each round, which is why their contents are copied out.
        QSignalSpy changed(&edit, &QPlainTextEdit::textChanged);
        QSignalSpy blocks(&edit, &QPlainTextEdit::blockCountChanged);
        QSignalSpy contents(edit.document(), &QTextDocument::contentsChange);
        QSignalSpy modification(edit.document(), &QTextDocument::modificationChanged);
        editor::setPlainText(&edit, text, i == 0 ? editor::Path::Fast : editor::Path::Public);
        heard[i] = contents;
        modified[i] = modification;
        texts[i] = int(changed.count());
        for (const QList<QVariant>& b : blocks)
            counts[i].append(b.at(0).toInt());
        QVERIFY(!edit.document()->isModified());
    }
    QCOMPARE(heard[0], heard[1]);
    // The window takes the document's passing modification during a load for a new text.
    QCOMPARE(modified[0], modified[1]);
    // The last reported block count is compared, not how often it was reported; -1 stands for no
    // report at all. In the same way textChanged need only come at least once on either path.
    QCOMPARE(counts[0].isEmpty() ? -1 : counts[0].last(), counts[1].isEmpty() ? -1 : counts[1].last());
    QVERIFY(texts[0] >= 1 && texts[1] >= 1);
}

void TestBulkLoad::documentWithABlockLimitTakesThePublicPath()
{
    QPlainTextEdit edit;
    edit.setMaximumBlockCount(2);
    QCOMPARE(editor::setPlainText(&edit, QStringLiteral("a\nb\nc")), editor::Path::Public);
    // With a limit of two blocks the document drops lines from its start, so "a" is gone.
    QCOMPARE(edit.document()->toPlainText(), QStringLiteral("b\nc"));
}

void TestBulkLoad::widthChangeLaysOutAgainOnlyWhenWrapping()
{
    editor::BatchEdit edit;
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.resize(300, 200);
    edit.show();
    if (!QTest::qWaitForWindowExposed(&edit))
        QSKIP("the widget is never shown here, so nothing is painted");
    // The first line is 300 characters long, so that it must wrap later at a width of 250. Behind
    // it come more than 2000 blocks, far more than the window can show, so a count below 200 means
    // that the rest was left alone.
    editor::setPlainText(&edit, QStringLiteral("echo ").repeated(60) + u'\n' + manyLines(2000));
    QCoreApplication::processEvents();
    const int shown = edit.lineLayout()->blocksLaidOut();
    QVERIFY2(shown > 0 && shown < 200, qPrintable(QString::number(shown)));
    edit.resize(500, 250);
    // The viewport was at most 300 wide before, so a greater width proves that the resize has
    // arrived.
    QTRY_VERIFY(edit.viewport()->width() > 300);
    QCoreApplication::processEvents();
    QVERIFY(edit.lineLayout()->blocksLaidOut() < 200);
    // Scrolling and editing still work far down.
    edit.moveCursor(QTextCursor::End);
    QTest::keyClicks(&edit, QStringLiteral("x"));
    // The text ends in a break, so the caret at the end stands in an empty last block and the x
    // becomes its text.
    QVERIFY(edit.document()->lastBlock().text().endsWith(u'x'));
    QVERIFY(edit.lineLayout()->blocksLaidOut() < 400);

    // Wrapping, a width change must lay out again.
    edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit.moveCursor(QTextCursor::Start);
    const QString first = edit.document()->firstBlock().text();
    edit.resize(250, 250);
    QTRY_VERIFY(edit.document()->firstBlock().lineCount() > 1);
    // Wrapping changes the lines of the layout, not the text of the block.
    QCOMPARE(edit.document()->firstBlock().text(), first);
}

QTEST_MAIN(TestBulkLoad)
#include "tst_bulkload.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The insertion of many lines at once against QTextCursor::insertText: after the insertion, and
// after every step of editing, undo and redo that follows, both documents must agree in text,
// blocks, fragments, formats, modified state and the changes they reported, and the fast one's
// trees must hold.
#include "editor/bulkload.h"
#include "tests/editor/bulkreplay.h"
#include "tests/editor/docdiff.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBlock>
#include <QtTest>

namespace {

// Lines of a pasted text: `count` breaks of the given kind, some empty lines, and a tail after
// the last break unless empty.
QString lines(int count, const QString& lineBreak, const QString& tail)
{
    QString out;
    for (int i = 0; i < count; ++i) {
        if (i % 9 != 4)
            out += QStringLiteral("echo pasted %1").arg(i);
        out += i % 13 == 7 ? QStringLiteral("\n") : lineBreak;
    }
    // With an empty tail the text ends in a break, so the cursor lands at the start of a line
    // after the insertion.
    return out + tail;
}

using Change = QList<int>;

// Two editors driven through the same steps: fast goes through the bulk functions, and plain
// through Qt's own calls and serves as the expected result. The rows therefore need no expected
// text. The signal handlers hold this object's address, so a Pair must stay where it was made.
struct Pair {
    QPlainTextEdit fast;
    QPlainTextEdit plain;
    QList<Change> fastChanges, plainChanges;
    // The way the latest cut step took. Each cut overwrites it, and it stays Public when no cut
    // has run.
    editor::Path cutPath = editor::Path::Public;

    // The text is set before the signals are connected, so the lists begin empty and do not hold
    // this first load.
    explicit Pair(const QString& text)
    {
        for (QPlainTextEdit* e : {&fast, &plain}) {
            // Without wrapping, one block is one visual line, so Up, Down, Home and End move by
            // blocks and do not depend on the width.
            e->setLineWrapMode(QPlainTextEdit::NoWrap);
            e->resize(400, 300);
            e->show();
            e->setPlainText(text);
        }
        // Each report is kept as position, characters removed, characters added. The connection
        // belongs to the document the editor has now; replacing that document would end the
        // reports.
        QObject::connect(fast.document(), &QTextDocument::contentsChange,
                         [this](int from, int removed, int added) { fastChanges.append({from, removed, added}); });
        QObject::connect(plain.document(), &QTextDocument::contentsChange,
                         [this](int from, int removed, int added) { plainChanges.append({from, removed, added}); });
    }
    void select(int anchor, int position)
    {
        for (QPlainTextEdit* e : {&fast, &plain}) {
            QTextCursor c = e->textCursor();
            // characterCount includes the separator after the last block, so the last cursor
            // position is one less. A row may therefore give 100 for the end of a 40-character
            // text.
            const int last = e->document()->characterCount() - 1;
            c.setPosition(std::min(anchor, last));
            c.setPosition(std::min(position, last), QTextCursor::KeepAnchor);
            e->setTextCursor(c);
        }
    }
    // Inserts the same text at both cursors and returns the path the fast one took. textCursor
    // gives a copy, so the moved cursor is set back; otherwise compare and the next step would
    // work from the old position.
    editor::Path insert(const QString& text)
    {
        QTextCursor f = fast.textCursor();
        const editor::Path path = editor::insertText(f, text);
        fast.setTextCursor(f);
        QTextCursor p = plain.textCursor();
        p.insertText(text);
        plain.setTextCursor(p);
        return path;
    }
    // Runs one step, written as a name, a colon and an argument, on both editors and then compares
    // them. A failed check leaves this method or compare but not the caller, so a caller with more
    // steps has to ask currentTestFailed after each one.
    void step(const QString& what)
    {
        // All that follows the first colon belongs to the argument, so typed text may contain
        // colons itself.
        const QString arg = what.section(u':', 1);
        const QString op = what.section(u':', 0, 0);
        if (op == QLatin1String("load")) {
            // The text again, the fast one through the loader, as a file is opened.
            const QString text = plain.toPlainText();
            editor::setPlainText(&fast, text);
            plain.setPlainText(text);
            // The two loads need not report the same changes, so the record starts afresh after
            // them. Later steps are compared in full again.
            fastChanges.clear();
            plainChanges.clear();
        } else if (op == QLatin1String("cut")) {
            // The selection taken out, the fast one through the bulk removal.
            QTextCursor f = fast.textCursor();
            cutPath = editor::removeText(f);
            fast.setTextCursor(f);
            QTextCursor p = plain.textCursor();
            p.removeSelectedText();
            plain.setTextCursor(p);
        } else if (op == QLatin1String("insert")) {
            // The argument is the number of lines, a comma and the tail: 300,tail ends inside a
            // line, and 300 with a bare comma ends in a break.
            const int count = arg.section(u',', 0, 0).toInt();
            const QString tail = arg.section(u',', 1);
            insert(lines(count, QStringLiteral("\r\n"), tail));
        } else {
            for (QPlainTextEdit* e : {&fast, &plain}) {
                if (op == QLatin1String("type"))
                    QTest::keyClicks(e, arg);
                else if (op == QLatin1String("key"))
                    QTest::keyClick(e, Qt::Key(arg.toInt(nullptr, 16)));
                else if (op == QLatin1String("undo"))
                    e->undo();
                else if (op == QLatin1String("redo"))
                    e->redo();
                else if (op == QLatin1String("all"))
                    e->selectAll();
                else if (op == QLatin1String("select")) {
                    // Unlike goto and the select method, this step does not limit its positions,
                    // so both must exist in the text at that moment.
                    QTextCursor c = e->textCursor();
                    c.setPosition(arg.section(u',', 0, 0).toInt());
                    c.setPosition(arg.section(u',', 1).toInt(), QTextCursor::KeepAnchor);
                    e->setTextCursor(c);
                } else if (op == QLatin1String("goto")) {
                    QTextCursor c = e->textCursor();
                    c.setPosition(std::min(arg.toInt(), e->document()->characterCount() - 1));
                    e->setTextCursor(c);
                } else if (op == QLatin1String("save"))
                    e->document()->setModified(false);
                else
                    QFAIL(qPrintable(QStringLiteral("unknown step ") + what));
            }
        }
        compare(what);
    }
    // Returns nothing because the check macros leave the function with a bare return. It compares
    // the whole list of changes since the last clearing, so a wrong report in one step also fails
    // the steps after it.
    void compare(const QString& after)
    {
        const QString diff = docdiff::firstDifference(fast.document(), plain.document(), false);
        QVERIFY2(diff.isEmpty(), qPrintable(after + QStringLiteral(": ") + diff));
        QCOMPARE(fast.textCursor().position(), plain.textCursor().position());
        QCOMPARE(fast.textCursor().anchor(), plain.textCursor().anchor());
        QCOMPARE(fastChanges, plainChanges);
        // The trees are checked apart from the comparison, since a document can read back
        // correctly while its inner links or sums are already wrong.
        QString why;
        QVERIFY2(editor::checkTrees(fast.document(), &why), qPrintable(after + QStringLiteral(": ") + why));
    }
};

// 40 characters in five lines, which start at 0, 10, 18, 26 and 31. The positions in the rows
// below rely on these numbers, so a change to this text moves what they stand for.
const QString Batch = QStringLiteral("@echo off\nrem one\nset A=1\n:end\necho done");

} // namespace

// Compares bulk insertion and removal with Qt's own, mostly through Pair. Where
// editor::available() is false the expected path becomes Public, and the document checks still
// run.
class TestBulkInsert : public QObject {
    Q_OBJECT
private slots:
    void sameDocumentAsInsertText_data();
    void sameDocumentAsInsertText();
    void sameBehaviourAfterwards_data();
    void sameBehaviourAfterwards();
    void fewLinesTakeThePublicPath();
    void fuzzFindings_data();
    void fuzzFindings();
    void highlighterSeesThePastedLines();
    void eachLineOfALargeInsertionReadsBack();
    void removalAsRemoveSelectedText_data();
    void removalAsRemoveSelectedText();
};

void TestBulkInsert::sameDocumentAsInsertText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("inserted");
    const QString crlf = QStringLiteral("\r\n");
    QTest::newRow("into an empty document") << QString() << 0 << 0 << lines(200, crlf, QString());
    QTest::newRow("at the start") << Batch << 0 << 0 << lines(200, crlf, QString());
    // 100 is limited to 40, the end of the text.
    QTest::newRow("at the end, with a tail") << Batch << 100 << 100 << lines(200, crlf, QStringLiteral("tail"));
    QTest::newRow("inside a line") << Batch << 13 << 13 << lines(200, crlf, QStringLiteral("rest"));
    QTest::newRow("at a line's start") << Batch << 18 << 18 << lines(200, crlf, QString());
    QTest::newRow("at a line's end") << Batch << 17 << 17 << lines(200, crlf, QString());
    QTest::newRow("over a selection in a line") << Batch << 12 << 15 << lines(200, crlf, QStringLiteral("x"));
    // The anchor at 30 is the end of the fourth line and the position at 5 lies in the first, so
    // the selection's start has to be taken from the position and not from the anchor.
    QTest::newRow("over a selection across lines, made backwards") << Batch << 30 << 5 << lines(200, crlf, QString());
    QTest::newRow("over the whole text") << Batch << 0 << 100 << lines(200, crlf, QString());
    QTest::newRow("LF breaks") << Batch << 10 << 10 << lines(300, QStringLiteral("\n"), QString());
    QTest::newRow("lone CR breaks") << Batch << 10 << 10 << lines(300, QStringLiteral("\r"), QStringLiteral("y"));
    QTest::newRow("paragraph separators") << Batch << 10 << 10 << lines(300, QStringLiteral("\u2029"), QString());
    // Two breaks per line: the first CR stands alone and the CR LF counts as one, so an empty line
    // follows each text.
    QTest::newRow("CR CR LF") << Batch << 10 << 10 << lines(300, QStringLiteral("\r\r\n"), QString());
    QTest::newRow("starts with a break") << Batch << 10 << 10 << QStringLiteral("\n") + lines(300, crlf, QString());
    QTest::newRow("only breaks") << Batch << 10 << 10 << QString(500, u'\n');
    // U+2028 is a break within a block, not between blocks, so it must not raise the number of
    // blocks.
    QTest::newRow("line separators and stand-ins stay in their lines")
        << Batch << 10 << 10 << lines(100, QStringLiteral("\u2028\ue00a\n"), QString());
    // Each of these characters takes two UTF-16 units, and positions and lengths count units.
    QTest::newRow("surrogate pairs") << Batch << 10 << 10 << lines(100, QStringLiteral("\U0001F600\n"), QString());
}

void TestBulkInsert::sameDocumentAsInsertText()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, inserted);
    Pair pair(text);
    pair.select(anchor, position);
    pair.fastChanges.clear();
    pair.plainChanges.clear();
    const editor::Path path = pair.insert(inserted);
    // Each row must have enough lines for the fast path; with too few, Qt's insertion would be
    // compared with itself.
    QCOMPARE(path, editor::available() ? editor::Path::Fast : editor::Path::Public);
    pair.compare(QStringLiteral("insert"));
    QVERIFY(pair.fast.document()->isModified());
    // The letter typed after the second undo drops the insertion from the redo history. The last
    // undo and redo therefore take away and bring back the z, not the pasted lines.
    for (const QString& step : QStringList{"undo:", "redo:", "undo:", "type:z", "undo:", "redo:"}) {
        pair.step(step);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestBulkInsert::sameBehaviourAfterwards_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("steps");
    // Keys by their hexadecimal codes: 1000004 Return, 1000003 Backspace, 1000007 Delete,
    // 1000010/1000011 Home/End, 1000012..1000015 Left, Up, Right, Down.
    QTest::newRow("undo gives back the saved state")
        << Batch << QStringList{"goto:10", "save:", "insert:300,", "undo:", "redo:", "undo:"};
    QTest::newRow("typing after the insertion, then undo of both")
        << Batch << QStringList{"goto:10", "insert:300,tail", "type:abc", "key:1000004", "undo:", "undo:", "undo:", "redo:", "redo:"};
    // Position 10 is the start of the second line. The insertion ends in a break, so the cursor
    // stands before that line's old text again and abc is typed in front of it.
    QTest::newRow("typing after an insertion that ends in a break")
        << Batch << QStringList{"goto:10", "insert:300,", "type:abc", "undo:", "undo:", "redo:", "redo:", "key:1000012", "type:d"};
    // Both 2000 and 500 lie within the pasted lines. The first Backspace takes the typed x, the
    // second a pasted character before it, and Delete one after it, so fragments made by the bulk
    // path get split and shortened.
    QTest::newRow("edits inside the inserted lines, then undo to the start")
        << Batch << QStringList{"goto:18", "insert:400,", "goto:2000", "type:x", "key:1000003", "key:1000003", "key:1000007",
                                "goto:500", "key:1000004", "undo:", "undo:", "undo:", "undo:", "undo:", "undo:", "redo:", "redo:"};
    QTest::newRow("a second insertion into the first")
        << Batch << QStringList{"goto:5", "insert:300,", "goto:1000", "insert:500,mid", "undo:", "undo:", "redo:", "redo:", "undo:"};
    // Typing q drops the undone insertion, so the redo has nothing to do. The first undo after it
    // removes q, and the second finds an empty history.
    QTest::newRow("new text after an undo drops the redo")
        << Batch << QStringList{"goto:5", "insert:300,", "undo:", "type:q", "redo:", "undo:", "undo:"};
    QTest::newRow("the inserted lines selected and deleted")
        << Batch << QStringList{"goto:5", "insert:300,", "all:", "key:1000007", "undo:", "undo:", "redo:"};
    // Each letter typed at the start takes a node of the loaded file's fragment array until it
    // is full; the deletion frees nodes while it is full, so the free list ends at the array's
    // end, and the insertion grows the array and walks on into the new room.
    QStringList full{"load:"};
    // Going back to 0 puts each letter in front of the one before, so it becomes a fragment of its
    // own; letters typed in a row would be merged into one. The count of 16 is tied to the room
    // the loader leaves in its array.
    for (int i = 0; i < 16; ++i)
        full << "goto:0" << "type:a";
    // The 16 letters and the loaded two characters make 18, and 5 are deleted, so goto:100 is
    // limited to 13, the end of the text.
    QTest::newRow("a node freed while the array was full")
        << QStringLiteral("x\n") << full + QStringList{"select:0,5", "key:1000007", "goto:100", "insert:100,"};
    // The 2000 lines are 29461 characters long, so goto:30000 is limited to the end and the new
    // lines follow the last break. The Up key then moves into the pasted lines before typing.
    QTest::newRow("many lines into many lines")
        << lines(2000, QStringLiteral("\n"), QString()) << QStringList{"goto:30000", "insert:3000,", "key:1000013", "type:up", "undo:", "undo:", "redo:", "redo:"};
}

// Many lines taken out at once against QTextCursor::removeSelectedText, with undo and redo:
// the text comes back exactly.
void TestBulkInsert::removalAsRemoveSelectedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("bulk");   // the last cut takes the lines out in one pass
    // 500 breaks and a last line without one. Each break is a single LF, so size() is also the
    // last cursor position, which the rows that select up to the end use.
    const QString many = lines(500, QStringLiteral("\n"), QStringLiteral("last"));
    QTest::newRow("the whole text") << many << QStringList{"all:", "cut:", "undo:", "redo:", "undo:", "type:x", "undo:"} << true;
    QTest::newRow("inside lines at both ends") << many << QStringList{"select:7,5000", "cut:", "undo:", "redo:", "type:ab", "undo:", "undo:"} << true;
    QTest::newRow("made backwards") << many << QStringList{"select:5000,7", "cut:", "undo:", "redo:", "undo:"} << true;
    QTest::newRow("from a line's start to a line's start")
        << many << QStringList{"select:0,0", "goto:0", "select:0,4000", "cut:", "undo:", "redo:", "undo:"} << true;
    QTest::newRow("to the end") << many << QStringList{QStringLiteral("select:30,%1").arg(many.size()), "cut:", "undo:", "redo:", "undo:"} << true;
    QTest::newRow("few lines") << many << QStringList{"select:7,100", "cut:", "undo:", "redo:"} << false;
    QTest::newRow("after edits in the lines")
        << many << QStringList{"goto:300", "type:zz", "key:1000004", "goto:900", "type:y", "all:", "cut:", "undo:", "undo:", "redo:", "redo:"} << true;
    QTest::newRow("pasted lines cut again")
        << Batch << QStringList{"goto:5", "insert:300,", "select:3,3000", "cut:", "undo:", "undo:", "redo:", "redo:"} << true;
    QTest::newRow("after a load")
        << many << QStringList{"load:", QStringLiteral("select:20,%1").arg(many.size() - 10), "cut:", "type:q", "undo:", "undo:", "redo:"} << true;
}

void TestBulkInsert::removalAsRemoveSelectedText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, steps);
    QFETCH(bool, bulk);
    Pair pair(text);
    const QString before = pair.plain.toPlainText();
    for (const QString& step : steps) {
        pair.step(step);
        if (QTest::currentTestFailed())
            return;
    }
    // The condition covers both parts: Fast is expected when the row asks for it and the fast path
    // is available, and Public otherwise.
    QCOMPARE(pair.cutPath, bulk && editor::available() ? editor::Path::Fast : editor::Path::Public);
    // Undoes whatever the steps left, with a comparison after each undo. A load step clears the
    // history but sets the same text, so the text from before the steps is still the one to come
    // back to.
    while (pair.fast.document()->isUndoAvailable())
        pair.step(QStringLiteral("undo:"));
    QCOMPARE(pair.fast.toPlainText(), before);
}

void TestBulkInsert::sameBehaviourAfterwards()
{
    QFETCH(QString, text);
    QFETCH(QStringList, steps);
    Pair pair(text);
    for (const QString& step : steps) {
        pair.step(step);
        if (QTest::currentTestFailed())
            return;
    }
}

// Few lines, or a text of few lines into a document of many, go in as Qt puts them in.
void TestBulkInsert::fewLinesTakeThePublicPath()
{
    Pair pair(lines(5000, QStringLiteral("\n"), QString()));
    pair.select(100, 100);
    // The limit grows with the document: 200 lines are enough for the five lines of Batch in the
    // tests above, but not for about 5000 here, where 400 are.
    QCOMPARE(pair.insert(lines(10, QStringLiteral("\n"), QString())), editor::Path::Public);
    QCOMPARE(pair.insert(lines(200, QStringLiteral("\n"), QString())), editor::Path::Public);
    pair.compare(QStringLiteral("insert"));
    QCOMPARE(pair.insert(lines(400, QStringLiteral("\n"), QString())),
             editor::available() ? editor::Path::Fast : editor::Path::Public);
    pair.compare(QStringLiteral("insert"));
    QPlainTextEdit limited;
    // With a maximum number of blocks Qt removes lines from the top as new ones come in and keeps
    // no undo history. Such a document must take the public path even for 300 lines, and end with
    // exactly 100 blocks.
    limited.setMaximumBlockCount(100);
    QTextCursor c = limited.textCursor();
    QCOMPARE(editor::insertText(c, lines(300, QStringLiteral("\n"), QString())), editor::Path::Public);
    QCOMPARE(limited.document()->blockCount(), 100);
}

void TestBulkInsert::highlighterSeesThePastedLines()
{
    Pair pair(Batch);
    // Declared after the pair, so both are destroyed before the documents they are attached to.
    docdiff::Marker a(pair.fast.document()), b(pair.plain.document());
    a.rehighlight();
    b.rehighlight();
    pair.select(10, 10);
    pair.insert(lines(500, QStringLiteral("\n"), QStringLiteral("x")));
    pair.compare(QStringLiteral("insert"));
    // The last block's state must equal its number, counted from 0. It is checked again after undo
    // and redo, when the pasted lines come back as new blocks.
    QCOMPARE(pair.fast.document()->lastBlock().userState(), pair.fast.document()->blockCount() - 1);
    pair.step(QStringLiteral("undo:"));
    pair.step(QStringLiteral("redo:"));
    QCOMPARE(pair.fast.document()->lastBlock().userState(), pair.fast.document()->blockCount() - 1);
}

// A large insertion through the block interface, line by line, against the text it came from.
void TestBulkInsert::eachLineOfALargeInsertionReadsBack()
{
    QPlainTextEdit edit;
    edit.setPlainText(QStringLiteral("first\nlast"));
    QTextCursor c = edit.textCursor();
    // Position 6 is just after the first break, so the lines go in before the word last.
    c.setPosition(6);
    const QString text = lines(20000, QStringLiteral("\r\n"), QString());
    editor::insertText(c, text);
    // CR LF is tried before LF, so no CR stays at the end of a line. The text ends in a break,
    // which makes the last piece empty; the old word joins it below. 20000 breaks give 20001
    // pieces, and 20002 blocks with the first line.
    QStringList expected = QStringList{QStringLiteral("first")} + text.split(QRegularExpression(QStringLiteral("\r\n|\n")));
    expected.last() += QStringLiteral("last");
    QCOMPARE(edit.document()->blockCount(), expected.size());
    int number = 0;
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next(), ++number) {
        QCOMPARE(b.blockNumber(), number);
        QCOMPARE(b.text(), expected.at(number));
    }
    // The loop walked from block to block; this finds one by its number, which depends on the
    // counts kept in the tree.
    QCOMPARE(edit.document()->findBlockByNumber(12345).text(), expected.at(12345));
    // The cursor must stand after the inserted text: the end of the document less the 4 letters of
    // the old last line.
    QCOMPARE(c.position(), edit.document()->characterCount() - 1 - 4);
    // A single undo must take out all 20000 lines.
    edit.undo();
    QCOMPARE(edit.document()->toPlainText(), QStringLiteral("first\nlast"));
    QVERIFY(editor::checkTrees(edit.document()));
}

// Inputs that the fuzz target found, replayed as it replays them.
void TestBulkInsert::fuzzFindings_data()
{
    QTest::addColumn<QByteArray>("input");
    // The text "x", a line break; 16 insertions of two letters at the start, each a fragment of
    // its own, which fill the loader's fragment array; then nodes freed while it is full, in four
    // ways; then many lines pasted at the end.
    const QByteArray typed = "0903ff" + QByteArray("000000").repeated(16);
    // The parts are joined as hex digits and become bytes in fromHex, so each part must have an
    // even number of digits.
    QTest::newRow("typed, then removed") << QByteArray::fromHex(typed + "01004b" + "06ffff");
    QTest::newRow("typed, then replaced") << QByteArray::fromHex(typed + "050096" + "06ffff");
    QTest::newRow("typed, then undone") << QByteArray::fromHex(typed + "020000020000020000" + "06ffff");
    QTest::newRow("new lines, then removed")
        << QByteArray::fromHex("0903ff" + QByteArray("040000").repeated(16) + "010028" + "06ffff");
}

void TestBulkInsert::fuzzFindings()
{
    QFETCH(QByteArray, input);
    // The replay returns an empty string when it found no difference, and otherwise the message
    // shown on failure.
    const QString failure = bulkreplay::run(reinterpret_cast<const std::uint8_t*>(input.constData()), std::size_t(input.size()));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestBulkInsert)
#include "tst_bulkinsert.moc"

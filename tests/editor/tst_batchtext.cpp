// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of batch text: reading lines, writing files, the trailer, the code page, the
// widget's stand-ins, and the small path functions.
#include "editor/batchtext.h"
#include "editor/lineends.h"
#include "platform/codepage.h"
#include "editor/editortext.h"
#include "editor/paths.h"

#include <QtTest>

// Checks the conversions between a file's bytes, the editor's text and the widget's raw form, then
// the path helpers. Qt Test runs each slot once per row of the table that the slot of the same
// name ending in _data builds, and QFETCH picks a column by its name and exact type, so a column
// and its fetch must change together. Expected results are written out as bytes or text, except in
// the round trips, which must give back their own input. The tests share no state, so a row can be
// added or run alone.
class TestBatchText : public QObject {
    Q_OBJECT
private slots:
    void collectLines_data();
    void collectLines();
    void appendRead_data();
    void appendRead();
    void fileBytes_data();
    void fileBytes();
    void readThenWriteKeepsTheBytes_data();
    void readThenWriteKeepsTheBytes();
    void codePageRoundTripsEveryByte_data();
    void codePageRoundTripsEveryByte();
    void codePageRefusesWhatItCannotStore();
    void codePageNames_data();
    void codePageNames();
    void widgetRoundTrip_data();
    void widgetFormInTheTextsOwnBuffer_data();
    void widgetFormInTheTextsOwnBuffer();
    void widgetRoundTrip();
    void pastedTextKeepsTheLineRules_data();
    void pastedTextKeepsTheLineRules();
    void noteBytes_data();
    void noteBytes();
    void fnDir_data();
    void fnDir();
    void fnDrive_data();
    void fnDrive();
};

void TestBatchText::collectLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("collected");
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    QTest::newRow("last line with break") << QByteArray("A\r\nB\r\n") << QByteArray("A\r\nB\r\n");
    QTest::newRow("last line without break") << QByteArray("A\r\nB") << QByteArray("A\r\nB\r\n");
    QTest::newRow("lone CR ends lines") << QByteArray("A\rB\r") << QByteArray("A\r\nB\r\n");
    // A lone LF is not a line end inside the file, so A LF B is a single line and gets one CR LF
    // at its end. A lone CR, in the row above, does end a line and is rewritten as CR LF.
    QTest::newRow("lone LF stays inside") << QByteArray("A\nB") << QByteArray("A\nB\r\n");
    // cmd reads the final LF as the line's break: a CR LF after it would change the file.
    QTest::newRow("final lone LF is the break") << QByteArray("A\nB\n") << QByteArray("A\nB\n");
    QTest::newRow("CR LF lines, LF last") << QByteArray("A\r\nB\n") << QByteArray("A\r\nB\n");
    // The first CR ends line A, and the CR LF after it ends a second, empty line. B then gets the
    // break it lacked.
    QTest::newRow("CR CR LF is an empty line") << QByteArray("A\r\r\nB") << QByteArray("A\r\n\r\nB\r\n");
    QTest::newRow("only a break") << QByteArray("\r\n") << QByteArray("\r\n");
    // The length is given because a literal without one would stop at the NUL. The result has 5
    // bytes: A, NUL, B, CR, LF.
    QTest::newRow("NUL kept") << QByteArray("A\0B", 3) << QByteArray("A\0B\r\n", 5);
}

void TestBatchText::collectLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, collected);
    QCOMPARE(QByteArray::fromStdString(editor::collectLines(file.toStdString())), collected);
}

void TestBatchText::appendRead_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("collected");
    QTest::addColumn<QString>("result");
    QTest::newRow("empty editor") << "" << "A\r\n" << "A\r\n";
    QTest::newRow("empty file into empty editor") << "" << "" << "";
    // The break after the old text is added even when the file brings nothing, so X becomes X CR
    // LF.
    QTest::newRow("empty file into text") << "X" << "" << "X\r\n";
    QTest::newRow("text without final break") << "X" << "A\r\n" << "X\r\nA\r\n";
    // The joining break is added without a look at how the old text ends: X CR LF, then the added
    // CR LF, then the file's line, which leaves one empty line between them.
    QTest::newRow("text with final break leaves an empty line") << "X\r\n" << "A\r\n" << "X\r\n\r\nA\r\n";
}

void TestBatchText::appendRead()
{
    QFETCH(QString, old);
    QFETCH(QString, collected);
    QFETCH(QString, result);
    QCOMPARE(editor::appendRead(old, collected), result);
}

void TestBatchText::fileBytes_data()
{
    // The trailer begins with a CR LF of its own. After a text that already ends in a break, this
    // makes the empty line before the Echo line.
    const QByteArray trailer = "\r\n              Echo *** Quillan File Finished!\r\nPAUSE\r\n";
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<QByteArray>("file");
    // An empty text counts as one empty line, so the file holds a break and not zero bytes.
    QTest::newRow("empty editor") << QByteArray() << false << QByteArray("\r\n");
    QTest::newRow("two lines") << QByteArray("A\r\nB") << false << QByteArray("A\r\nB\r\n");
    QTest::newRow("final CR LF: none added") << QByteArray("A\r\nB\r\n") << false << QByteArray("A\r\nB\r\n");
    // Unlike collectLines, which rewrites a lone CR as CR LF, the writer takes it as a break
    // already there and leaves it alone.
    QTest::newRow("final lone CR: none added") << QByteArray("A\r") << false << QByteArray("A\r");
    QTest::newRow("final lone LF: none added") << QByteArray("A\n") << false << QByteArray("A\n");
    QTest::newRow("an empty last line is kept") << QByteArray("A\r\n\r\n") << false << QByteArray("A\r\n\r\n");
    QTest::newRow("only a break") << QByteArray("\r\n") << false << QByteArray("\r\n");
    // A has no final break, so one is added before the trailer is joined on. The next row must
    // give the same bytes.
    QTest::newRow("pause") << QByteArray("A") << true << QByteArray("A\r\n" + trailer);
    // One empty line between the last line and the Echo line, as without the final break.
    QTest::newRow("pause after final break") << QByteArray("A\r\n") << true << QByteArray("A\r\n" + trailer);
}

void TestBatchText::fileBytes()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, pause);
    QFETCH(QByteArray, file);
    const std::string written = editor::fileBytes(text.toStdString(), pause);
    QCOMPARE(QByteArray::fromStdString(written), file);
    if (pause)
        QVERIFY(QByteArray::fromStdString(written).endsWith("PAUSE\r\n"));
}

void TestBatchText::noteBytes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("loneCrLine");
    QTest::addColumn<int>("ctrlZLine");
    QTest::addColumn<bool>("binary");
    QTest::newRow("CR LF lines") << QByteArray("a\r\nb\r\n") << 0 << 0 << false;
    QTest::newRow("lone CR, line 3") << QByteArray("a\r\nb\nc\r\nd\re\rf") << 3 << 0 << false;
    QTest::newRow("lone CR, line 1") << QByteArray("a\rb\r\n") << 1 << 0 << false;
    QTest::newRow("^Z last") << QByteArray("a\r\nb\x1a") << 0 << 2 << false;
    // A ^Z is reported when it is the file's last byte. With a break after it the answer is 0,
    // although the line holds nothing else.
    QTest::newRow("^Z then a break") << QByteArray("a\r\n\x1a\r\n") << 0 << 0 << false;
    // One NUL among 9 bytes is enough for binary, however small its share.
    QTest::newRow("one NUL") << QByteArray("echo a\0\r\n", 9) << 0 << 0 << true;
    // 2 control bytes of 8 are exactly a quarter and still text; the next row has 3 of 9, which is
    // over. The literal is split because the hex escape would otherwise swallow the letters a to
    // f.
    QTest::newRow("a quarter control") << QByteArray("\x01\x02" "abcdef") << 0 << 0 << false;
    QTest::newRow("over a quarter control") << QByteArray("\x01\x02\x03" "abcdef") << 0 << 0 << true;
    // 7 of these 9 bytes lie below the space character, yet the text is not binary: tab, form feed
    // and ESC must not count as control bytes. The ^Z is not last, so no line is reported for it.
    QTest::newRow("tabs, form feeds, ESC") << QByteArray("\t\t\x1b\x1b\x0c\x0c\x1a a") << 0 << 0 << false;
    QTest::newRow("empty") << QByteArray() << 0 << 0 << false;
}

void TestBatchText::noteBytes()
{
    QFETCH(QByteArray, file);
    const std::string bytes = file.toStdString();
    const editor::ByteNotes notes = editor::noteBytes(bytes, editor::count(bytes));
    // QTEST fetches the column with the type of its first argument, so the line numbers are cast
    // to int to match the int columns.
    QTEST(int(notes.firstLoneCrLine), "loneCrLine");
    QTEST(int(notes.ctrlZLine), "ctrlZLine");
    QTEST(notes.looksBinary(), "binary");
}

void TestBatchText::readThenWriteKeepsTheBytes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("two lines") << QByteArray("A\r\nB\r\n") << QByteArray("A\r\nB\r\n");
    QTest::newRow("an empty last line") << QByteArray("A\r\nB\r\n\r\n") << QByteArray("A\r\nB\r\n\r\n");
    QTest::newRow("last line without break") << QByteArray("A\r\nB") << QByteArray("A\r\nB\r\n");
    QTest::newRow("empty file") << QByteArray() << QByteArray("\r\n");
    QTest::newRow("LF lines") << QByteArray("A\nB\n") << QByteArray("A\nB\n");
    QTest::newRow("CR LF lines, LF last") << QByteArray("A\r\nB\n") << QByteArray("A\r\nB\n");
}

void TestBatchText::readThenWriteKeepsTheBytes()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, written);
    // A file without a final break gains one in the first round, and the later rounds must leave
    // it so. An empty file becomes a single CR LF, which then reads back as one empty line and is
    // written unchanged.
    std::string bytes = file.toStdString();
    // Opened and saved, again and again: nothing grows.
    for (int round = 0; round < 3; ++round)
        bytes = editor::fileBytes(editor::collectLines(bytes), false);
    QCOMPARE(QByteArray::fromStdString(bytes), written);
}

void TestBatchText::codePageRoundTripsEveryByte_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("default") << QString();
    QTest::newRow("1252") << "1252";
    QTest::newRow("437") << "437";
    QTest::newRow("850") << "850";
    // A page with bytes that have no character of their own.
    QTest::newRow("1253") << "1253";
}

void TestBatchText::codePageRoundTripsEveryByte()
{
    QFETCH(QString, name);
    QByteArray all;
    // In this order LF (10) and CR (13) do not stand side by side as a pair, so each has to
    // survive the widget's form as a lone character, next to the NUL at the start.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const platform::CodePage cp(name);
    const QString text = cp.decode(all);
    // One UTF-16 unit per byte, also for bytes to which the page gives no character. If two bytes
    // shared a unit, the way back could not tell them apart.
    QCOMPARE(text.size(), 256);
    // Through the widget's form and back, every character survives too.
    const QString viaWidget = editor::fromWidget(editor::toWidget(text).replace(u'\n', QChar(0x2029)));
    QByteArray back;
    QVERIFY(cp.encode(viaWidget, back));
    QCOMPARE(back, all);
}

void TestBatchText::codePageRefusesWhatItCannotStore()
{
    const platform::CodePage cp;
    QByteArray bytes;
    QChar bad;
    // The first two characters can be stored, so bad must name the one that cannot, not just the
    // start of the text.
    QVERIFY(!cp.encode(QStringLiteral("ok \u4e2d"), bytes, &bad));
    QCOMPARE(bad, QChar(0x4e2d));
    // A look-alike is no substitute: it is refused, not written as the letter it resembles.
    QVERIFY(!cp.encode(QStringLiteral("\uff21"), bytes, &bad));
    // The same buffer went through two refused calls before. The exact comparison below shows that
    // nothing from them is left in front of these six bytes.
    QVERIFY(cp.encode(QStringLiteral("caf\u00e9 \u20ac"), bytes));
    QCOMPARE(bytes, QByteArray("caf\xe9 \x80"));
}

void TestBatchText::codePageNames_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("used");
    QTest::newRow("unset") << "" << "windows-1252";
    QTest::newRow("number 1252") << "1252" << "windows-1252";
    QTest::newRow("number 437") << "437" << "IBM437";
    QTest::newRow("name") << "IBM850" << "IBM850";
    // An unknown name is no error: it falls back to the same page as an unset one, and name()
    // tells which page is really used.
    QTest::newRow("unknown") << "no-such-page" << "windows-1252";
}

void TestBatchText::codePageNames()
{
    QFETCH(QString, given);
    QFETCH(QString, used);
    QCOMPARE(platform::CodePage(given).name(), used);
}

void TestBatchText::widgetRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("lines") << "A\r\nB\r\n";
    QTest::newRow("lone LF inside a line") << "A\nB\r\nC";
    QTest::newRow("NUL") << QString::fromUtf16(u"A\0B", 3);
    QTest::newRow("line and paragraph separators") << QString::fromUtf16(u"A\u2028B\u2029C");
    // The widget's frame marks, which it would make line breaks.
    QTest::newRow("U+FDD0 and U+FDD1") << QString::fromUtf16(u"A\uFDD0B\uFDD1C");
    // QTextDocument::toPlainText gives a plain space for this character, so a way back built on
    // that call would lose it.
    QTest::newRow("no-break space") << QString::fromUtf16(u"A\u00a0B");
    QTest::newRow("empty") << "";
}

void TestBatchText::widgetRoundTrip()
{
    QFETCH(QString, text);
    // The widget's raw text separates blocks with U+2029; it holds no LF of its own.
    QString raw = editor::toWidget(text);
    // Each CR LF must have become a single LF, and a lone CR must have been replaced, since the
    // widget would break the line at it.
    QVERIFY(!raw.contains(u'\r'));
    raw.replace(u'\n', QChar(0x2029));
    QCOMPARE(editor::fromWidget(raw), text);
}

// Calling the other table's function adds its columns and rows to this test, so a text added there
// is checked in both ways.
void TestBatchText::widgetFormInTheTextsOwnBuffer_data() { widgetRoundTrip_data(); }

// Converted in its own buffer, a text gives what a copy gives; a text shared with another is
// left as it was.
void TestBatchText::widgetFormInTheTextsOwnBuffer()
{
    QFETCH(QString, text);
    const QString expected = editor::toWidget(text);
    // This constructor copies the characters, so the string shares its buffer with nobody. A plain
    // copy of text would share it, and the conversion would have to detach.
    QString own(text.constData(), text.size());   // a buffer of its own
    const QChar* buffer = own.constData();
    const QString inPlace = editor::toWidget(std::move(own));
    QCOMPARE(inPlace, expected);
    // An empty string has no buffer of its own, so its address proves nothing.
    if (!text.isEmpty())
        QCOMPARE(inPlace.constData(), buffer);
    // A deep copy, taken first. If the conversion wrote into the shared buffer, a plain copy of
    // text would change along with it and the last comparison would still pass.
    const QString before(text.constData(), text.size());
    QString shared = text;
    QCOMPARE(editor::toWidget(std::move(shared)), expected);
    QCOMPARE(text, before);
}

void TestBatchText::pastedTextKeepsTheLineRules_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("widget");
    QTest::newRow("LF") << "A\nB" << "A\nB";
    QTest::newRow("CR LF") << "A\r\nB" << "A\nB";
    // Pasted text follows another rule than a text already held: a lone CR or a lone LF starts a
    // new line here, while toWidget keeps both inside their line.
    QTest::newRow("lone CR") << "A\rB" << "A\nB";
    QTest::newRow("mixed") << "A\r\n\nB\r" << "A\n\nB\n";
}

void TestBatchText::pastedTextKeepsTheLineRules()
{
    QFETCH(QString, pasted);
    QFETCH(QString, widget);
    QCOMPARE(editor::pastedToWidget(pasted), widget);
}

void TestBatchText::fnDir_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QString>("dir");
    QTest::newRow("windows folder") << "C:\\BAT\\GO.BAT" << QChar(u'\\') << "C:\\BAT";
    // The separator goes with the file name, so a root folder comes back as the bare drive,
    // without its backslash.
    QTest::newRow("windows root") << "C:\\GO.BAT" << QChar(u'\\') << "C:";
    QTest::newRow("bare name") << "GO.BAT" << QChar(u'\\') << "";
    QTest::newRow("blanks around") << "  C:\\BAT\\GO.BAT  " << QChar(u'\\') << "C:\\BAT";
    // With the backslash as separator a slash is accepted too, and the last of either kind ends
    // the folder. With the slash as separator, a backslash is an ordinary character of the name.
    QTest::newRow("slashes on windows") << "C:/BAT/GO.BAT" << QChar(u'\\') << "C:/BAT";
    QTest::newRow("both on windows") << "C:\\BAT/SUB\\GO.BAT" << QChar(u'\\') << "C:\\BAT/SUB";
    QTest::newRow("linux folder") << "/home/me/go.bat" << QChar(u'/') << "/home/me";
    QTest::newRow("backslash in a linux name") << "/home/me/a\\b.bat" << QChar(u'/') << "/home/me";
    // A file in the root gives the same empty result as a bare name, so a caller cannot tell the
    // two apart by it.
    QTest::newRow("linux root") << "/go.bat" << QChar(u'/') << "";
    // Spaces are cut from the ends, but a tab stays part of the path. QString::trimmed would
    // remove it and break this row.
    QTest::newRow("tab is not a blank") << "\t/a/b" << QChar(u'/') << "\t/a";
}

void TestBatchText::fnDir()
{
    QFETCH(QString, path);
    QFETCH(QChar, sep);
    QFETCH(QString, dir);
    QCOMPARE(editor::paths::fnDir(path, sep), dir);
}

void TestBatchText::fnDrive_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("drive");
    QTest::newRow("path") << "C:\\BAT" << "C:";
    QTest::newRow("network path") << "\\\\server\\share\\x.bat" << "";
    QTest::newRow("drive alone") << "D:" << "D:";
    QTest::newRow("blank in front") << " E:\\X.BAT" << "E:";
    QTest::newRow("linux path") << "/home/me" << "";
}

void TestBatchText::fnDrive()
{
    QFETCH(QString, spec);
    QFETCH(QString, drive);
    QCOMPARE(editor::paths::fnDrive(spec), drive);
}

// The tests run without an application object, so nothing added here may need an event loop or a
// widget.
QTEST_APPLESS_MAIN(TestBatchText)
#include "tst_batchtext.moc"

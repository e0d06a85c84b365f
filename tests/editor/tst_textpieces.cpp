// SPDX-License-Identifier: GPL-3.0-or-later
// The editor text read from the widget's document in pieces, and a save made of pieces: the same
// text as one conversion of the whole raw text, for the whole document and for selections; and
// a character the code page cannot store in a late piece leaves the old file as it was.
#include "editor/bulkload.h"
#include "editor/document.h"
#include "editor/editortext.h"
#include "editor/textpieces.h"
#include "tests/fakes/fakes.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>

namespace {

// The pieces joined; count gets how many there were, wholeLines whether each but the last ended
// just after a line break.
QString joined(editor::DocumentPieces pieces, int* count = nullptr, bool* wholeLines = nullptr)
{
    // The pieces object is taken by value, and each call of next() fills piece with the following
    // stretch until it returns false.
    QString all, piece;
    int n = 0;
    bool whole = true;
    while (pieces.next(piece)) {
        // The check runs before the new piece is appended, so it judges the end of the piece
        // before. The last piece is thus never judged, and a text without a final break still
        // counts as whole lines.
        if (n > 0 && !all.endsWith(QLatin1String("\r\n")))
            whole = false;
        all += piece;
        ++n;
    }
    if (count)
        *count = n;
    if (wholeLines)
        *wholeLines = whole;
    return all;
}

// Every line holds a lone LF, a lone CR, U+2028, U+2029 and NUL, which must stay inside the line.
// The LF stands before the CR on purpose: the other way round the two would be a line break. Only
// the CR LF at the end breaks the line, so the widget also gets an empty last line.
QString manyLines(int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QStringLiteral("echo line %1 \n\r\u2028\u2029").arg(i) + QChar(0) + QStringLiteral(" end\r\n");
    return out;
}

} // namespace

// Each test loads a QPlainTextEdit through toWidget() and compares what is read back from its
// document in pieces, or changed in it, with the conversion of the whole text.
class TestTextPieces : public QObject {
    Q_OBJECT
private slots:
    void sameAsTheWholeConversion_data();
    void sameAsTheWholeConversion();
    void selections_data();
    void selections();
    void largeTextComesInManyPieces();
    void unstorableCharacterInALatePieceWritesNothing();
    void editBetweenTwoTexts_data();
    void editBetweenTwoTexts();
};

void TestTextPieces::sameAsTheWholeConversion_data()
{
    QTest::addColumn<QString>("editorText");
    QTest::newRow("empty") << QString();
    QTest::newRow("one line") << QStringLiteral("echo a");
    QTest::newRow("lines") << QStringLiteral("a\r\nb\r\n\r\nc");
    QTest::newRow("ends in a break") << QStringLiteral("a\r\n");
    QTest::newRow("only breaks") << QStringLiteral("\r\n\r\n\r\n");
    QTest::newRow("characters kept by stand-ins") << QStringLiteral("a\nb\rc") + QChar(0) + QStringLiteral("\u2028\u2029\r\nd");
    QTest::newRow("private-use characters of the file") << QStringLiteral("\ue001\ue00a\ue029\ue02a");
    QTest::newRow("many lines") << manyLines(3000);
}

void TestTextPieces::sameAsTheWholeConversion()
{
    QFETCH(QString, editorText);
    QPlainTextEdit edit;
    editor::setPlainText(&edit, editor::toWidget(editorText));
    // The expected text comes from the document's own raw text, not from editorText, so the row
    // compares two ways of reading the same document.
    const QString whole = editor::fromWidget(edit.document()->toRawText());
    QCOMPARE(joined(editor::DocumentPieces(edit.document())), whole);
    // all() has to give the same text in one call as the loop over next() does.
    QCOMPARE(editor::DocumentPieces(edit.document()).all(), whole);
}

void TestTextPieces::selections_data()
{
    // Positions count in the widget's document, where a line break is one character and not two.
    // In "echo a", an empty line and "b...", the breaks are at 6 and 7 and b is at 8, so 2 to 8
    // selects "ho a" and both breaks.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("nothing") << 3 << 3;
    QTest::newRow("inside a line") << 1 << 4;
    QTest::newRow("up to a line's end") << 2 << 6;
    QTest::newRow("over a break") << 2 << 8;
    QTest::newRow("from a break") << 6 << 12;
    QTest::newRow("to the end") << 5 << 1000;
    QTest::newRow("all") << 0 << 1000;
}

void TestTextPieces::selections()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QPlainTextEdit edit;
    editor::setPlainText(&edit, editor::toWidget(QStringLiteral("echo a\r\n\r\nb\ue00a c\r\nlast")));
    QTextCursor c(edit.document());
    c.setPosition(from);
    // The selection first goes to the end and is then pulled back if to lies before it.
    // QTextCursor does not accept a position past the end, so 1000 simply means the end.
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    if (to < c.position())
        c.setPosition(to, QTextCursor::KeepAnchor);
    // selectedText() has U+2029 for each break, as the raw text does, so fromWidget() converts it
    // alike.
    QCOMPARE(joined(editor::DocumentPieces(edit.document(), c.selectionStart(), c.selectionEnd())),
             editor::fromWidget(c.selectedText()));
}

void TestTextPieces::largeTextComesInManyPieces()
{
    QPlainTextEdit edit;
    // About 529,000 characters: 22 in each line, plus the digits of its number.
    const QString text = manyLines(20000);
    editor::setPlainText(&edit, editor::toWidget(text));
    int count = 0;
    bool wholeLines = false;
    QCOMPARE(joined(editor::DocumentPieces(edit.document()), &count, &wholeLines), text);
    QVERIFY2(count > 10, qPrintable(QString::number(count)));
    QVERIFY(wholeLines);
}

void TestTextPieces::unstorableCharacterInALatePieceWritesNothing()
{
    fakes::Platform platform;
    QTemporaryDir dir;
    editor::Document document(platform.files, platform::CodePage());
    const QString path = dir.filePath(QStringLiteral("out.bat"));
    fakes::writeAll(path, QByteArray("old\r\n"));
    QPlainTextEdit edit;
    // The character stands alone on the last line, after 20,000 lines that can be stored, so the
    // failure comes only when much of the text has already been handed over.
    editor::setPlainText(&edit, editor::toWidget(manyLines(20000) + QStringLiteral("\u4e00")));
    editor::DocumentPieces pieces(edit.document());
    // The lambda holds pieces by reference, so every call goes on where the last one stopped;
    // pieces must outlive the write.
    const std::optional<editor::FileError> error =
        document.write(path, [&pieces](QString& piece) { return pieces.next(piece); }, false);
    QVERIFY(error);
    QCOMPARE(error->kind, editor::FileError::Unencodable);
    QVERIFY(error->message.contains(path));
    QCOMPARE(fakes::readAll(path), QByteArray("old\r\n"));
    // No other file may be left in the folder either, such as a half-written one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.bat")});
}

void TestTextPieces::editBetweenTwoTexts_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("linesReplaced");   // at most, of the old text; -1: not checked
    const QString body = QStringLiteral("@echo off\r\nrem Title Old\r\necho a\r\necho b");
    QTest::newRow("one line changed") << body << QString(body).replace(QLatin1String("Old"), QLatin1String("New")) << 1;
    // "@echo off" and its break take 11 characters, so 11 is the start of the second line. The row
    // below removes that line, 13 characters and its break.
    QTest::newRow("line added second") << body << QString(body).insert(11, QLatin1String("REM Pause Yes\r\n")) << 1;
    QTest::newRow("line removed") << body << QString(body).remove(11, 15) << 2;
    QTest::newRow("first line") << body << QStringLiteral("X") + body << 1;
    QTest::newRow("last line") << body << body + QStringLiteral("X") << 1;
    QTest::newRow("lines added at the end") << body << body + QStringLiteral("\r\nx\r\ny") << 1;
    QTest::newRow("from empty") << QString() << body << -1;
    QTest::newRow("to empty") << body << QString() << -1;
    QTest::newRow("lone CR and LF inside lines") << QStringLiteral("a\rb\r\nc\nd\r\n\r\r\ne")
                                                  << QStringLiteral("a\rb\r\nc\nD\r\n\r\r\ne") << 1;
    // Compared character by character, both texts begin with "a\r", which ends inside the CR LF of
    // the old one. The widget has no position there, so the edit must not start between the two.
    QTest::newRow("change next to CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\r\r\nb") << -1;
    QTest::newRow("break joined") << QStringLiteral("a\r\nb\r\nc") << QStringLiteral("ab\r\nc") << 2;
    // The new text is both the beginning and the end of the old one. What counts as equal at the
    // front must not be counted again at the back.
    QTest::newRow("repeated lines") << QStringLiteral("x\r\nx\r\nx\r\nx") << QStringLiteral("x\r\nx\r\nx") << -1;
    QTest::newRow("stand-in characters") << QStringLiteral("a\r\nb") + QChar(0) + QStringLiteral("\r\nc")
                                         << QStringLiteral("a\r\nb") + QChar(0) + QStringLiteral("\u2028\r\nc") << 1;
}

void TestTextPieces::editBetweenTwoTexts()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, linesReplaced);
    QPlainTextEdit edit;
    editor::setPlainText(&edit, editor::toWidget(before));
    // The edit is worked out from the two texts alone, but from and to are positions in the
    // widget's document, which must still hold the old text when they are used.
    const editor::WidgetEdit change = editor::editBetween(before, after);
    QTextCursor c(edit.document());
    c.setPosition(change.from);
    c.setPosition(change.to, QTextCursor::KeepAnchor);
    // Counted before insertText(), which replaces the selection. It is the number of line breaks
    // the edit takes out.
    const int replaced = int(c.selectedText().count(QChar::ParagraphSeparator));
    c.insertText(change.text);
    QCOMPARE(editor::fromWidget(edit.document()->toRawText()), after);
    // A correct result is not enough: replacing the whole document would pass the comparison
    // above, but not this limit.
    if (linesReplaced >= 0)
        QVERIFY2(replaced <= linesReplaced, qPrintable(QString::number(replaced)));
}

QTEST_MAIN(TestTextPieces)
#include "tst_textpieces.moc"

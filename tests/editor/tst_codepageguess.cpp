// SPDX-License-Identifier: GPL-3.0-or-later
// The guess of a file's code page from its bytes: what DOS pages and UTF-8 look like, and what
// Windows-1252 text looks like, which is not to be taken for them.
#include "editor/codepageguess.h"

#include <QtTest>

using editor::Guess;

class TestCodePageGuess : public QObject {
    Q_OBJECT
private slots:
    void guess_data();
    void guess();
    void onlyTheStartIsRead();
};

void TestCodePageGuess::guess_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("expected");
    auto row = [](const char* name, const QByteArray& bytes, Guess g) { QTest::newRow(name) << bytes << int(g); };
    row("ASCII", "@echo off\r\necho hello\r\n", Guess::None);
    row("empty", "", Guess::None);
    // DOS: a box around a title, the letters of French and German words.
    row("850: a box", "echo \xc9\xcd\xcd\xcd\xcd\xbb\r\necho \xba Men\x9a \xba\r\necho \xc8\xcd\xcd\xcd\xcd\xbc\r\n",
        Guess::Oem850);
    row("850: single lines", "echo \xda\xc4\xc4\xc4\xbf\r\necho \xc0\xc4\xc4\xc4\xd9\r\n", Guess::Oem850);
    row("850: French words", "echo Caf\x82 cr\x8ame fran\x87" "ais, r\x82pertoire\r\n", Guess::Oem850);
    row("850: German words", "echo Gr\x81\x9b" "e, L\x94sung, Gr\x94\xe1" "e f\x81r \x8e" "nderung\r\n", Guess::Oem850);
    row("850: a letter 1252 lacks", "echo \x90tat \x81" "ber\r\n", Guess::Oem850);
    row("437: double and single boxes", "echo \xd5\xcd\xcd\xb8\r\necho \xd4\xcd\xcd\xbe\r\n", Guess::Oem437);
    // Windows-1252 text: accented letters, smart quotes, dashes, symbols.
    row("1252: French words", "echo Caf\xe9 cr\xe8me fran\xe7" "ais\r\n", Guess::None);
    row("1252: German words", "echo Gr\xfc\xdf" "e, L\xf6sung, \xc4nderung\r\n", Guess::None);
    row("1252: quotes and an apostrophe", "rem \x93quoted\x94 and don\x92t \x96 done\r\n", Guess::None);
    row("1252: a copyright line", "rem \xa9 2003, 25\xb0" "C, \xbd" "\r\n", Guess::None);
    row("1252: capitals", "echo \xc9T\xc9 \xc0 PARIS\r\n", Guess::None);
    row("one stray byte", "echo \xb0\r\n", Guess::None);
    // UTF-8: letters of two bytes, a box of three, an emoji of four.
    row("UTF-8: letters", "echo Caf\xc3\xa9 Gr\xc3\xbc\xc3\x9f" "e\r\n", Guess::Utf8);
    row("UTF-8: box drawing", "echo \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\r\n", Guess::Utf8);
    row("UTF-8: four bytes", "echo \xf0\x9f\x98\x80\r\n", Guess::Utf8);
    row("not UTF-8: overlong", "echo \xc0\xaf\r\n", Guess::None);
    row("not UTF-8: a lone continuation", "echo caf\xa9 x\r\n", Guess::None);
}

void TestCodePageGuess::guess()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, expected);
    QCOMPARE(int(editor::guess(std::string_view(bytes.constData(), std::size_t(bytes.size())))), expected);
}

void TestCodePageGuess::onlyTheStartIsRead()
{
    const QByteArray box("echo \xc9\xcd\xcd\xbb\r\n");
    const QByteArray start = QByteArray("echo plain\r\n").repeated(100);
    const std::string_view later(start.constData(), std::size_t(start.size()));
    const QByteArray both = start + box;
    const std::string_view all(both.constData(), std::size_t(both.size()));
    QCOMPARE(editor::guess(all), Guess::Oem850);
    QCOMPARE(editor::guess(all, later.size()), Guess::None);
    // A UTF-8 character cut at the sample's end is no sign against UTF-8.
    const QByteArray utf("echo \xc3\xa9\xc3\xa9");
    QCOMPARE(editor::guess(std::string_view(utf.constData(), std::size_t(utf.size())), std::size_t(utf.size() - 1)),
             Guess::Utf8);
}

QTEST_MAIN(TestCodePageGuess)
#include "tst_codepageguess.moc"

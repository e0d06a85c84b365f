// SPDX-License-Identifier: GPL-3.0-or-later
// The code pages a document can be in, the OEM and the double-byte ones among them: text shows as
// the bytes say, plain text saves, and every byte of any file survives a read and a write,
// through the editor widget's form too.
#include "editor/editortext.h"
#include "platform/codepage.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// The bytes through the editor: decoded, into the widget's form and back, encoded.
bool survives(const platform::CodePage& cp, const QByteArray& bytes, QByteArray& back)
{
    const QString text = cp.decode(bytes);
    const QString viaWidget = editor::fromWidget(editor::toWidget(text).replace(u'\n', QChar(0x2029)));
    return cp.encode(viaWidget, back);
}

} // namespace

class TestCodePages : public QObject {
    Q_OBJECT
private slots:
    void everyByteAndPairSurvives_data();
    void everyByteAndPairSurvives();
    void textAsTheBytesSay_data();
    void textAsTheBytesSay();
    void whatCannotBeDecodedIsKept_data();
    void whatCannotBeDecodedIsKept();
    void namesOfThePages_data();
    void namesOfThePages();
};

void TestCodePages::everyByteAndPairSurvives_data()
{
    QTest::addColumn<QString>("page");
    for (const char* p : {"", "437", "850", "1252", "932", "936", "949", "950"})
        QTest::newRow(*p ? p : "default") << QString::fromLatin1(p);
}

void TestCodePages::everyByteAndPairSurvives()
{
    QFETCH(QString, page);
    const platform::CodePage cp(page);
    QByteArray back;

    QByteArray singles;
    for (int b = 0; b < 256; ++b)
        singles.append(char(b));
    QVERIFY(survives(cp, singles, back));
    QCOMPARE(back, singles);

    // Every two-byte sequence, one after the other.
    QByteArray pairs;
    pairs.reserve(2 * 65536);
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second)
            pairs.append(char(first)).append(char(second));
    QVERIFY(survives(cp, pairs, back));
    QVERIFY(back == pairs);

    // Bytes at random, where sequences start anywhere.
    QRandomGenerator random(1252);
    QByteArray noise(200000, Qt::Uninitialized);
    for (char& c : noise)
        c = char(random.bounded(256));
    QVERIFY(survives(cp, noise, back));
    QVERIFY(back == noise);
}

void TestCodePages::textAsTheBytesSay_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("437 box") << "437" << QByteArray("\xc9\xcd\xbb\r\n\xba\xb0\xba") << QStringLiteral("\u2554\u2550\u2557\r\n\u2551\u2591\u2551");
    QTest::newRow("850 accents") << "850" << QByteArray("\xb5\x90\xa2") << QStringLiteral("\u00c1\u00c9\u00f3");
    QTest::newRow("1252") << "1252" << QByteArray("caf\xe9 \x80") << QStringLiteral("caf\u00e9 \u20ac");
    QTest::newRow("932") << "932" << QByteArray("echo \x82\xa0\x82\xa2") << QStringLiteral("echo \u3042\u3044");
    QTest::newRow("932 trail byte is a backslash") << "932" << QByteArray("\x95\x5c\\") << QStringLiteral("\u8868\\");
    QTest::newRow("932 half-width katakana") << "932" << QByteArray("\xb1\xb2") << QStringLiteral("\uff71\uff72");
    QTest::newRow("936") << "936" << QByteArray("echo \xc4\xe3\xba\xc3") << QStringLiteral("echo \u4f60\u597d");
    QTest::newRow("949") << "949" << QByteArray("echo \xc7\xd1") << QStringLiteral("echo \ud55c");
    QTest::newRow("950") << "950" << QByteArray("echo \xa4\xa4") << QStringLiteral("echo \u4e2d");
    for (const char* p : {"932", "936", "949", "950"})
        QTest::newRow(qPrintable(QStringLiteral("%1 plain ASCII").arg(QLatin1String(p))))
            << QString::fromLatin1(p) << QByteArray("@echo off\r\ngoto :eof\r\n") << QStringLiteral("@echo off\r\ngoto :eof\r\n");
}

void TestCodePages::textAsTheBytesSay()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const platform::CodePage cp(page);
    QCOMPARE(cp.decode(bytes), text);
    // Typed text is written as the page spells it.
    QByteArray written;
    QVERIFY(cp.encode(text, written));
    QCOMPARE(written, bytes);
}

void TestCodePages::whatCannotBeDecodedIsKept_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kept");   // bytes shown as stand-ins
    QTest::newRow("lead byte at the end") << "932" << QByteArray("a\x82") << 1;
    QTest::newRow("lead byte before a line break") << "932" << QByteArray("\x82\r\n") << 1;
    QTest::newRow("lead byte with a bad trail") << "936" << QByteArray("\x81\x20") << 1;
    // Private-use characters of a page would be taken for the editor's own stand-ins: the lead
    // byte is kept, its trail reads as the letter it is on its own.
    QTest::newRow("user-defined area of 932") << "932" << QByteArray("\xf0\x40\xf0\x4a") << 2;
}

void TestCodePages::whatCannotBeDecodedIsKept()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, bytes);
    QFETCH(int, kept);
    const platform::CodePage cp(page);
    const QString text = cp.decode(bytes);
    int standIns = 0;
    for (QChar c : text) {
        QVERIFY(c.unicode() != 0);   // never a NUL, a CR or an LF that the file does not hold
        if (c.unicode() >= 0xF700 && c.unicode() <= 0xF7FF)
            ++standIns;
    }
    QCOMPARE(standIns, kept);
    QByteArray back;
    QVERIFY(survives(cp, bytes, back));
    QCOMPARE(back, bytes);
}

void TestCodePages::namesOfThePages_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("used");
    QTest::newRow("437") << "437" << "IBM437";
    QTest::newRow("850") << "850" << "IBM850";
    QTest::newRow("1252") << "1252" << "windows-1252";
    QTest::newRow("932") << "932" << "windows-932";
    QTest::newRow("936") << "936" << "windows-936";
    QTest::newRow("949") << "949" << "windows-949";
    QTest::newRow("950") << "950" << "windows-950";
}

void TestCodePages::namesOfThePages()
{
    QFETCH(QString, given);
    QTEST(platform::CodePage(given).name(), "used");
}

QTEST_APPLESS_MAIN(TestCodePages)
#include "tst_codepages.moc"

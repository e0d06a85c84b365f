// SPDX-License-Identifier: GPL-3.0-or-later
// Files too large for the memory there is, in the window: Open and Paste From refuse them with a
// message naming the file and its size, and Paste From asks before a large file goes into a text
// with unsaved changes.
#include "tests/fakes/windowfixture.h"

#include <QtTest>

using fakes::writeAll;

namespace {

// A file of 1,000 bytes; reading it takes some 6 KB.
const QByteArray Thousand = QByteArray(998, 'a') + "\r\n";

struct Fixture : fakes::WindowFixture {
    explicit Fixture(std::uint64_t available)
    {
        window->document().setAvailableMemory([available] { return available; });
    }
};

} // namespace

class TestLargeFiles : public QObject {
    Q_OBJECT
private slots:
    void openRefusesAFileTooLarge();
    void pasteFromRefusesAFileTooLarge();
    void pasteFromAsksBeforeALargeFile_data();
    void pasteFromAsksBeforeALargeFile();
};

void TestLargeFiles::openRefusesAFileTooLarge()
{
    Fixture f(5000);
    const QString mine = f.path(QStringLiteral("mine.bat"));
    writeAll(mine, "echo mine\r\n");
    f.platform.dialogs.answers << mine;
    f.trigger("mnuFileOpen");
    const QString big = f.path(QStringLiteral("big.bat"));
    writeAll(big, Thousand);
    f.platform.dialogs.answers << big;
    f.trigger("mnuFileOpen");
    const auto& asked = f.platform.messages.asked;
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, QStringLiteral("Quillan"));
    QVERIFY2(asked[0].text.startsWith(big + QStringLiteral(" is too large to open: it is 1,000 bytes")),
             qPrintable(asked[0].text));
    // The document open before is still the one open.
    QCOMPARE(f.window->BatchFilename(), mine);
    QCOMPARE(f.window->text(), QStringLiteral("echo mine\r\n"));
    QVERIFY(!f.window->isDirty());
}

void TestLargeFiles::pasteFromRefusesAFileTooLarge()
{
    Fixture f(5000);
    f.type(QStringLiteral("kept"));
    const QString big = f.path(QStringLiteral("big.bat"));
    writeAll(big, Thousand);
    f.platform.dialogs.answers << big;
    f.trigger("mnuEditPasteFrom");
    const auto& asked = f.platform.messages.asked;
    // Too large to paste at all: refused, without a question first.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, QStringLiteral("Quillan"));
    QCOMPARE(asked[0].style, platform::mb::OkOnly);
    QVERIFY2(asked[0].text.startsWith(big + QStringLiteral(" is too large to paste: it is 1,000 bytes")),
             qPrintable(asked[0].text));
    QCOMPARE(f.window->text(), QStringLiteral("kept"));
}

void TestLargeFiles::pasteFromAsksBeforeALargeFile_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("pasted");
    QTest::newRow("unsaved text, yes") << true << int(platform::mb::Yes) << true << true;
    QTest::newRow("unsaved text, no") << true << int(platform::mb::No) << true << false;
    QTest::newRow("nothing unsaved") << false << int(platform::mb::No) << false << true;
}

void TestLargeFiles::pasteFromAsksBeforeALargeFile()
{
    QFETCH(bool, unsaved);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, pasted);
    // Room for the file, but it would take more than half of it.
    Fixture f(10000);
    if (unsaved)
        f.type(QStringLiteral("kept"));
    const QString big = f.path(QStringLiteral("big.bat"));
    writeAll(big, Thousand);
    f.platform.messages.answers << answer;
    f.platform.dialogs.answers << big;
    f.trigger("mnuEditPasteFrom");
    const auto& messages = f.platform.messages.asked;
    QCOMPARE(messages.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(messages[0].title, QStringLiteral("Quillan"));
        QCOMPARE(messages[0].style, platform::mb::YesNo + platform::mb::Question);
        QVERIFY2(messages[0].text.startsWith(big + QStringLiteral(" is large (1,000 bytes).")), qPrintable(messages[0].text));
    }
    const QString before = unsaved ? QStringLiteral("kept") : QString();
    QCOMPARE(f.window->text().size(), before.size() + (pasted ? Thousand.size() : 0));
}

QTEST_MAIN(TestLargeFiles)
#include "tst_largefiles.moc"

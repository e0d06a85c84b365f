// SPDX-License-Identifier: GPL-3.0-or-later
// Options > Code Page: the file read again in the chosen page, the choice remembered for that
// file, unsaved edits kept, the page shown.
#include "platform/qt/forms.h"
#include "tests/fakes/windowfixture.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QMenuBar>
#include <QtTest>

class TestCodePageChoice : public QObject {
    Q_OBJECT
private slots:
    void menuLists_data();
    void menuLists();
    void fileIsReadAgainAndRemembered();
    void unsavedEditsAreKept();
    void whatTheOldPageCannotStoreStays();
    void newDocumentTakesTheDefault();
    void aGuessIsOffered();
    void noOfferForAPageChosenBefore();
};

void TestCodePageChoice::menuLists_data()
{
    QTest::addColumn<QString>("name");
    for (const char* n : {"System", "437", "850", "1252", "932", "936", "949", "950"})
        QTest::newRow(n) << QString::fromLatin1(n);
}

void TestCodePageChoice::menuLists()
{
    QFETCH(QString, name);
    fakes::WindowFixture f;
    QAction* a = f.window->findChild<QAction*>("mnuCodePage" + name);
    QVERIFY(a);
    QVERIFY(a->isCheckable());
    QCOMPARE(a->property(platform::HelpContextID).toInt(), 920);
    // A fresh window has made no choice yet, so System is the one entry with a check mark.
    QCOMPARE(a->isChecked(), name == "System");
}

void TestCodePageChoice::fileIsReadAgainAndRemembered()
{
    fakes::WindowFixture f;
    const QString file = f.path("box.bat");
    // In 437 the bytes 82 A0 are two accented letters; in 932 they are a lead byte and its trail
    // byte, together one kana. The second line therefore tells the two pages apart.
    const QByteArray bytes("echo \xc9\xcd\xbb\r\necho \x82\xa0\r\n");
    QVERIFY(fakes::writeAll(file, bytes));
    f.window->setBatchFilename(file);
    f.window->ReadBatchFileIntoEditor(file);
    QCOMPARE(f.window->document().codePage().name(), QStringLiteral("windows-1252"));

    f.trigger("mnuCodePage437");
    QCOMPARE(f.window->text(), QStringLiteral("echo \u2554\u2550\u2557\r\necho \u00e9\u00e1\r\n"));
    // Reading the file again in another page replaces the text but is no edit, so the document
    // must not ask to be saved.
    QVERIFY(!f.window->isDirty());
    QVERIFY(f.action("mnuCodePage437")->isChecked());
    QCOMPARE(f.window->document().codePage().name(), QStringLiteral("IBM437"));

    f.trigger("mnuCodePage932");
    QVERIFY(f.window->text().endsWith(QStringLiteral("echo \u3042\r\n")));

    // Saved untouched, the file keeps every byte.
    QVERIFY(f.window->WriteBatchFile(file, false));
    // Only the start is compared, so the test says nothing about what may follow the original
    // bytes.
    QVERIFY(fakes::readAll(file).startsWith(bytes));

    // The next window reads the file in the page chosen for it.
    fakes::WindowFixture again;
    // Each fixture has settings of its own. Copying the values over plays the part of a restart,
    // and the chosen page can reach the second window through them alone.
    again.platform.settings.values = f.platform.settings.values;
    again.window->setBatchFilename(file);
    again.window->ReadBatchFileIntoEditor(file);
    QCOMPARE(again.window->codePageNumber(), QStringLiteral("932"));
    QVERIFY(again.window->text().contains(QStringLiteral("echo \u3042")));
}

void TestCodePageChoice::unsavedEditsAreKept()
{
    fakes::WindowFixture f;
    f.window->setText(QStringLiteral("echo \u00c9\u00cd\u00bb"));   // 1252 for the bytes C9 CD BB
    f.window->editor()->moveCursor(QTextCursor::End);
    f.type(QStringLiteral(" typed"));
    // The text never came from a file, so it has to be turned back into bytes in the old page and
    // read in the new one. The typed part is ASCII, the same in both pages, and comes through
    // unchanged.
    f.trigger("mnuCodePage437");
    QVERIFY(f.window->text().startsWith(QStringLiteral("echo \u2554\u2550\u2557")));
    QVERIFY(f.window->text().contains(QStringLiteral("typed")));
    QVERIFY(f.window->isDirty());
    // The change can be undone like any other.
    f.window->editor()->undo();
    QVERIFY(f.window->text().startsWith(QStringLiteral("echo \u00c9\u00cd\u00bb")));
}

void TestCodePageChoice::whatTheOldPageCannotStoreStays()
{
    fakes::WindowFixture f;
    f.window->setText(QStringLiteral("echo \u4e2d"));   // typed, not in 1252
    f.trigger("mnuCodePage437");
    // U+4E2D has no byte in 1252, so there is nothing to read again in 437. One message names the
    // character, and both the text and the checked page stay as they were.
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QVERIFY(f.platform.messages.asked[0].text.contains(QStringLiteral("U+4e2d")));
    QCOMPARE(f.window->text(), QStringLiteral("echo \u4e2d"));
    QVERIFY(f.action("mnuCodePageSystem")->isChecked());
}

void TestCodePageChoice::newDocumentTakesTheDefault()
{
    fakes::WindowFixture f;
    f.trigger("mnuCodePage850");
    f.window->NewBatchFile();
    // The page belongs to the document: the 850 chosen for the old one must not pass to the new
    // one.
    QVERIFY(f.action("mnuCodePageSystem")->isChecked());
    QCOMPARE(f.window->document().codePage().name(), QStringLiteral("windows-1252"));
}

void TestCodePageChoice::aGuessIsOffered()
{
    fakes::WindowFixture f;
    const QString file = f.path("menu.bat");
    // Read as 850 the bytes draw a small menu: a double frame around a word ending in 9A, which is
    // a capital U with diaeresis. In 1252 the frame turns into accented letters and signs.
    QVERIFY(fakes::writeAll(file, QByteArray("echo \xc9\xcd\xcd\xbb\r\necho \xba Men\x9a \xba\r\necho \xc8\xcd\xcd\xbc\r\n")));
    // The label need not exist before the first offer, so a missing one counts as no offer.
    QVERIFY(f.window->findChild<QLabel*>("lblOffer") == nullptr || !f.window->status()->offerShown());
    f.window->OpenFile(file);
    // Nothing changes unasked: the text is as 1252 reads it.
    QVERIFY(f.window->text().startsWith(QStringLiteral("echo \u00c9\u00cd\u00cd\u00bb")));
    QVERIFY(f.window->status()->offerShown());
    auto* label = f.window->findChild<QLabel*>("lblOffer");
    auto* button = f.window->findChild<QToolButton*>("cmdOffer");
    // The question is split between a label and the button that accepts it; joined by a space they
    // must read as one sentence pair.
    QCOMPARE(label->text() + QLatin1Char(' ') + button->text(),
             QStringLiteral("This looks like code page 850. Re-read as 850?"));
    button->click();
    QVERIFY(!f.window->status()->offerShown());
    QVERIFY(f.window->text().startsWith(QStringLiteral("echo \u2554\u2550\u2550\u2557")));
    QCOMPARE(f.window->codePageNumber(), QStringLiteral("850"));
    QVERIFY(!f.window->isDirty());
    // One step of undo takes the page back with the text.
    f.window->editor()->undo();
    // An empty number stands for the System entry, so undo has to bring back the page as well as
    // the characters.
    QCOMPARE(f.window->codePageNumber(), QString());
    QVERIFY(f.window->text().startsWith(QStringLiteral("echo \u00c9\u00cd\u00cd\u00bb")));
    // Put away, it stays away; a plain file offers nothing.
    f.window->OpenFile(file);
    f.window->findChild<QToolButton*>("cmdOfferAway")->click();
    QVERIFY(!f.window->status()->offerShown());
    const QString plain = f.path("plain.bat");
    // E9 is a plausible accented letter in 1252, so a byte above 7F is not enough by itself to
    // bring up an offer.
    QVERIFY(fakes::writeAll(plain, QByteArray("echo caf\xe9\r\n")));
    f.window->OpenFile(plain);
    QVERIFY(!f.window->status()->offerShown());
}

void TestCodePageChoice::noOfferForAPageChosenBefore()
{
    fakes::WindowFixture f;
    const QString file = f.path("box.bat");
    // In 437 these four bytes are the top edge of a single-line frame, enough for an offer on the
    // first opening.
    QVERIFY(fakes::writeAll(file, QByteArray("echo \xda\xc4\xc4\xbf\r\n")));
    f.window->OpenFile(file);
    QVERIFY(f.window->status()->offerShown());
    f.trigger("mnuCodePage437");
    // Choosing a page from the menu answers the question too, so the offer goes without its own
    // button being pressed.
    QVERIFY(!f.window->status()->offerShown());
    // The next time the file opens in 437, as chosen: nothing to offer.
    f.trigger("mnuFileNew");
    f.window->OpenFile(file);
    QCOMPARE(f.window->codePageNumber(), QStringLiteral("437"));
    QVERIFY(!f.window->status()->offerShown());
}

QTEST_MAIN(TestCodePageChoice)
#include "tst_codepagechoice.moc"

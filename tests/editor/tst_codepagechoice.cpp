// SPDX-License-Identifier: GPL-3.0-or-later
// Options > Code Page: the file read again in the chosen page, the choice remembered for that
// file, unsaved edits kept, the page shown.
#include "platform/qt/forms.h"
#include "tests/fakes/windowfixture.h"

#include <QMenu>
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
    QCOMPARE(a->property(forms::HelpContextID).toInt(), 920);
    QCOMPARE(a->isChecked(), name == "System");
}

void TestCodePageChoice::fileIsReadAgainAndRemembered()
{
    fakes::WindowFixture f;
    const QString file = f.path("box.bat");
    const QByteArray bytes("echo \xc9\xcd\xbb\r\necho \x82\xa0\r\n");
    QVERIFY(fakes::writeAll(file, bytes));
    f.window->setBatchFilename(file);
    f.window->ReadBatchFileIntoEditor(file);
    QCOMPARE(f.window->document().codePage().name(), QStringLiteral("windows-1252"));

    f.trigger("mnuCodePage437");
    QCOMPARE(f.window->text(), QStringLiteral("echo \u2554\u2550\u2557\r\necho \u00e9\u00e1\r\n"));
    QVERIFY(!f.window->isDirty());
    QVERIFY(f.action("mnuCodePage437")->isChecked());
    QCOMPARE(f.window->document().codePage().name(), QStringLiteral("IBM437"));

    f.trigger("mnuCodePage932");
    QVERIFY(f.window->text().endsWith(QStringLiteral("echo \u3042\r\n")));

    // Saved untouched, the file keeps every byte.
    QVERIFY(f.window->WriteBatchFile(file, false));
    QVERIFY(fakes::readAll(file).startsWith(bytes));

    // The next window reads the file in the page chosen for it.
    fakes::WindowFixture again;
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
    QVERIFY(f.action("mnuCodePageSystem")->isChecked());
    QCOMPARE(f.window->document().codePage().name(), QStringLiteral("windows-1252"));
}

QTEST_MAIN(TestCodePageChoice)
#include "tst_codepagechoice.moc"

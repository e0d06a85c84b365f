// SPDX-License-Identifier: GPL-3.0-or-later
// The batch-aware editing features through the main window, on the reader's view of the text:
// folding of label sections and blocks.
#include "editor/batchedit.h"
#include "tests/fakes/windowfixture.h"

#include <QLineEdit>
#include <QTextBlock>
#include <QtTest>

using Fixture = fakes::WindowFixture;

namespace {

QString shown(const frmBatEditor& w)
{
    QStringList out;
    for (QTextBlock b = w.editor()->document()->begin(); b.isValid(); b = b.next())
        if (b.isVisible())
            out << QString::number(b.blockNumber());
    return out.join(u' ');
}

const QString Script = QStringLiteral(
    "@echo off\r\n"          // 0
    ":start\r\n"             // 1
    "if \"%1\"==\"\" (\r\n"  // 2
    "  echo none\r\n"        // 3
    ") else (\r\n"           // 4
    "  echo %1\r\n"          // 5
    ")\r\n"                  // 6
    "for %%f in (*.txt) do (\r\n"   // 7
    "  type \"%%f (copy)\"\r\n"     // 8
    ")\r\n"                  // 9
    ":end\r\n"               // 10
    "echo done");            // 11

} // namespace

class TestBatchFeatures : public QObject {
    Q_OBJECT
private slots:
    void foldsAsTheReaderSeesThem_data();
    void foldsAsTheReaderSeesThem();
    void foldAllKeepsFirstLines();
    void hiddenLinesAreSavedAndFound();
};

void TestBatchFeatures::foldsAsTheReaderSeesThem_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a label's section, to the next label") << 1 << "0 1 10 11";
    QTest::newRow("an IF block up to its \") else (\"") << 2 << "0 1 2 4 5 6 7 8 9 10 11";
    QTest::newRow("the ELSE block with its \")\"") << 4 << "0 1 2 3 4 7 8 9 10 11";
    QTest::newRow("a FOR body, not its set") << 7 << "0 1 2 3 4 5 6 7 10 11";
    QTest::newRow("the last section") << 10 << "0 1 2 3 4 5 6 7 8 9 10";
    QTest::newRow("a line inside a block") << 3 << "0 1 2 3 4 5 6 7 8 9 10 11";
    QTest::newRow("the closing line") << 9 << "0 1 2 3 4 5 6 7 8 9 10 11";
}

void TestBatchFeatures::foldsAsTheReaderSeesThem()
{
    QFETCH(int, line);
    QFETCH(QString, shown);
    Fixture f;
    f.window->setText(Script);
    f.window->batchEdit()->fold(line);
    QCOMPARE(::shown(*f.window), shown);
}

void TestBatchFeatures::foldAllKeepsFirstLines()
{
    Fixture f;
    f.window->setText(QStringLiteral("@echo off\r\nif a==b (\r\n echo x\r\n)\r\n:one\r\necho 1\r\n:two\r\necho 2"));
    f.trigger("mnuViewFoldAll");
    QCOMPARE(shown(*f.window), QStringLiteral("0 1 4 6"));
    f.trigger("mnuViewUnfoldAll");
    QCOMPARE(shown(*f.window), QStringLiteral("0 1 2 3 4 5 6 7"));
}

void TestBatchFeatures::hiddenLinesAreSavedAndFound()
{
    Fixture f;
    const QString bat = f.path(QStringLiteral("fold.bat"));
    fakes::writeAll(bat, Script.toLatin1());
    f.open(bat);
    f.trigger("mnuViewFoldAll");
    QCOMPARE(shown(*f.window), QStringLiteral("0 1 10"));
    f.type(QStringLiteral("rem "));
    f.trigger("mnuFileSave");
    QCOMPARE(fakes::readAll(bat), ("rem " + Script + "\r\n").toLatin1());
    // A find that lands in a hidden line opens its fold.
    f.window->findDialog()->setFindText(QStringLiteral("(copy)"));
    f.window->FindNext();
    QCOMPARE(f.window->editor()->textCursor().selectedText(), QStringLiteral("(copy)"));
    QVERIFY(f.window->editor()->textCursor().block().isVisible());
    QCOMPARE(shown(*f.window), QStringLiteral("0 1 2 3 4 5 6 7 8 9 10"));
    // Replace All sees the hidden lines of the other fold.
    f.window->batchEdit()->fold(10);
    f.window->findDialog()->txtReplace->setText(QStringLiteral("finished"));
    f.window->findDialog()->setFindText(QStringLiteral("done"));
    QCOMPARE(f.window->ReplaceAll(), 1);
    QVERIFY(f.window->text().contains(QLatin1String(":end\r\necho finished")));
}

QTEST_MAIN(TestBatchFeatures)
#include "tst_batchfeatures.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// Lines too long to show whole: broken into pieces for the widget only, the file's text coming
// back whole wherever it leaves the window (the clipboard), never written from the broken text.
#include "editor/batchedit.h"
#include "editor/frmFind.h"
#include "editor/longlines.h"
#include "tests/fakes/windowfixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using Fixture = fakes::WindowFixture;

namespace {

const QString crlf = QStringLiteral("\r\n");

QString line(int length, char16_t c = u'x') { return QString(length, QChar(c)); }

QString label(const Fixture& f, const char* name)
{
    const QLabel* l = f.window->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QString();
}

} // namespace

class TestLongLines : public QObject {
    Q_OBJECT
private slots:
    void linesAreBrokenAtTheBound_data();
    void linesAreBrokenAtTheBound();
    void breaksComeOutFromAnyLine();
    void aFileOfLongLinesOpensReadOnly_data();
    void aFileOfLongLinesOpensReadOnly();
    void findSpansTheBreaks_data();
    void findSpansTheBreaks();
    void longPiecesAreWrappedInView();
};

void TestLongLines::linesAreBrokenAtTheBound_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QList<int>>("pieces");   // lengths of the shown lines
    QTest::addColumn<int>("longestLine");      // 0: left whole
    const int b = int(editor::bound);
    QTest::newRow("just under") << line(b - 1) << QList<int>{b - 1} << 0;
    QTest::newRow("at the bound") << line(b) + crlf + line(3) << QList<int>{b, 3} << 0;
    QTest::newRow("just over") << line(b + 1) << QList<int>{b, 1} << 1;
    QTest::newRow("one among short ones") << QStringLiteral("a\r\n") + line(2 * b + 5) + QStringLiteral("\r\nb\r\n")
                                          << QList<int>{1, b, b, 5, 1, 0} << 2;
    QTest::newRow("the longest named") << line(b + 1) + crlf + line(3 * b) << QList<int>{b, 1, b, b, b} << 2;
    // A pair of surrogates stays on one shown line.
    QTest::newRow("surrogate pair at the cut") << line(b - 1) + QString::fromUtf16(u"\U0001F600") + line(3)
                                               << QList<int>{b - 1, 5} << 1;
}

void TestLongLines::linesAreBrokenAtTheBound()
{
    QFETCH(QString, lines);
    QFETCH(QList<int>, pieces);
    QFETCH(int, longestLine);
    QString shown = lines;
    const editor::Breaks breaks = editor::breakLongLines(shown);
    QList<int> lengths;
    for (const QStringView piece : QStringView(shown).split(u"\r\n"))
        lengths << int(piece.size());
    QCOMPARE(lengths, pieces);
    QCOMPARE(breaks.longestLine, longestLine);
    QCOMPARE(breaks.any(), longestLine != 0);
    QCOMPARE(editor::withoutBreaks(shown, 0, breaks), lines);
}

void TestLongLines::breaksComeOutFromAnyLine()
{
    // Shown lines: "a" | 4 | 4 | 2 | "b" | 4 | 1, in file lines 0, 1, 1, 1, 2, 3, 3.
    const QString lines = QStringLiteral("a\r\n1234567890\r\nb\r\n12345");
    QString shown = lines;
    const editor::Breaks breaks = editor::breakLongLines(shown, 4);
    QCOMPARE(shown, QStringLiteral("a\r\n1234\r\n5678\r\n90\r\nb\r\n1234\r\n5"));
    const QList<int> fileLines{0, 1, 1, 1, 2, 3, 3};
    for (int s = 0; s < fileLines.size(); ++s)
        QCOMPARE(editor::fileLine(s, breaks), fileLines[s]);
    const QList<int> firstShown{0, 1, 4, 5};
    for (int l = 0; l < firstShown.size(); ++l)
        QCOMPARE(editor::shownLine(l, breaks), firstShown[l]);
    // A selection from the middle of a broken line to the middle of another.
    QCOMPARE(editor::withoutBreaks(QStringLiteral("78\r\n90\r\nb\r\n12"), 2, breaks), QStringLiteral("7890\r\nb\r\n12"));
    QCOMPARE(editor::withoutBreaks(QStringLiteral("b\r\n1234\r\n5"), 4, breaks), QStringLiteral("b\r\n12345"));
}

void TestLongLines::aFileOfLongLinesOpensReadOnly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");   // "" when the file is shown as it is
    const int b = int(editor::bound);
    QTest::newRow("just under") << ("echo " + QByteArray(b - 5, 'x') + "\r\nrem\r\n") << QString();
    QTest::newRow("just over") << ("echo " + QByteArray(b - 4, 'x') + "\r\nrem\r\n")
                               << QStringLiteral("line 1 is %1 characters long").arg(b + 1);
    QTest::newRow("one long among short ones")
        << ("@echo off\r\nrem " + QByteArray(3 * b, 'y') + "\r\necho done\r\n")
        << QStringLiteral("line 2 is %1 characters long").arg(3 * b + 4);
    QTest::newRow("20 MB in one line") << QByteArray(20 * 1000 * 1000, 'z')
                                       << QStringLiteral("line 1 is 20000000 characters long");
}

void TestLongLines::aFileOfLongLinesOpensReadOnly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    Fixture f;
    f.window->show();
    const QString file = f.path(QStringLiteral("long.bat"));
    QVERIFY(fakes::writeAll(file, bytes));
    f.platform.dialogs.answers << file;
    f.trigger("mnuFileOpen");
    QCOMPARE(f.window->BatchFilename(), file);
    QToolBar* bar = f.window->findChild<QToolBar*>(QStringLiteral("barReadOnly"));
    QCOMPARE(f.window->editor()->isReadOnly(), !why.isEmpty());
    if (why.isEmpty()) {
        QVERIFY(!bar || !bar->isVisible());
        return;
    }
    QVERIFY(bar && bar->isVisible());
    QVERIFY2(label(f, "lblReadOnly").contains(why), qPrintable(label(f, "lblReadOnly")));
    QVERIFY(label(f, "lblReadOnly").contains(QStringLiteral("extra breaks that are not in the file")));
    // Edited, the text would be saved broken: no way to edit is offered.
    QVERIFY(!bar->findChild<QToolButton*>(QStringLiteral("cmdEditAnyway"))->isVisible());
    // No shown line is over the bound.
    QTextDocument* doc = f.window->editor()->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        QVERIFY(block.length() - 1 <= editor::bound);

    // Copy of all of it, across every break: the file's text.
    f.trigger("mnuEditAll");
    f.trigger("mnuEditCopy");
    // Each line is read with its CR LF, the last too.
    QString original = QString::fromLatin1(bytes);
    if (!original.endsWith(crlf))
        original += crlf;
    QVERIFY(f.platform.clipboard.content);
    QCOMPARE(f.platform.clipboard.content->size(), original.size());
    QVERIFY(*f.platform.clipboard.content == original);
    // A selection from just before the first break to just after it.
    QTextBlock first = doc->begin();
    while (first.length() - 1 < editor::bound)
        first = first.next();
    QTextCursor across(doc);
    across.setPosition(first.position() + first.length() - 3);
    across.setPosition(first.next().position() + 1, QTextCursor::KeepAnchor);
    f.window->editor()->setTextCursor(across);
    f.trigger("mnuEditCopy");
    const int start = first.position() + first.length() - 3 - first.blockNumber() * 2;   // CR LF before it
    QCOMPARE(f.platform.clipboard.content.value_or(QString()), original.mid(start, 3));

    // Nothing writes the broken text.
    f.platform.dialogs.answers << f.path(QStringLiteral("copy.bat"));
    f.trigger("mnuFileSaveAs");
    QVERIFY(!QFile::exists(f.path(QStringLiteral("copy.bat"))));
    QVERIFY(!f.platform.messages.asked.isEmpty());
    QVERIFY(f.platform.messages.asked.last().text.contains(QStringLiteral("extra line breaks")));
    f.trigger("mnuFileSave");
    QCOMPARE(fakes::readAll(file), bytes);
    QVERIFY(!f.window->isDirty());

    // Another file afterwards is shown and edited as ever.
    const QString plain = f.path(QStringLiteral("plain.bat"));
    QVERIFY(fakes::writeAll(plain, "echo a\r\n"));
    f.platform.dialogs.answers << plain;
    f.trigger("mnuFileOpen");
    QVERIFY(!f.window->editor()->isReadOnly());
    QVERIFY(bar->findChild<QToolButton*>(QStringLiteral("cmdEditAnyway"))->isVisibleTo(bar) || !bar->isVisible());
}

void TestLongLines::findSpansTheBreaks_data()
{
    QTest::addColumn<int>("at");   // where "needle" starts in the long line, from the bound
    QTest::addColumn<bool>("forward");
    QTest::newRow("across the first break") << -3 << true;
    QTest::newRow("across the first break, backward") << -3 << false;
    QTest::newRow("ending at the break") << -6 << true;
    QTest::newRow("starting at the break") << 0 << true;
    QTest::newRow("across the second break") << int(editor::bound) - 1 << true;
    QTest::newRow("across the second break, backward") << int(editor::bound) - 5 << false;
}

// A match that runs across a display break is found, and selected across it: the file's text.
void TestLongLines::findSpansTheBreaks()
{
    QFETCH(int, at);
    QFETCH(bool, forward);
    const int b = int(editor::bound);
    QByteArray longLine(3 * b + 10, 'x');
    const QByteArray needle = "needle";
    longLine.replace(b + at, needle.size(), needle);
    const QByteArray bytes = "rem needle first\r\n" + longLine + "\r\necho needle last\r\n";
    Fixture f;
    const QString file = f.path(QStringLiteral("long.bat"));
    QVERIFY(fakes::writeAll(file, bytes));
    f.platform.dialogs.answers << file;
    f.trigger("mnuFileOpen");
    QVERIFY(f.window->editor()->isReadOnly());
    QTextDocument* doc = f.window->editor()->document();
    // From the end of the first line (forward) or the start of the last (backward).
    QTextCursor start(doc);
    if (forward)
        start.setPosition(doc->begin().position() + doc->begin().length() - 1);
    else
        start.setPosition(doc->lastBlock().previous().position());
    f.window->editor()->setTextCursor(start);
    f.window->findDialog()->setFindText(QString::fromLatin1(needle));
    f.trigger(forward ? "mnuSearchFindNext" : "mnuSearchFindPrevious");
    const QTextCursor found = f.window->editor()->textCursor();
    QVERIFY(found.hasSelection());
    // The shown line 2 starts at the break: the match begins at b + at in the file's line 2.
    const QTextBlock second = doc->begin().next();
    const int breaksBefore = at >= 0 ? 1 : 0;
    QCOMPARE(found.selectionStart(), second.position() + b + at + breaksBefore);
    QCOMPARE(found.selectionEnd() - found.selectionStart(), int(needle.size()) + (at < 0 && at > -6 ? 1 : 0)
                                                                + (at > 0 && at + 6 > b ? 1 : 0));
    f.trigger("mnuEditCopy");
    QCOMPARE(f.platform.clipboard.content.value_or(QString()), QString::fromLatin1(needle));
    // And the next one is the one after it, in the file's order.
    f.trigger(forward ? "mnuSearchFindNext" : "mnuSearchFindPrevious");
    QCOMPARE(f.window->editor()->textCursor().block(), forward ? doc->lastBlock().previous() : doc->begin());
}

// A piece of a long line is laid out in rows of the view's width, word wrap off or not: drawn
// as one row of thousands of characters, each caret blink would shape and draw all of them.
void TestLongLines::longPiecesAreWrappedInView()
{
    const int b = int(editor::bound);
    Fixture f;
    f.window->resize(700, 500);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    qobject_cast<editor::BatchEdit*>(f.window->editor())->setWordWrap(false);
    const QString file = f.path(QStringLiteral("long.bat"));
    QVERIFY(fakes::writeAll(file, "set x=" + QByteArray(3 * b, 'y') + " & echo done\r\nrem short\r\n"));
    f.platform.dialogs.answers << file;
    f.trigger("mnuFileOpen");
    QPlainTextEdit* edit = f.window->editor();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    edit->repaint();
    const int width = edit->viewport()->width();
    int wrapped = 0;
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (block.length() - 1 < b || layout->lineCount() == 0)
            continue;
        QVERIFY(layout->lineCount() > 1);
        for (int i = 0; i < layout->lineCount(); ++i)
            QVERIFY(layout->lineAt(i).naturalTextWidth() <= width);
        ++wrapped;
    }
    QVERIFY(wrapped > 0);
    // Narrower, they are wrapped again at the new width.
    f.window->resize(f.window->width() - 150, 500);
    QTRY_VERIFY(edit->viewport()->width() < width);
    edit->repaint();
    const int narrower = edit->viewport()->width();
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
        for (int i = 0; i < block.layout()->lineCount(); ++i)
            QVERIFY(block.layout()->lineAt(i).naturalTextWidth() <= narrower);
}

QTEST_MAIN(TestLongLines)
#include "tst_longlines.moc"

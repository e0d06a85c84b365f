// SPDX-License-Identifier: GPL-3.0-or-later
// The text form of the document and what the user's edits may change of it: characters of the
// stand-in ranges that come from outside stay themselves, a line separator is a line break,
// files that are no text open read-only, a save that would change bytes the user did not edit
// asks first, the code page undoes with the text, and undo back to the saved text is unmodified.
#include "editor/standins.h"
#include "editor/statusfields.h"
#include "language/targetcheck.h"
#include "platform/ui.h"
#include "tests/fakes/windowfixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using Fixture = fakes::WindowFixture;

Q_DECLARE_METATYPE(std::vector<int>)

namespace {

QString label(const Fixture& f, const char* name)
{
    const QLabel* l = f.window->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QString();
}

void typeKey(QWidget* editor, const QString& text, Qt::Key key = Qt::Key_unknown,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(editor, &release);
}

// Opens the file of these bytes as the document.
void openFile(Fixture& f, const QString& file, const QByteArray& bytes)
{
    QVERIFY(fakes::writeAll(file, bytes));
    f.platform.dialogs.answers << file;
    f.trigger("mnuFileOpen");
    QCOMPARE(f.window->BatchFilename(), file);
}

} // namespace

class TestTextForm : public QObject {
    Q_OBJECT
private slots:
    void charactersFromOutsideStayThemselves_data();
    void charactersFromOutsideStayThemselves();
    void theReadersStandInsStillRoundTrip();
    void replaceKeepsWhatIsLiteral_data();
    void replaceKeepsWhatIsLiteral();
    void lineSeparatorKeysBreakTheLine_data();
    void lineSeparatorKeysBreakTheLine();
    void filesThatAreNoTextOpenReadOnly_data();
    void filesThatAreNoTextOpenReadOnly();
    void firstSaveSaysWhatItChanges_data();
    void firstSaveSaysWhatItChanges();
    void lineFeedsAreFoundLineByLine_data();
    void lineFeedsAreFoundLineByLine();
    void lineFeedInsideALineIsToldOf_data();
    void lineFeedInsideALineIsToldOf();
    void codePageUndoesWithTheText_data();
    void codePageUndoesWithTheText();
    void undoBackToTheSavedTextIsUnmodified();
};

void TestTextForm::charactersFromOutsideStayThemselves_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("character");
    QTest::addColumn<QString>("page");   // "" for the system's
    for (const char* how : {"paste", "type", "drop"}) {
        // Each of these once went into the file as what a stand-in stands for.
        for (const int c : {0xE000, 0xE00A, 0xE00D, 0xE028, 0xE029, 0xE0D0, 0xFDD0, 0xFDD1})
            QTest::newRow(qPrintable(QStringLiteral("%1 U+%2").arg(QLatin1String(how)).arg(c, 4, 16)))
                << QString::fromLatin1(how) << c << QString();
        // A lead byte of Shift JIS without its trail is kept as U+F781.
        QTest::newRow(qPrintable(QStringLiteral("%1 U+f781 in 932").arg(QLatin1String(how))))
            << QString::fromLatin1(how) << 0xF781 << QStringLiteral("932");
    }
}

void TestTextForm::charactersFromOutsideStayThemselves()
{
    QFETCH(QString, how);
    QFETCH(int, character);
    QFETCH(QString, page);
    Fixture f;
    const QString file = f.path(QStringLiteral("x.bat"));
    openFile(f, file, "echo looks harmless \r\n");
    if (!page.isEmpty())
        f.trigger(qPrintable(QStringLiteral("mnuCodePage") + page));
    QTextCursor at = f.window->editor()->textCursor();
    at.setPosition(20);
    f.window->editor()->setTextCursor(at);
    const QString inserted = QString(QChar(char16_t(character))) + QStringLiteral(" echo INJECTED");
    if (how == "paste") {
        f.platform.clipboard.content = inserted;
        f.trigger("mnuEditPaste");
    } else if (how == "type") {
        typeKey(f.window->editor(), inserted.left(1));
        f.type(inserted.mid(1));
    } else {
        QMimeData data;
        data.setText(inserted);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.window->editor()->viewport(), &enter);
        // The drop lands where the caret is moved by the drop's place: put it there first.
        const QPoint place = f.window->editor()->cursorRect(at).center();
        QDropEvent drop(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.window->editor()->viewport(), &drop);
    }
    // One line still, holding the character itself.
    QCOMPARE(f.window->editor()->document()->blockCount(), 2);
    QVERIFY(f.window->text().contains(inserted));
    // No code page stores it: the save refuses, naming it, and the file stays as it was.
    f.trigger("mnuFileSave");
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QVERIFY2(f.platform.messages.asked[0].text.contains(QStringLiteral("U+%1").arg(character, 4, 16)),
             qPrintable(f.platform.messages.asked[0].text));
    QCOMPARE(fakes::readAll(file), QByteArray("echo looks harmless \r\n"));
    QVERIFY(f.window->isDirty());
    // Nor is it taken for a line feed by the checks.
    QVERIFY(editor::linesWithLineFeeds(f.window->editor()->document()).empty());
    if (!page.isEmpty()) {
        // Nor is it taken for a byte by a change of the code page: the page stays.
        const QString before = f.window->text();
        f.trigger("mnuCodePage1252");
        QCOMPARE(f.platform.messages.asked.size(), 2);
        QVERIFY(f.platform.messages.asked[1].text.contains(QStringLiteral("U+%1").arg(character, 4, 16)));
        QCOMPARE(f.window->codePageNumber(), page);
        QCOMPARE(f.window->text(), before);
    }
}

// The same characters the reader made from bytes still write the bytes back, beside a literal.
void TestTextForm::theReadersStandInsStillRoundTrip()
{
    Fixture f;
    const QString file = f.path(QStringLiteral("b.bat"));
    const QByteArray bytes("a\0b\nc\r\n", 7);
    openFile(f, file, bytes);
    f.platform.clipboard.content = QString(QChar(0xE00D));
    // It holds a NUL, so it opens read-only: made editable.
    f.window->findChild<QToolButton*>(QStringLiteral("cmdEditAnyway"))->click();
    f.trigger("mnuEditPaste");
    QCOMPARE(f.window->text(), QStringLiteral("\uE00Da") + QChar(0) + QStringLiteral("b\nc\r\n"));
    f.trigger("mnuEditUndo");
    QCOMPARE(f.window->text(), QStringLiteral("a") + QChar(0) + QStringLiteral("b\nc\r\n"));
    f.platform.messages.answers << platform::mb::Ok;   // the line feed inside line 1: save anyway
    QVERIFY(f.window->WriteBatchFile(file, false));
    QCOMPARE(fakes::readAll(file), bytes);
}

void TestTextForm::replaceKeepsWhatIsLiteral_data()
{
    QTest::addColumn<QString>("pasted");        // at the start of "echo x x\r\n"
    QTest::addColumn<QString>("replacement");   // for each "x"
    QTest::addColumn<QString>("text");
    QTest::newRow("literal in the line") << QStringLiteral("\uE00D") << QStringLiteral("y")
                                         << QStringLiteral("\uE00Decho y y\r\n");
    QTest::newRow("literal in the replacement") << QString() << QStringLiteral("\uE00A")
                                                << QStringLiteral("echo \uE00A \uE00A\r\n");
}

void TestTextForm::replaceKeepsWhatIsLiteral()
{
    QFETCH(QString, pasted);
    QFETCH(QString, replacement);
    QFETCH(QString, text);
    Fixture f;
    const QString file = f.path(QStringLiteral("r.bat"));
    openFile(f, file, "echo x x\r\n");
    if (!pasted.isEmpty()) {
        f.platform.clipboard.content = pasted;
        f.trigger("mnuEditPaste");
    }
    editor::frmFind* find = f.window->findDialog();
    find->setFindText(QStringLiteral("x"));
    find->txtReplace->setText(replacement);
    QCOMPARE(f.window->ReplaceAll(), 2);
    QCOMPARE(f.window->text(), text);
    QVERIFY(editor::linesWithLineFeeds(f.window->editor()->document()).empty());
    f.trigger("mnuFileSave");
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QCOMPARE(fakes::readAll(file), QByteArray("echo x x\r\n"));
}

void TestTextForm::lineSeparatorKeysBreakTheLine_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << QStringLiteral("\r");
    QTest::newRow("Shift+keypad Enter") << int(Qt::Key_Enter) << int(Qt::ShiftModifier | Qt::KeypadModifier)
                                        << QStringLiteral("\r");
    QTest::newRow("a key that types U+2028") << int(Qt::Key_unknown) << 0 << QStringLiteral("\u2028");
    QTest::newRow("a key that types U+2029") << int(Qt::Key_unknown) << 0 << QStringLiteral("\u2029");
}

void TestTextForm::lineSeparatorKeysBreakTheLine()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    Fixture f;
    const QString file = f.path(QStringLiteral("s.bat"));
    openFile(f, file, "echo ab\r\n");
    QTextCursor at = f.window->editor()->textCursor();
    at.setPosition(6);
    f.window->editor()->setTextCursor(at);
    typeKey(f.window->editor(), text, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.window->text(), QStringLiteral("echo a\r\nb\r\n"));
    f.trigger("mnuFileSave");
    QVERIFY(f.platform.messages.asked.isEmpty());
    QCOMPARE(fakes::readAll(file), QByteArray("echo a\r\nb\r\n"));
}

void TestTextForm::filesThatAreNoTextOpenReadOnly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("why");
    QByteArray program("MZ\x90\0\x03\0\0\0\x04\0\0\0\xff\xff\0\0\r\x0e\x1f\xba\x0e\0\xb4\t\xcd!\r\n", 28);
    QTest::newRow("NUL bytes") << program << true << QStringLiteral("NUL");
    QTest::newRow("mostly control bytes") << QByteArray("\x01\x02\x03\x04\x05\x06 ab\x07\x08\r\n") << true
                                          << QStringLiteral("control");
    // Escapes, tabs, form feeds and ^Z belong in batch files.
    QTest::newRow("a batch with escapes") << QByteArray("\techo \x1b[1mbold\x1b[0m\r\n\x0c\r\n\x1a") << false
                                          << QString();
    QTest::newRow("plain text") << QByteArray("echo a\r\n") << false << QString();
}

void TestTextForm::filesThatAreNoTextOpenReadOnly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readOnly);
    QFETCH(QString, why);
    Fixture f;
    f.window->show();
    const QString file = f.path(QStringLiteral("p.exe"));
    openFile(f, file, bytes);
    QToolBar* bar = f.window->findChild<QToolBar*>(QStringLiteral("barReadOnly"));
    QCOMPARE(f.window->editor()->isReadOnly(), readOnly);
    QCOMPARE(bar && bar->isVisible(), readOnly);
    if (!readOnly)
        return;
    QVERIFY(label(f, "lblReadOnly").contains(why));
    QVERIFY(label(f, "lblReadOnly").contains(QStringLiteral("read-only")));
    // Neither typing nor the commands change it.
    typeKey(f.window->editor(), QStringLiteral("x"), Qt::Key_X);
    f.platform.clipboard.content = QStringLiteral("pasted");
    f.trigger("mnuEditPaste");
    QVERIFY(!f.window->isDirty());
    QVERIFY(!f.action("mnuEditPaste")->isEnabled());
    // Made editable on request.
    bar->findChild<QToolButton*>(QStringLiteral("cmdEditAnyway"))->click();
    QVERIFY(!f.window->editor()->isReadOnly());
    QVERIFY(!bar->isVisible());
    typeKey(f.window->editor(), QStringLiteral("x"), Qt::Key_X);
    QVERIFY(f.window->isDirty());
    // A new document is editable as ever.
    f.platform.messages.answers << platform::mb::No;
    f.trigger("mnuFileNew");
    QVERIFY(!f.window->editor()->isReadOnly());
    // So is a new one under a name that has no file yet, opened after a read-only one.
    openFile(f, file, bytes);
    QVERIFY(f.window->editor()->isReadOnly());
    f.platform.dialogs.answers << f.path(QStringLiteral("new.bat"));
    f.trigger("mnuFileOpen");
    QVERIFY(!f.window->editor()->isReadOnly());
    QVERIFY(!bar->isVisible());
}

void TestTextForm::firstSaveSaysWhatItChanges_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("said");      // "" when the save asks nothing
    QTest::addColumn<QByteArray>("saved");  // after an x typed at the start
    QTest::newRow("lone CR on line 2") << QByteArray("a\r\nb\rc\r\n") << QStringLiteral("line 2 ends in a carriage return")
                                       << QByteArray("xa\r\nb\r\nc\r\n");
    QTest::newRow("^Z without a break") << QByteArray("a\r\nb\r\n\x1a") << QStringLiteral("(^Z) at the end of line 3")
                                        << QByteArray("xa\r\nb\r\n\x1a\r\n");
    QTest::newRow("^Z with its break") << QByteArray("a\r\n\x1a\r\n") << QString() << QByteArray("xa\r\n\x1a\r\n");
    QTest::newRow("CR LF only") << QByteArray("a\r\nb\r\n") << QString() << QByteArray("xa\r\nb\r\n");
}

void TestTextForm::firstSaveSaysWhatItChanges()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    QFETCH(QByteArray, saved);
    Fixture f;
    const QString file = f.path(QStringLiteral("c.bat"));
    openFile(f, file, bytes);
    f.type(QStringLiteral("x"));
    if (said.isEmpty()) {
        f.trigger("mnuFileSave");
        QVERIFY(f.platform.messages.asked.isEmpty());
        QCOMPARE(fakes::readAll(file), saved);
        return;
    }
    f.platform.messages.answers << platform::mb::Cancel;
    f.trigger("mnuFileSave");
    QCOMPARE(f.platform.messages.asked.size(), 1);
    const fakes::AskedMessage& q = f.platform.messages.asked[0];
    QVERIFY2(q.text.contains(said) && q.text.contains(file) && q.text.contains(QStringLiteral("Save anyway")),
             qPrintable(q.text));
    QCOMPARE(q.style, platform::mb::OkCancel + platform::mb::Exclamation);
    // Cancel: nothing written, still modified.
    QCOMPARE(fakes::readAll(file), bytes);
    QVERIFY(f.window->isDirty());
    // Asked again at the next save; OK saves anyway.
    f.platform.messages.answers << platform::mb::Ok;
    f.trigger("mnuFileSave");
    QCOMPARE(f.platform.messages.asked.size(), 2);
    QCOMPARE(fakes::readAll(file), saved);
    QVERIFY(!f.window->isDirty());
    // Said once: the next save asks nothing.
    f.type(QStringLiteral("y"));
    f.trigger("mnuFileSave");
    QCOMPARE(f.platform.messages.asked.size(), 2);
    QCOMPARE(fakes::readAll(file), saved.left(1) + "y" + saved.mid(1));
}

void TestTextForm::lineFeedsAreFoundLineByLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("pasteAt");   // a literal U+E00A pasted there; -1: none
    QTest::addColumn<std::vector<int>>("lines");
    const QByteArray file("a\nb\r\nc\r\nd\ne\nf\r\n");
    QTest::newRow("two lines, one with two") << file << -1 << std::vector<int>{0, 2};
    QTest::newRow("a literal on a line of its own") << file << 4 << std::vector<int>{0, 2};
    QTest::newRow("a literal before the real one") << file << 7 << std::vector<int>{0, 2};
    QTest::newRow("none") << QByteArray("a\r\nb\r\n") << 0 << std::vector<int>{};
}

void TestTextForm::lineFeedsAreFoundLineByLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, pasteAt);
    Fixture f;
    openFile(f, f.path(QStringLiteral("n.bat")), bytes);
    if (pasteAt >= 0) {
        QTextCursor at = f.window->editor()->textCursor();
        at.setPosition(pasteAt);
        f.window->editor()->setTextCursor(at);
        f.platform.clipboard.content = QString(QChar(0xE00A));
        f.trigger("mnuEditPaste");
    }
    QTEST(editor::linesWithLineFeeds(f.window->editor()->document()), "lines");
    QCOMPARE(editor::linesWithLineFeeds(f.window->editor()->document(), 1).size(),
             std::min<std::size_t>(1, editor::linesWithLineFeeds(f.window->editor()->document()).size()));
}

void TestTextForm::lineFeedInsideALineIsToldOf_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    QTest::newRow("Save, Cancel") << QStringLiteral("save") << int(platform::mb::Cancel);
    QTest::newRow("Save, OK") << QStringLiteral("save") << int(platform::mb::Ok);
    QTest::newRow("Go batch, Cancel") << QStringLiteral("run") << int(platform::mb::Cancel);
}

void TestTextForm::lineFeedInsideALineIsToldOf()
{
    QFETCH(QString, how);
    QFETCH(int, answer);
    Fixture f;
    const QString file = f.path(QStringLiteral("l.bat"));
    const QByteArray bytes("echo a\r\necho looks harmless\necho INJECTED > injected.txt\r\n");
    openFile(f, file, bytes);
    QCOMPARE(f.window->editor()->document()->blockCount(), 3);
    QCOMPARE(editor::linesWithLineFeeds(f.window->editor()->document()), std::vector<int>{1});
    QCOMPARE(language::describe(language::lineFeedInLine(1)).left(9), QStringLiteral("Line 2: a"));
    f.type(QStringLiteral("rem "));
    f.platform.messages.answers << answer;
    if (how == "save") {
        f.trigger("mnuFileSave");
    } else {
        f.trigger("mnuRecRun");
        QVERIFY(f.platform.processes.started.empty());
    }
    QVERIFY(!f.platform.messages.asked.isEmpty());
    const fakes::AskedMessage& q = f.platform.messages.asked[0];
    QVERIFY2(q.text.contains(QStringLiteral("Line 2")) && q.text.contains(QStringLiteral("line break"))
                 && q.text.contains(how == "save" ? QStringLiteral("Save anyway") : QStringLiteral("Run anyway")),
             qPrintable(q.text));
    if (how == "save")
        QCOMPARE(fakes::readAll(file), answer == platform::mb::Ok ? "rem " + bytes : bytes);
}

void TestTextForm::codePageUndoesWithTheText_data()
{
    QTest::addColumn<bool>("edited");   // unsaved edits: the text is converted, else the file read again
    QTest::newRow("edited") << true;
    QTest::newRow("unedited") << false;
}

void TestTextForm::codePageUndoesWithTheText()
{
    QFETCH(bool, edited);
    Fixture f;
    const QString file = f.path(QStringLiteral("cafe.bat"));
    openFile(f, file, "echo caf\xe9\r\n");
    if (edited)
        f.type(QStringLiteral("x"));
    const QString before = f.window->text();
    f.trigger("mnuCodePage850");
    QCOMPARE(f.window->codePageNumber(), QStringLiteral("850"));
    // The console's page may stand beside it (Windows names it where it is another).
    QCOMPARE(label(f, "lblCodePage").section(QStringLiteral(" (console "), 0, 0), QStringLiteral("IBM850"));
    QVERIFY(f.window->text() != before);
    f.trigger("mnuEditUndo");
    QCOMPARE(f.window->text(), before);
    QCOMPARE(f.window->codePageNumber(), QString());
    QCOMPARE(f.window->document().codePage().name(), QStringLiteral("windows-1252"));
    QCOMPARE(label(f, "lblCodePage").section(QStringLiteral(" (console "), 0, 0), QStringLiteral("windows-1252"));
    QVERIFY(f.action("mnuCodePageSystem")->isChecked());
    // Unedited, the text read in the old page is a change from the file as last read.
    QVERIFY(f.window->isDirty());
    f.trigger("mnuEditRedo");
    QCOMPARE(f.window->codePageNumber(), QStringLiteral("850"));
    f.trigger("mnuEditUndo");
    // Saved after the undo: the bytes of the page the text is in, é as 0xE9.
    QVERIFY(f.window->WriteBatchFile(file, false));
    QCOMPARE(fakes::readAll(file), edited ? QByteArray("xecho caf\xe9\r\n") : QByteArray("echo caf\xe9\r\n"));
}

void TestTextForm::undoBackToTheSavedTextIsUnmodified()
{
    Fixture f;
    const QString file = f.path(QStringLiteral("u.bat"));
    openFile(f, file, "echo a\r\n");
    f.type(QStringLiteral("x"));
    QVERIFY(f.window->isDirty());
    QCOMPARE(label(f, "lblModified"), QStringLiteral("Modified"));
    f.trigger("mnuEditUndo");
    QVERIFY(!f.window->isDirty());
    QCOMPARE(label(f, "lblModified"), QString());
    f.trigger("mnuEditRedo");
    QVERIFY(f.window->isDirty());
    f.trigger("mnuFileSave");
    QVERIFY(!f.window->isDirty());
    f.type(QStringLiteral("y"));
    f.trigger("mnuEditUndo");
    QVERIFY(!f.window->isDirty());
    // Before the save: a text the file no longer holds.
    f.trigger("mnuEditUndo");
    QCOMPARE(f.window->text(), QStringLiteral("echo a\r\n"));
    QVERIFY(f.window->isDirty());
    // Closing asks, as for any unsaved change.
    f.platform.messages.answers << platform::mb::Cancel;
    QVERIFY(!f.window->SaveAndExit());
}

QTEST_MAIN(TestTextForm)
#include "tst_textform.moc"

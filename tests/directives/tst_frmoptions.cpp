// SPDX-License-Identifier: GPL-3.0-or-later
// The Batch File Options dialog, driven through the main window's Options > Batch file.
#include "app/frmBatEditor.h"
#include "directives/batchoptions.h"
#include "directives/frmOptions.h"
#include "tests/fakes/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using directives::frmOptions;

namespace {

// Drives the options dialog the way a user does: a test triggers the menu action on a real main
// window, acts on the controls while the dialog runs modally, and then compares the editor's text
// and modified state. The lambda handed to options() has to end the dialog with OK, Cancel or
// close(), because the menu action comes back only when the dialog is done. Results that must
// outlive the dialog are checked after options() returns. The last test leaves the dialog out and
// compares the window's rewrite of its document with the plain function working on the whole text.
const QString CRLF = QStringLiteral("\r\n");

struct Fixture : fakes::WindowFixture {
    Fixture() : WindowFixture(QString(), false) {}

    // The text as the document's file read from disk gives it: in the editor, not modified.
    // Texts that end in a line break (or are empty) come back as they are.
    void load(const QString& text)
    {
        const QString path = dir.filePath(QStringLiteral("t.bat"));
        window->setBatchFilename(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Written byte for byte in binary mode, so the line ends on disk are the ones in the text.
        // Characters outside Latin-1 would be lost here and fail the comparison below.
        f.write(text.toLatin1());
        f.close();
        // Empties the editor first, so the comparison below sees only what reading the file put
        // there.
        window->setText(QString());
        window->ReadBatchFileIntoEditor(path);
        // A failed check here leaves load() but not the calling test, which goes on although it
        // already counts as failed.
        QCOMPARE(window->text(), text);
        QVERIFY(!window->isDirty());
    }

    // Opens the dialog through the menu and runs act on it while it is shown modally.
    // Returns whether act ran; a dialog act leaves open is closed after a while.
    bool options(const std::function<void(frmOptions*)>& act)
    {
        bool ran = false;
        // Queued before the menu action because trigger() blocks while the dialog is open. The
        // zero timer then fires inside the dialog's own event loop, when the dialog is the active
        // modal widget.
        QTimer::singleShot(0, window.get(), [&] {
            auto* d = qobject_cast<frmOptions*>(QApplication::activeModalWidget());
            if (!d)
                return;
            // A check that fails inside act returns from the lambda before its closing call, and
            // the dialog would stay open for good. This timer ends it after five seconds. With the
            // dialog as context object, it is dropped if the dialog is destroyed earlier.
            QTimer::singleShot(5000, d, [d] { d->close(); });
            // Set before act runs: true means the dialog was found, not that act's checks passed.
            // Those report their failures themselves.
            ran = true;
            act(d);
        });
        window->findChild<QAction*>(QStringLiteral("mnuOptionsBatch"))->trigger();
        return ran;
    }
};

// Looks through all descendants, so the check boxes inside Frame1 are found from the dialog as
// well. For a missing control it logs the name and returns null.
template <typename T>
T* find(QWidget* d, const char* name)
{
    T* w = d->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qWarning("no control %s", name);
    return w;
}

// The values the dialog shows, taken out in one go. shownIn() fills the fields by position, so
// their order here must match its list; pause and ucase swapped would still compile.
struct Shown {
    QString title, usage;
    bool pause, ucase;
};

Shown shownIn(frmOptions* d)
{
    return {find<QLineEdit>(d, "txtTitle")->text(), find<directives::LimitedTextBox>(d, "txtUsage")->text(),
            find<QCheckBox>(d, "chkPause")->isChecked(), find<QCheckBox>(d, "chkUcase")->isChecked()};
}

} // namespace

// Qt Test runs the private slots in order; one ending in _data supplies the rows for the test of
// the same name. Each test makes its own Fixture, but the two usage box tests that paste go
// through the application's clipboard, which they share, so they set its content first.
class TestFrmOptions : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void keys();
    void fill_data();
    void fill();
    void ok_data();
    void ok();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void usageBoxStopsAt78();
    void usageBoxKeepsWhatIsTyped_data();
    void usageBoxKeepsWhatIsTyped();
    void longUsageFromTheTextSurvives();
    void largeTexts_data();
    void largeTexts();
    void rewriteCanBeUndone();
    void rewriteOfTheDocumentIsTheRewriteOfItsText_data();
    void rewriteOfTheDocumentIsTheRewriteOfItsText();
};

void TestFrmOptions::layout()
{
    Fixture f;
    QVERIFY(f.options([](frmOptions* d) {
        QCOMPARE(d->objectName(), QStringLiteral("frmOptions"));
        QCOMPARE(d->windowTitle(), QStringLiteral("Batch File Options"));
        QVERIFY(d->windowFlags() & Qt::WindowContextHelpButtonHint);
        QVERIFY(!(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(!d->windowIcon().isNull());
        QVERIFY(!d->OK());
        // Positions are given in twips, 1440 to the inch, and scaled by the screen's resolution.
        // At 96 dots per inch 15 twips make one pixel, so 5745 by 2715 twips is a dialog of 383 by
        // 181 pixels.
        const double dx = d->logicalDpiX() / 1440.0, dy = d->logicalDpiY() / 1440.0;
        QCOMPARE(d->size(), QSize(qRound(5745 * dx), qRound(2715 * dy)));
        // Equal minimum and maximum sizes mean the user cannot resize the dialog.
        QCOMPARE(d->minimumSize(), d->maximumSize());

        struct Control {
            const char* name;
            QString caption;
            QRect twips;
            int whatsThis;   // 0: no help numbers
        };
        // Positions are relative to the parent widget: chkUcase at (240, 270) is measured from the
        // corner of Frame1, not of the dialog. The text boxes have an empty caption because the
        // window starts without text to read directives from.
        const Control controls[] = {
            {"Label1", "Batch &Title:", {120, 120, 1095, 255}, 0},
            {"txtTitle", "", {1200, 120, 4455, 285}, 5030},
            {"Label2", "Batch &Usage:", {120, 480, 1095, 255}, 0},
            {"txtUsage", "", {1200, 480, 4455, 495}, 5040},
            {"Frame1", "Flags", {75, 1080, 5535, 1095}, 0},
            {"chkUcase", "&Make command line parameters uppercase.", {240, 270, 3975, 255}, 5050},
            {"chkPause", "&Pause for key after executing.", {240, 600, 2415, 255}, 5020},
            {"cmdOK", "OK", {3120, 2280, 1200, 345}, 5010},
            {"cmdCancel", "Cancel", {4440, 2280, 1200, 345}, 5000},
        };
        for (const Control& c : controls) {
            QWidget* w = find<QWidget>(d, c.name);
            QVERIFY2(w, c.name);
            QString caption;
            // Qt has no common caption property, so each kind of control is asked in its own way.
            // A control of another kind would leave the caption empty.
            if (auto* l = qobject_cast<QLabel*>(w))
                caption = l->text();
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                caption = b->text();
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                caption = g->title();
            else if (auto* e = qobject_cast<QLineEdit*>(w))
                caption = e->text();
            else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
                caption = t->toPlainText();
            QCOMPARE(caption, c.caption);
            // Each of the four numbers is rounded separately, as the expected geometry requires;
            // rounding the right or bottom edge instead could differ by a pixel at some
            // resolutions.
            const QRect px(qRound(c.twips.x() * dx), qRound(c.twips.y() * dy), qRound(c.twips.width() * dx),
                           qRound(c.twips.height() * dy));
            QCOMPARE(w->geometry(), px);
            if (c.whatsThis) {
                QCOMPARE(w->property("HelpContextID").toInt(), 3000);
                QCOMPARE(w->property("WhatsThisHelpID").toInt(), c.whatsThis);
            } else {
                // The labels and the frame must lack the property altogether; one holding 0 would
                // fail.
                QVERIFY(!w->property("WhatsThisHelpID").isValid());
            }
        }
        QCOMPARE(find<QWidget>(d, "chkUcase")->parentWidget(), find<QWidget>(d, "Frame1"));
        QCOMPARE(find<QWidget>(d, "chkPause")->parentWidget(), find<QWidget>(d, "Frame1"));
        QCOMPARE(find<QLabel>(d, "Label1")->buddy(), find<QWidget>(d, "txtTitle"));
        QCOMPARE(find<QLabel>(d, "Label2")->buddy(), find<QWidget>(d, "txtUsage"));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the title
        // would then press one of them.
        for (const char* b : {"cmdOK", "cmdCancel"}) {
            QVERIFY(!find<QPushButton>(d, b)->isDefault());
            QVERIFY(!find<QPushButton>(d, b)->autoDefault());
        }

        // Focus starts in the title and goes round in tab order.
        QCOMPARE(d->focusWidget(), find<QWidget>(d, "txtTitle"));
        QStringList order;
        QWidget* w = find<QWidget>(d, "txtTitle");
        // The focus chain is a ring that also holds widgets Tab does not stop at, such as labels.
        // The inner loop skips those, so six rounds collect the six stops in order.
        for (int i = 0; i < 6; ++i, w = w->nextInFocusChain()) {
            while (!(w->focusPolicy() & Qt::TabFocus))
                w = w->nextInFocusChain();
            order << w->objectName();
        }
        QCOMPARE(order, (QStringList{"txtTitle", "txtUsage", "chkUcase", "chkPause", "cmdOK", "cmdCancel"}));

        // Centred on the screen.
        const QRect screen = d->screen()->geometry();
        // Measured on the whole screen, not the part left free by task bars. The halves are whole
        // numbers: a dialog 383 wide on a screen 1920 wide starts at 768.
        QCOMPARE(d->x(), screen.left() + (screen.width() - d->width()) / 2);
        QCOMPARE(d->y(), screen.top() + (screen.height() - d->height()) / 2);
        d->close();
    }));
}

// Enter in the title and Esc anywhere press no button; Enter in the usage box starts a line.
void TestFrmOptions::keys()
{
    Fixture f;
    f.load(QStringLiteral("a\r\n"));
    bool stillOpen = false;
    QVERIFY(f.options([&](frmOptions* d) {
        auto* title = find<QLineEdit>(d, "txtTitle");
        QTest::keyClicks(title, QStringLiteral("T"));
        QTest::keyClick(title, Qt::Key_Return);
        QTest::keyClick(title, Qt::Key_Enter);
        // A QDialog closes on Esc by default. The key goes to the dialog itself and to both text
        // boxes, since each could handle it in its own way.
        QTest::keyClick(d, Qt::Key_Escape);
        QTest::keyClick(title, Qt::Key_Escape);
        auto* usage = find<directives::LimitedTextBox>(d, "txtUsage");
        QTest::keyClicks(usage, QStringLiteral("one"));
        QTest::keyClick(usage, Qt::Key_Return);
        QTest::keyClicks(usage, QStringLiteral("two"));
        QTest::keyClick(usage, Qt::Key_Escape);
        // Taken before OK is pressed, as the click ends the dialog; the value is checked once
        // options() has returned.
        stillOpen = d->isVisible() && !d->OK();
        find<QPushButton>(d, "cmdOK")->click();
    }));
    QVERIFY(stillOpen);
    // The break typed in the usage box goes into the text as it is, so the usage takes two lines
    // and the second has no REM. The title stands before the usage because each new directive goes
    // in as the second line, and the title is put in last.
    QCOMPARE(f.window->text(), QStringLiteral("a\r\nREM Title T\r\nREM Usage one\r\ntwo\r\n"));
}

void TestFrmOptions::fill_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("usage");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("ucase");
    QTest::newRow("empty") << "" << "" << "" << false << false;
    // Shows how loosely the text is read: a directive counts after @ or ECHO too, and in any
    // letter case. One space after the keyword belongs to the directive and the rest to the value,
    // so "title  Old " gives " Old " with a space at both ends.
    QTest::newRow("all four, any case, anywhere")
        << "@echo off\r\n@rem title  Old \r\nECHO REM PAUSE yes\r\nREM usage x.bat file\r\nrem UPPERCASE YES\r\n"
        << " Old " << "x.bat file" << true << true;
    // A trailing space or a shortened word is enough to leave a flag off.
    QTest::newRow("flags not exactly yes") << "REM PAUSE YES \r\nREM UPPERCASE Y\r\n" << "" << "" << false << false;
    QTest::newRow("first occurrence counts") << "REM TITLE one\r\nREM TITLE two\r\n" << "one" << "" << false
                                             << false;
}

// Tests reading alone: the controls are compared as they come up and the dialog is closed without
// OK.
void TestFrmOptions::fill()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, usage);
    QFETCH(bool, pause);
    QFETCH(bool, ucase);
    Fixture f;
    f.load(text);
    QVERIFY(f.options([&](frmOptions* d) {
        const Shown s = shownIn(d);
        QCOMPARE(s.title, title);
        QCOMPARE(s.usage, usage);
        QCOMPARE(s.pause, pause);
        QCOMPARE(s.ucase, ucase);
        d->close();
    }));
}

void TestFrmOptions::ok_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");   // typed over the shown title
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("ucase");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("dirty");
    QTest::newRow("empty, nothing set") << "" << "" << false << false << "" << false;
    // Directives are put in one after another, each as the second line. Uppercase comes first into
    // the empty text, Pause goes after it, and Title then goes between the two. No line break is
    // added at the end.
    QTest::newRow("empty, all set") << "" << "Demo" << true << true
                                    << "REM Uppercase Yes\r\nREM Title Demo\r\nREM Pause Yes" << true;
    QTest::newRow("lines go second") << "@ECHO OFF\r\necho\r\n" << "Demo" << true << false
                                     << "@ECHO OFF\r\nREM Title Demo\r\nREM Pause Yes\r\necho\r\n" << true;
    QTest::newRow("replaced at its place") << "a\r\nrem title old\r\nb\r\n" << "new" << false << false
                                           << "a\r\nREM Title new\r\nb\r\n" << true;
    // Writing back the same lines must not mark the document as modified.
    QTest::newRow("unchanged rewrite is no change") << "a\r\nREM Title T\r\nREM Pause Yes\r\n" << "T" << true
                                                    << false << "a\r\nREM Title T\r\nREM Pause Yes\r\n" << false;
    QTest::newRow("letter case rewritten") << "rem pause yes\r\n" << "" << true << false << "REM Pause Yes\r\n"
                                           << true;
    // Reading finds the directive behind the @, but writing looks for it only at the start of a
    // line. The old line therefore stays and a new one is added.
    QTest::newRow("reader and writer see different lines")
        << "@REM TITLE Old\r\n" << "New" << false << false << "@REM TITLE Old\r\nREM Title New\r\n" << true;
}

void TestFrmOptions::ok()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(bool, pause);
    QFETCH(bool, ucase);
    QFETCH(QString, result);
    QFETCH(bool, dirty);
    Fixture f;
    f.load(text);
    QVERIFY(f.options([&](frmOptions* d) {
        auto* t = find<QLineEdit>(d, "txtTitle");
        t->selectAll();
        QTest::keyClicks(t, title);
        // Typing an empty string sends no keys, so the selected old title would stay in the box;
        // it has to be cleared explicitly.
        if (title.isEmpty())
            t->clear();
        find<QCheckBox>(d, "chkPause")->setChecked(pause);
        find<QCheckBox>(d, "chkUcase")->setChecked(ucase);
        find<QPushButton>(d, "cmdOK")->click();
    }));
    QCOMPARE(f.window->text(), result);
    QCOMPARE(f.window->isDirty(), dirty);

    // The next use starts afresh, from the text as it now is.
    QVERIFY(f.options([&](frmOptions* d) {
        // The title is left out of this second look: in the row with @REM the old line comes
        // first, so the dialog would show "Old" again and not the title just typed.
        QVERIFY(!d->OK());
        QCOMPARE(shownIn(d).pause, pause);
        QCOMPARE(shownIn(d).ucase, ucase);
        d->close();
    }));
}

void TestFrmOptions::cancelChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("close box") << "close";
}

void TestFrmOptions::cancelChangesNothing()
{
    QFETCH(QString, how);
    Fixture f;
    // Lower-case directives make a stray write visible, since writing would change their letter
    // case even if the values stayed the same.
    const QString text = QStringLiteral("rem title old\r\nrem pause yes\r\n");
    f.load(text);
    QVERIFY(f.options([&](frmOptions* d) {
        // All four controls are set to something other than what the text says, so any one of them
        // written back would show.
        find<QLineEdit>(d, "txtTitle")->setText(QStringLiteral("new"));
        find<directives::LimitedTextBox>(d, "txtUsage")->setText(QStringLiteral("u"));
        find<QCheckBox>(d, "chkPause")->setChecked(false);
        find<QCheckBox>(d, "chkUcase")->setChecked(true);
        if (how == QLatin1String("cancel"))
            find<QPushButton>(d, "cmdCancel")->click();
        else
            d->close();
    }));
    QCOMPARE(f.window->text(), text);
    QVERIFY(!f.window->isDirty());
}

void TestFrmOptions::usageBoxStopsAt78()
{
    Fixture f;
    QVERIFY(f.options([&](frmOptions* d) {
        auto* usage = find<directives::LimitedTextBox>(d, "txtUsage");
        QTest::keyClicks(usage, QString(70, QLatin1Char('a')));
        QTest::keyClick(usage, Qt::Key_Return);   // a break counts two
        // 70 characters and a break of two leave room for six, so the last four of the ten are
        // refused.
        QTest::keyClicks(usage, QString(10, QLatin1Char('b')));
        QCOMPARE(usage->text(), QString(70, QLatin1Char('a')) + CRLF + QString(6, QLatin1Char('b')));
        QTest::keyClick(usage, Qt::Key_Return);   // no room left for a break
        QTest::keyClick(usage, Qt::Key_Backspace);
        QTest::keyClick(usage, Qt::Key_Return);   // one character free: still no room
        // Backspace brought the length from 78 to 77. The break needs two and is refused, "c"
        // takes the last place and "d" is refused.
        QTest::keyClicks(usage, QStringLiteral("cd"));
        QCOMPARE(usage->length(), qsizetype(78));
        QCOMPARE(usage->text(), QString(70, QLatin1Char('a')) + CRLF + QStringLiteral("bbbbbc"));

        // Pasting fills the room left and no more; over a selection it replaces it.
        usage->setText(QString(75, QLatin1Char('x')));
        usage->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(QStringLiteral("123456"));
        usage->paste();
        QCOMPARE(usage->text(), QString(75, QLatin1Char('x')) + QStringLiteral("123"));
        // What the selection holds is freed before the room is counted: with all 78 characters
        // selected, the six pasted ones go in whole.
        usage->selectAll();
        usage->paste();
        QCOMPARE(usage->text(), QStringLiteral("123456"));
        d->close();
    }));
}

void TestFrmOptions::usageBoxKeepsWhatIsTyped_data()
{
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    // Characters of the stand-in ranges, typed or pasted, are the user's own: never a line end.
    for (const bool paste : {false, true}) {
        const char* how = paste ? "pasted" : "typed";
        // U+E00D and U+E00A are the characters that make a line break when typed into the main
        // editor, as the last test shows. The usage box must hand them back unchanged.
        for (const char16_t c : {char16_t(0xE00A), char16_t(0xE00D), char16_t(0xE000)})
            QTest::newRow(qPrintable(QStringLiteral("%1 U+%2").arg(QLatin1String(how)).arg(int(c), 4, 16)))
                << paste << QStringLiteral("a") + QChar(c) + QStringLiteral("b") << QStringLiteral("a") + QChar(c) + QStringLiteral("b");
    }
    // 74 characters, a break of two and two more letters come to exactly 78, so nothing may be cut
    // off.
    QTest::newRow("pasted CR LF counts two") << true << QString(74, QLatin1Char('x')) + QStringLiteral("\r\nyz")
                                             << QString(74, QLatin1Char('x')) + CRLF + QStringLiteral("yz");
}

void TestFrmOptions::usageBoxKeepsWhatIsTyped()
{
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(QString, text);
    Fixture f;
    QVERIFY(f.options([&](frmOptions* d) {
        auto* usage = find<directives::LimitedTextBox>(d, "txtUsage");
        if (paste) {
            QApplication::clipboard()->setText(input);
            usage->paste();
        } else {
            // The characters are sent as the text of a key event without a real key code, because
            // no key stands for a private-use character.
            for (const QChar c : input)
                QTest::sendKeyEvent(QTest::Click, usage, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QCOMPARE(usage->text(), text);
        d->close();
    }));
}

// A usage longer than the box allows, read from the text, is shown and written back whole.
void TestFrmOptions::longUsageFromTheTextSurvives()
{
    Fixture f;
    const QString usage(120, QLatin1Char('u'));
    f.load(QStringLiteral("a\r\nREM Usage ") + usage + CRLF);
    QVERIFY(f.options([&](frmOptions* d) {
        auto* box = find<directives::LimitedTextBox>(d, "txtUsage");
        QCOMPARE(box->text(), usage);
        box->moveCursor(QTextCursor::End);
        // The limit of 78 applies to what is entered, not to what is loaded: with 120 characters
        // there is no room left, yet nothing already there is cut.
        QTest::keyClicks(box, QStringLiteral("zz"));   // full: nothing more goes in
        QCOMPARE(box->text(), usage);
        find<QCheckBox>(d, "chkPause")->setChecked(true);
        find<QPushButton>(d, "cmdOK")->click();
    }));
    QCOMPARE(f.window->text(), QStringLiteral("a\r\nREM Pause Yes\r\nREM Usage ") + usage + CRLF);
}

void TestFrmOptions::largeTexts_data()
{
    QTest::addColumn<QString>("shape");
    QTest::newRow("100,000 lines") << "lines";
    QTest::newRow("one line of 100,000 characters") << "long line";
}

// Beyond 16-bit sizes only the directive lines change: nothing cut, nothing wrapped around.
void TestFrmOptions::largeTexts()
{
    QFETCH(QString, shape);
    QStringList lines;
    if (shape == QLatin1String("lines")) {
        for (int i = 0; i < 100000; ++i)
            lines << QStringLiteral("echo %1").arg(i);
        lines[90000] = QStringLiteral("rem title old");
        lines[99990] = QStringLiteral("REM PAUSE no");
    } else {
        lines << QStringLiteral("@echo off")
              << QStringLiteral("rem title ") + QString(100000, QLatin1Char('t')) << QString(100000, QLatin1Char('x'))
              << QStringLiteral("REM PAUSE no");
    }
    // An empty last item makes the joined text end in a line break.
    lines << QString();
    Fixture f;
    // A file of lines that long opens read-only, shown in pieces: the same text comes as typed.
    if (shape == QLatin1String("lines"))
        f.load(lines.join(CRLF));
    else
        f.window->setText(lines.join(CRLF));
    // "rem title " is ten characters long, so the title starts at index 10.
    const QString title = lines[shape == QLatin1String("lines") ? 90000 : 1].mid(10);
    QVERIFY(f.options([&](frmOptions* d) {
        // A QLineEdit holds 32,767 characters unless its limit is raised, so the title of 100,000
        // also shows that the box does not cut it.
        QCOMPARE(find<QLineEdit>(d, "txtTitle")->text(), title);
        find<QCheckBox>(d, "chkPause")->setChecked(true);
        find<QPushButton>(d, "cmdOK")->click();
    }));
    QStringList expected = lines;
    // Pause is switched on and the title kept, yet the title's line changes too: its "rem title"
    // is written back as "REM Title".
    for (QString& l : expected) {
        if (l == QLatin1String("REM PAUSE no"))
            l = QStringLiteral("REM Pause Yes");
        else if (l.startsWith(QLatin1String("rem title ")))
            l = QStringLiteral("REM Title ") + title;
    }
    const QString result = f.window->text();
    // The sizes come first, as two numbers say more about a failure than two huge texts. The texts
    // themselves are compared only as equal or not.
    QCOMPARE(result.size(), expected.join(CRLF).size());
    QVERIFY(result == expected.join(CRLF));
    QVERIFY(f.window->isDirty());
}

void TestFrmOptions::rewriteCanBeUndone()
{
    Fixture f;
    f.load(QStringLiteral("@echo off\r\necho x\r\n"));
    QVERIFY(f.options([&](frmOptions* d) {
        find<QCheckBox>(d, "chkPause")->setChecked(true);
        find<QPushButton>(d, "cmdOK")->click();
    }));
    QCOMPARE(f.window->text(), QStringLiteral("@echo off\r\nREM Pause Yes\r\necho x\r\n"));
    // A single undo has to take back the whole rewrite.
    f.window->editor()->undo();
    QCOMPARE(f.window->text(), QStringLiteral("@echo off\r\necho x\r\n"));
}

// The window changes only the lines that differ, in the document itself: the text it gives is
// the writer's on the whole text, at the start, inside and at the end of the text, and one undo
// gives the text back.
void TestFrmOptions::rewriteOfTheDocumentIsTheRewriteOfItsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");   // put into the first line as typed, before the rewrite
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("usage");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("ucase");
    const QString none;
    QTest::newRow("empty, all set") << "" << none << "T" << "u" << true << true;
    // With an empty title the directive is removed, not written without a value, and here nothing
    // is left of the text.
    QTest::newRow("only line removed") << "REM Title x" << none << "" << "" << false << false;
    QTest::newRow("last line removed") << "a\r\nREM Title x" << none << "" << "" << false << false;
    QTest::newRow("last line replaced") << "a\r\nrem pause no" << none << "" << "" << true << false;
    QTest::newRow("first line removed") << "REM Title x\r\nb\r\n" << none << "" << "" << false << false;
    QTest::newRow("added after the only line") << "a" << none << "T" << "" << false << false;
    QTest::newRow("usage of two lines") << "a\r\nb" << none << "" << "one\r\ntwo" << false << false;
    QTest::newRow("all four, far apart")
        << "@echo off\r\nx\r\nrem uppercase no\r\ny\r\nrem title a\r\nz\r\nREM USAGE old\r\nw\r\nrem pause no\r\n"
        << none << "b" << "" << true << true;
    QTest::newRow("first line gone, lines added after the next")
        << "rem usage u\r\nb\r\nc" << none << "T" << "" << true << false;
    // A rewrite that alters nothing takes the short way out of the test, where no undo step may
    // have been added.
    QTest::newRow("nothing to change") << "a\r\nREM Title T\r\n" << none << "T" << "" << false << false;
    // Private-use characters typed where the widget keeps its stand-ins for CR and LF make a line
    // break of the text inside one of the widget's lines.
    QTest::newRow("a break inside a widget line") << "a\r\nrem title x\r\n" << QStringLiteral("p\uE00D\uE00Aq")
                                                  << "" << "" << true << false;
}

void TestFrmOptions::rewriteOfTheDocumentIsTheRewriteOfItsText()
{
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(QString, title);
    QFETCH(QString, usage);
    QFETCH(bool, pause);
    QFETCH(bool, ucase);
    Fixture f;
    f.window->setText(text);
    QTextDocument* document = f.window->editor()->document();
    if (!typed.isEmpty()) {
        // A new cursor stands at the start of the document. In the row that types something, the
        // text then begins "p", break, "qa", while the editor still holds "p" to "a" as one line,
        // so line numbers of text and editor no longer agree.
        QTextCursor(document).insertText(typed);
        text = f.window->text();
    }
    // Counted after the typing, so that only the rewrite's own step shows up in the later
    // comparisons.
    const int steps = document->availableUndoSteps();
    // The expected text comes from the function that works on a plain string; the window's method
    // of the same name has to reach the same result by editing its document.
    const QString expected = directives::WriteBatchOptions(text, title, usage, pause, ucase);
    f.window->WriteBatchOptions(title, usage, pause, ucase);
    QCOMPARE(f.window->text(), expected);
    // Without a change there is nothing to undo: an undo here would take back the typing before
    // the rewrite, if there was any.
    if (expected == text) {
        QCOMPARE(document->availableUndoSteps(), steps);
        return;
    }
    f.window->editor()->undo();
    QCOMPARE(f.window->text(), text);
    // Back at the earlier count, the rewrite was exactly one step.
    QCOMPARE(document->availableUndoSteps(), steps);
    f.window->editor()->redo();
    QCOMPARE(f.window->text(), expected);
}

// Supplies main() with the application object that widgets and clipboard need. The moc file is
// included below because the test class is declared in this source file.
QTEST_MAIN(TestFrmOptions)
#include "tst_frmoptions.moc"

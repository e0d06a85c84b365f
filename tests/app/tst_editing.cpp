// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's everyday commands through the main window: the menus they stand in, Undo and
// Redo, find and replace, Go to Line, recent files, drops, the remembered view and options,
// and the status bar.
#include "editor/frmGoToLine.h"
#include "editor/recentfiles.h"
#include "tests/fakes/windowfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBlock>
#include "platform/codepages.h"

#include <QDir>
#include <QtTest>

using fakes::writeAll;
using Fixture = fakes::WindowFixture;

namespace {

// Gives the text of a status bar label, or an empty string when it is missing or hidden, so a test
// can check for "not shown" by comparing with an empty text.
QString label(const Fixture& f, const char* name)
{
    const QLabel* l = f.window->findChild<QLabel*>(QString::fromLatin1(name));
    // isVisibleTo asks whether the label would show if the window did, so this also works while
    // the window itself is not on screen.
    return l && l->isVisibleTo(f.window.get()) ? l->text() : QString();
}

// The passing message of the status bar, where find and replace report; the permanent labels are
// read with label().
QString message(const Fixture& f) { return f.window->statusBar()->currentMessage(); }

// Lists a menu by object names and not captions, so tests of the order do not depend on wording.
// Separators become "-" and can be matched like items.
QStringList namesIn(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return out;
}

// Finds the letter after a single ampersand, in upper case so that "&f" and "&F" count as the same
// key. "Print Pre&view..." gives V; a caption without a key gives a null QChar.
QChar accessKey(const QString& caption)
{
    // Stops one short of the end because the character after the ampersand is read too; a lone
    // ampersand at the end gives no key.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i)
        if (caption.at(i) == u'&') {
            if (caption.at(i + 1) != u'&')
                return caption.at(i + 1).toUpper();
            // A doubled ampersand is a literal one. Skipping its second half keeps it from being
            // taken for a marker: in "A && &B" the key is B.
            ++i;
        }
    return QChar();
}

// Sets up the find dialog without starting a search. Both options are set each time, so one ticked
// by an earlier step is cleared unless it is asked for again.
void find(Fixture& f, const QString& text, bool matchCase = false, bool wholeWord = false)
{
    editor::frmFind* d = f.window->findDialog();
    d->setFindText(text);
    d->chkMatchCase->setChecked(matchCase);
    d->chkWholeWord->setChecked(wholeWord);
}

// Plays a whole drag in the order a widget expects: enter, move, drop. sendEvent returns after the
// event is handled, so results can be checked at once, and the mime data need only outlive this
// call.
void drop(QWidget* target, QMimeData& mime)
{
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

} // namespace

// The tests drive the window by triggering its actions and read the results from the text, the
// caret, the labels and the fake platform's record of questions. A fixture keeps its settings
// while it lives, so a second window built on its services acts as the next start of the program.
class TestEditing : public QObject {
    Q_OBJECT
private slots:
    void newItems_data();
    void newItems();
    void menusKeepTheirOrderAndKeys();
    void undoRedo();
    void contextMenuOffersUndo();
    void findNextAndPrevious();
    void findRefusesAnEmptyText();
    void replaceOneThenNext();
    void replaceAllIsOneUndoStep();
    void goToLine();
    void recentFiles();
    void recentFileMissing();
    void recentFileAsksAboutChanges();
    void droppedFileOpensThroughTheQuestion();
    void viewAndOptionsAreRemembered();
    void zoomCommands();
    void statusBar();
    void consoleCodePageBeside_data();
    void consoleCodePageBeside();
    void lineEndsOfTheFileAsRead_data();
    void lineEndsOfTheFileAsRead();
};

// One row for each item: object name, caption with its access key, shortcuts in order, and help
// number. The object names are also what the other tests use to trigger the commands.
void TestEditing::newItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcuts");
    QTest::addColumn<int>("help");
    QTest::newRow("undo") << "mnuEditUndo" << "&Undo" << "Ctrl+Z" << 710;
    QTest::newRow("redo") << "mnuEditRedo" << "&Redo" << "Ctrl+Y, Ctrl+Shift+Z" << 711;
    QTest::newRow("find") << "mnuSearchFind" << "&Find..." << "Ctrl+F" << 701;
    QTest::newRow("find next") << "mnuSearchFindNext" << "Find &Next" << "F3" << 702;
    QTest::newRow("find previous") << "mnuSearchFindPrevious" << "Find &Previous" << "Shift+F3" << 703;
    QTest::newRow("replace") << "mnuSearchReplace" << "&Replace..." << "Ctrl+H" << 704;
    QTest::newRow("go to line") << "mnuSearchGoTo" << "&Go to Line..." << "Ctrl+L" << 705;
    QTest::newRow("line numbers") << "mnuViewLineNumbers" << "&Line Numbers" << "" << 731;
    QTest::newRow("current line") << "mnuViewCurrentLine" << "Highlight &Current Line" << "" << 732;
    QTest::newRow("status bar") << "mnuViewStatusBar" << "&Status Bar" << "" << 733;
    QTest::newRow("font") << "mnuOptionsFont" << "&Font..." << "" << 750;
    QTest::newRow("word wrap") << "mnuOptionsWordWrap" << "&Word Wrap" << "" << 751;
    // Two shortcuts, joined as the test joins them. The second reaches the command without Shift
    // on keyboards where plus and equals share a key.
    QTest::newRow("zoom in") << "mnuOptionsZoomIn" << "Zoom &In" << "Ctrl++, Ctrl+=" << 752;
    QTest::newRow("zoom out") << "mnuOptionsZoomOut" << "Zoom &Out" << "Ctrl+-" << 753;
    QTest::newRow("reset zoom") << "mnuOptionsZoomReset" << "&Reset Zoom" << "Ctrl+0" << 754;
    QTest::newRow("print") << "mnuFilePrint" << "&Print..." << "Ctrl+P" << 800;
    QTest::newRow("print preview") << "mnuFilePrintPreview" << "Print Pre&view..." << "Ctrl+Shift+P" << 801;
    QTest::newRow("new window") << "mnuFileNewWindow" << "New &Window" << "Ctrl+Shift+N" << 802;
    QTest::newRow("open called file") << "mnuFileOpenCalled" << "Open &Called File" << "F12" << 803;
    QTest::newRow("fold all") << "mnuViewFoldAll" << "&Fold All" << "" << 810;
    QTest::newRow("unfold all") << "mnuViewUnfoldAll" << "&Unfold All" << "" << 811;
    QTest::newRow("outline") << "mnuViewOutline" << "&Outline" << "" << 815;
}

void TestEditing::newItems()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcuts);
    QFETCH(int, help);
    Fixture f;
    // Looked up by object name, so renaming an action fails here first, with a null pointer caught
    // by the next check.
    QAction* a = f.window->findChild<QAction*>(name);
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    QStringList keys;
    // toString gives the portable form by default, so the expected text is the same on each
    // platform and in each language.
    for (const QKeySequence& k : a->shortcuts())
        keys << k.toString();
    QCOMPARE(keys.join(QStringLiteral(", ")), shortcuts);
    // A missing property reads as 0, which no row expects, so an item without a help number fails
    // too.
    QCOMPARE(a->property("HelpContextID").toInt(), help);
}

// The items of the original menus keep their order among the new ones, and no menu offers an
// access key twice.
void TestEditing::menusKeepTheirOrderAndKeys()
{
    Fixture f;
    // The expected items with their separators. New items may stand between them, but the relative
    // order must hold.
    const QList<QPair<QString, QStringList>> original = {
        {"mnuFile", {"mnuFileNew", "mnuFileOpen", "mnuFileSave", "mnuFileSaveAs", "-", "mnuFileExit"}},
        {"mnuEdit", {"mnuEditCopy", "mnuEditCut", "mnuEditPaste", "-", "mnuEditAll", "-", "mnuEditCopyTo",
                     "mnuEditPasteFrom"}},
        {"mnuOptions", {"mnuOptionsBatch"}},
        {"mnuRec", {"mnuRecRun", "mnuDOSShell", "mnuRecStart"}},
        {"mnuHelp", {"mnuHelpContents", "mnuHelpSearch", "-", "mnuHelpAbout"}},
    };
    for (const auto& [menuName, items] : original) {
        const QMenu* menu = f.window->findChild<QMenu*>(menuName);
        QVERIFY(menu);
        const QStringList names = namesIn(menu);
        qsizetype at = 0;
        for (const QString& item : items) {
            // The search starts after the previous match, which turns a lookup into a check of
            // order. For "a, b" the menu "a, x, b" passes; in "b, a" the item a is found at 1, b
            // is sought from 2 on, and the result is -1.
            at = names.indexOf(item, at);
            QVERIFY2(at >= 0, qPrintable(menuName + QStringLiteral(": ") + item + QStringLiteral(" out of order in ")
                                         + names.join(u' ')));
            // Steps past the match, so that a second "-" in the list needs a second separator in
            // the menu.
            ++at;
        }
    }
    // The second half gathers the menus of the bar while checking the bar's own keys, then checks
    // the items inside each.
    QList<const QMenu*> menus;
    QSet<QChar> barKeys;
    for (QAction* m : f.window->menuBar()->actions()) {
        const QChar key = accessKey(m->text());
        QVERIFY2(!barKeys.contains(key), qPrintable(m->text()));
        barKeys.insert(key);
        menus << m->menu();
    }
    // Repeated keys have already failed above, so this is also the number of menus in the bar.
    // Adding a menu means changing it.
    QCOMPARE(barKeys.size(), 7);
    for (const QMenu* menu : menus) {
        // A fresh set for each menu: two menus may use the same letter, since one menu is open at
        // a time.
        QSet<QChar> keys;
        for (const QAction* a : menu->actions()) {
            // Separators have no key, and the recent files are numbered and carry file names in
            // their captions, so neither follows the rule for letters.
            if (a->isSeparator() || a->objectName().startsWith(QLatin1String("mnuFileRecent")))
                continue;
            const QChar key = accessKey(a->text());
            // A missing key is an error of its own. Without this check the first item lacking one
            // would pass as a null character.
            QVERIFY2(!key.isNull(), qPrintable(a->text()));
            QVERIFY2(!keys.contains(key), qPrintable(menu->objectName() + QStringLiteral(": ") + a->text()));
            keys.insert(key);
        }
    }
}

// Follows the enabled state of both commands along with the text, as a command left enabled with
// nothing to undo would mislead the user.
void TestEditing::undoRedo()
{
    Fixture f;
    QAction* undo = f.action("mnuEditUndo");
    QAction* redo = f.action("mnuEditRedo");
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    f.type(QStringLiteral("echo"));
    QVERIFY(undo->isEnabled());
    undo->trigger();
    // The whole typed word goes in one step, back to the empty document.
    QCOMPARE(f.window->text(), QString());
    QVERIFY(redo->isEnabled());
    redo->trigger();
    QCOMPARE(f.window->text(), QStringLiteral("echo"));
    QVERIFY(!redo->isEnabled());
    // A file read starts a new history.
    writeAll(f.path(QStringLiteral("a.bat")), "cls\r\n");
    f.platform.dialogs.answers << f.path(QStringLiteral("a.bat"));
    // Redo brought the typed text back, so the document is modified and Open asks about it first;
    // No gives the text up.
    f.platform.messages.answers << platform::mb::No;
    f.trigger("mnuFileOpen");
    // Were the old history kept, Undo would put text of the former document into the file just
    // opened.
    QVERIFY(!undo->isEnabled());
}

void TestEditing::contextMenuOffersUndo()
{
    Fixture f;
    f.window->show();
    f.type(QStringLiteral("x"));
    QStringList seen;
    // The menu runs its own event loop, so the code after the signal waits until it closes. The
    // timer is set beforehand and fires inside that loop, where it notes the items and closes the
    // menu; without it the test would hang.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            seen = namesIn(menu);
            menu->close();
        }
    });
    // Sends the editor's request for a menu directly, without a mouse event. It returns once the
    // timer has closed the menu.
    emit f.window->editor()->customContextMenuRequested(QPoint(5, 5));
    // If no popup came up, the list is still empty and this comparison fails.
    QCOMPARE(seen.mid(0, 3), (QStringList{"mnuEditUndo", "mnuEditRedo", "-"}));
    QVERIFY(seen.contains(QStringLiteral("mnuEditPaste")));
}

// Three lines hold the word in small letters, in capitals, and as part of a longer word, so the
// options change which of them match. The caret left by one search is the start of the next.
void TestEditing::findNextAndPrevious()
{
    Fixture f;
    f.window->setText(QStringLiteral("echo a\r\nECHO b\r\nechoes"));
    find(f, QStringLiteral("echo"));
    f.trigger("mnuSearchFindNext");
    // textCursor returns a copy. It does not follow later searches, which is why the cursor is
    // fetched again after each one.
    QTextCursor c = f.window->editor()->textCursor();
    QCOMPARE(c.selectionStart(), 0);
    QCOMPARE(c.selectedText(), QStringLiteral("echo"));
    f.trigger("mnuSearchFindNext");
    // Case is ignored here, so the capitals on the second line are a match.
    QCOMPARE(f.window->editor()->textCursor().blockNumber(), 1);
    f.window->findDialog()->chkWholeWord->setChecked(true);
    f.trigger("mnuSearchFindNext");
    // "echoes" is not the whole word: back to the top, and the bar says so.
    QCOMPARE(f.window->editor()->textCursor().selectionStart(), 0);
    QVERIFY2(message(f).contains(QLatin1String("continued from the top")), qPrintable(message(f)));
    // The caret is at the first match with nothing before it, so the search goes round to the end,
    // passes over "echoes" and stops on the second line.
    f.trigger("mnuSearchFindPrevious");
    QCOMPARE(f.window->editor()->textCursor().blockNumber(), 1);
    QVERIFY2(message(f).contains(QLatin1String("continued from the end")), qPrintable(message(f)));
    // This call also clears the whole-word option that was ticked above.
    find(f, QStringLiteral("rem"));
    f.trigger("mnuSearchFindNext");
    QCOMPARE(message(f), QStringLiteral("Cannot find \"rem\"."));
    // A search without a result leaves the caret where it was.
    QCOMPARE(f.window->editor()->textCursor().blockNumber(), 1);
}

// With nothing to search for, Find Next opens the dialog instead of searching. Its button stays
// disabled until there is text, and the caret selects nothing.
void TestEditing::findRefusesAnEmptyText()
{
    Fixture f;
    f.window->setText(QStringLiteral("abc"));
    f.trigger("mnuSearchFindNext");
    QVERIFY(f.window->findDialog()->isVisible());
    QVERIFY(!f.window->findDialog()->cmdFindNext->isEnabled());
    QCOMPARE(message(f), QStringLiteral("Type the text to find."));
    QVERIFY(!f.window->editor()->textCursor().hasSelection());
}

// Replace acts on a selected match and then finds the next, so the first click on a fresh document
// changes nothing.
void TestEditing::replaceOneThenNext()
{
    Fixture f;
    f.window->setText(QStringLiteral("set a\r\nset b"));
    f.trigger("mnuSearchReplace");
    editor::frmFind* d = f.window->findDialog();
    QVERIFY(d->isReplacing() && d->txtReplace->isVisible());
    d->setFindText(QStringLiteral("set"));
    d->txtReplace->setText(QStringLiteral("SET"));
    d->cmdReplace->click();   // nothing selected yet: finds the first
    QCOMPARE(f.window->text(), QStringLiteral("set a\r\nset b"));
    d->cmdReplace->click();
    QCOMPARE(f.window->text(), QStringLiteral("SET a\r\nset b"));
    // The search goes on behind the replacement. "SET" would itself match "set" when case is
    // ignored, but it is not taken up again.
    QCOMPARE(f.window->editor()->textCursor().blockNumber(), 1);
    QVERIFY(f.window->isDirty());
}

// Reads the text from a file, so that the history is empty and the single undo at the end must
// lead back to exactly the text as opened.
void TestEditing::replaceAllIsOneUndoStep()
{
    Fixture f;
    writeAll(f.path(QStringLiteral("r.bat")), "echo 1\r\necho 2 & echo 3\r\ncls\r\n");
    f.platform.dialogs.answers << f.path(QStringLiteral("r.bat"));
    f.trigger("mnuFileOpen");
    const QString before = f.window->text();
    find(f, QStringLiteral("ECHO"));
    f.window->findDialog()->txtReplace->setText(QStringLiteral("@echo"));
    f.window->findDialog()->cmdReplaceAll->click();
    // The replacement contains the text sought. Each match is replaced once and the new text is
    // not searched again, or this would never end. Two matches on one line are both found.
    QCOMPARE(f.window->text(), QStringLiteral("@echo 1\r\n@echo 2 & @echo 3\r\ncls\r\n"));
    QCOMPARE(message(f), QStringLiteral("Replaced 3 of \"ECHO\"."));
    QVERIFY(f.window->isDirty());
    f.trigger("mnuEditUndo");
    QCOMPARE(f.window->text(), before);
    // Nothing is left to undo, which proves that the three replacements made one step and not
    // three.
    QVERIFY(!f.action("mnuEditUndo")->isEnabled());
}

// goToLine counts from 0, while the status bar and the dialog count from 1. Mixing the two puts
// the caret one line off.
void TestEditing::goToLine()
{
    Fixture f;
    f.window->setText(QStringLiteral("a\r\nb\r\nc\r\nd"));
    f.window->goToLine(2);
    QCOMPARE(f.window->editor()->textCursor().blockNumber(), 2);
    QCOMPARE(f.window->editor()->textCursor().positionInBlock(), 0);
    // Beyond the end, so the caret goes to the last line: there are four, and the block number is
    // 3.
    f.window->goToLine(98);
    QCOMPARE(f.window->editor()->textCursor().blockNumber(), 3);
    QCOMPARE(label(f, "lblPosition"), QStringLiteral("Ln 4, Col 1"));
    // Through the dialog: it offers the lines there are, starting at the caret's.
    int shown = 0, last = 0;
    // The dialog is modal and holds up trigger until it closes. The timer runs inside its event
    // loop, reads the values offered, enters a line and presses OK.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<editor::frmGoToLine*>(QApplication::activeModalWidget())) {
            shown = d->line();
            last = d->txtLine->maximum();
            d->txtLine->setValue(2);
            d->cmdOK->click();
        }
    });
    f.trigger("mnuSearchGoTo");
    // Read inside the timer and checked out here, since a failed check in the lambda would leave
    // just the lambda. Both stay 0 if the dialog never came up.
    QCOMPARE(shown, 4);
    QCOMPARE(last, 4);
    QCOMPARE(f.window->editor()->textCursor().blockNumber(), 1);
}

// Opens one file more than the list holds, f0 to f8, with the expected list built newest first.
void TestEditing::recentFiles()
{
    Fixture f;
    QStringList files;
    for (int i = 0; i < 9; ++i) {
        files.prepend(f.path(QStringLiteral("f%1.bat").arg(i)));
        writeAll(files.front(), "cls\r\n");
        f.platform.dialogs.answers << files.front();
        f.trigger("mnuFileOpen");
    }
    // The list keeps eight names, so f0, the oldest, has dropped off.
    files.removeLast();
    QCOMPARE(f.window->recentFiles(), files);
    // The stored list must match the one in the window, as the next start has nothing else to go
    // by.
    QCOMPARE(editor::recentfiles::load(f.platform.settings), files);
    QAction* first = f.action("mnuFileRecent1");
    QVERIFY(first->isVisible());
    // The caption's index counts from 0, the action's name from 1.
    QCOMPARE(first->text(), editor::recentfiles::caption(0, files.front()));
    QVERIFY(first->text().startsWith(QLatin1String("&1 ")));
    // Opening one again moves it to the top; Save As adds the new name.
    f.trigger("mnuFileRecent3");
    // The third entry is index 2, f6. The window holds the name with the system's separators, so
    // the expected path is converted before comparing.
    QCOMPARE(f.window->BatchFilename(), QDir::toNativeSeparators(files.at(2)));
    QCOMPARE(f.window->recentFiles().front(), QDir::toNativeSeparators(files.at(2)));
    f.platform.dialogs.answers << f.path(QStringLiteral("new.bat"));
    f.trigger("mnuFileSaveAs");
    QCOMPARE(f.window->recentFiles().front(), f.path(QStringLiteral("new.bat")));
    // Opening f6 again moved it and added nothing. The new name made a ninth, and f1 fell off the
    // end.
    QCOMPARE(f.window->recentFiles().size(), 8);
    // The next start offers the same list.
    frmBatEditor next(f.services, QString(), f.dir.path());
    next.Load();
    QCOMPARE(next.recentFiles(), f.window->recentFiles());
}

void TestEditing::recentFileMissing()
{
    Fixture f;
    const QString gone = f.path(QStringLiteral("gone.bat"));
    // Neither file is written to disk, so both entries are names without a file.
    editor::recentfiles::save(f.platform.settings, {gone, f.path(QStringLiteral("other.bat"))});
    Fixture g;   // starts with that list
    // The fixture's own window already exists by now, so the list is copied over and another
    // window is built to read it.
    g.platform.settings.values = f.platform.settings.values;
    frmBatEditor window(g.services, QString(), g.dir.path());
    window.Load();
    // Starting does not check the files; a missing one is noticed when it is chosen.
    QCOMPARE(window.recentFiles().size(), 2);
    window.findChild<QAction*>(QStringLiteral("mnuFileRecent1"))->trigger();
    QCOMPARE(g.platform.messages.asked.size(), 1);
    QVERIFY(g.platform.messages.asked.front().text.contains(gone));
    // Just the entry that was chosen goes. The other file is missing as well, but nobody has tried
    // to open it.
    QCOMPARE(window.recentFiles(), QStringList{f.path(QStringLiteral("other.bat"))});
    QCOMPARE(editor::recentfiles::load(g.platform.settings), window.recentFiles());
    // The list is one shorter, so the second menu entry must be hidden and not show a stale name.
    QVERIFY(!window.findChild<QAction*>(QStringLiteral("mnuFileRecent2"))->isVisible());
}

// A recent file replaces the document just as Open does, so it must ask about unsaved text first:
// Cancel keeps the text, No gives it up.
void TestEditing::recentFileAsksAboutChanges()
{
    Fixture f;
    const QString file = f.path(QStringLiteral("a.bat"));
    writeAll(file, "cls\r\n");
    f.platform.dialogs.answers << file;
    f.trigger("mnuFileOpen");
    // The document is unchanged at this point, so New asks nothing and the count below starts from
    // zero.
    f.trigger("mnuFileNew");
    f.type(QStringLiteral("unsaved"));
    f.platform.messages.answers << platform::mb::Cancel;
    f.trigger("mnuFileRecent1");
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QCOMPARE(f.window->text(), QStringLiteral("unsaved"));
    f.platform.messages.answers << platform::mb::No;
    f.trigger("mnuFileRecent1");
    QCOMPARE(f.window->BatchFilename(), QDir::toNativeSeparators(file));
    QCOMPARE(f.window->text(), QStringLiteral("cls\r\n"));
}

void TestEditing::droppedFileOpensThroughTheQuestion()
{
    Fixture f;
    f.window->show();
    const QString file = f.path(QStringLiteral("dropped.bat"));
    writeAll(file, "echo dropped\r\n");
    f.type(QStringLiteral("mine"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    f.platform.messages.answers << platform::mb::Cancel;
    // A scrolling editor receives its drags at the viewport, so the events are sent there and not
    // to the editor itself.
    drop(f.window->editor()->viewport(), mime);
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QCOMPARE(f.window->text(), QStringLiteral("mine"));
    f.platform.messages.answers << platform::mb::No;
    // The same drop again: the cancelled one must have left nothing behind that blocks the second.
    drop(f.window->editor()->viewport(), mime);
    QCOMPARE(f.window->BatchFilename(), QDir::toNativeSeparators(file));   // shown as the system names it
    QCOMPARE(f.window->text(), QStringLiteral("echo dropped\r\n"));
    QVERIFY(!f.window->isDirty());
    // Dropped text goes in as pasted text does.
    QMimeData text;
    text.setText(QStringLiteral("a\nb"));
    // Text carries no file to open, so it is inserted without a question. Its lone line feed
    // becomes a CR LF break in the document.
    drop(f.window->editor()->viewport(), text);
    QVERIFY(f.window->text().contains(QLatin1String("a\r\nb")));
    QVERIFY(f.window->isDirty());
}

void TestEditing::viewAndOptionsAreRemembered()
{
    Fixture f;
    editor::BatchEdit* edit = f.window->batchEdit();
    // The state of a first start, with empty settings. The commands below are toggles, so each
    // check after them expects the opposite of this.
    QVERIFY(edit->lineNumbersVisible() && edit->currentLineHighlighted() && !edit->wordWrap());
    QCOMPARE(edit->editorFont().family(), QStringLiteral("Courier New"));
    f.trigger("mnuViewLineNumbers");
    f.trigger("mnuViewCurrentLine");
    f.trigger("mnuOptionsWordWrap");
    f.trigger("mnuViewStatusBar");
    QFont chosen(QStringLiteral("DejaVu Sans Mono"));
    chosen.setPointSize(13);
    f.platform.fonts.answers << chosen;
    f.trigger("mnuOptionsFont");
    QCOMPARE(edit->editorFont(), chosen);
    QVERIFY(!edit->lineNumbersVisible() && !edit->currentLineHighlighted() && edit->wordWrap());

    // Load is not called here: the view and the options must already be in place when the window
    // is built.
    frmBatEditor next(f.services, QString(), f.dir.path());
    editor::BatchEdit* again = next.batchEdit();
    QVERIFY(!again->lineNumbersVisible());
    QVERIFY(!again->currentLineHighlighted());
    QVERIFY(again->wordWrap());
    // Read from the menu's check mark, since this window is never shown.
    QVERIFY(!next.findChild<QAction*>(QStringLiteral("mnuViewStatusBar"))->isChecked());
    QCOMPARE(again->editorFont(), chosen);
    // A cancelled font dialog changes nothing.
    f.trigger("mnuOptionsFont");
    QCOMPARE(edit->editorFont(), chosen);
    // The dialog was opened at the font in use, so a user who accepts it unchanged keeps that
    // font.
    QCOMPARE(f.platform.fonts.asked.last(), chosen);
}

void TestEditing::zoomCommands()
{
    Fixture f;
    editor::BatchEdit* edit = f.window->batchEdit();
    // Measured and not assumed, so the test holds for whatever size the editor starts with.
    const double size = edit->font().pointSizeF();
    f.trigger("mnuOptionsZoomIn");
    f.trigger("mnuOptionsZoomIn");
    // Each step is one point. After two steps in and one out, zoom() is 1: it counts the steps
    // away from the normal size.
    QCOMPARE(edit->font().pointSizeF(), size + 2);
    f.trigger("mnuOptionsZoomOut");
    QCOMPARE(edit->zoom(), 1);
    f.trigger("mnuOptionsZoomReset");
    QCOMPARE(edit->font().pointSizeF(), size);
}

// "system" is a word of this table, replaced in the test by the name of the system's own code
// page. The empty value means that the variable is not set at all.
void TestEditing::consoleCodePageBeside_data()
{
    QTest::addColumn<QByteArray>("console");
    QTest::addColumn<bool>("named");
    QTest::newRow("the console reads 850: both are named") << QByteArray("850") << true;
    QTest::newRow("the console reads the document's page") << QByteArray("system") << false;
    QTest::newRow("the console's page is not known") << QByteArray() << false;
}

void TestEditing::consoleCodePageBeside()
{
#ifdef _WIN32
    QSKIP("Windows names the console's code page itself (GetOEMCP)");
#endif
    QFETCH(QByteArray, console);
    QFETCH(bool, named);
    // Asked at run time, as the page depends on the machine that runs the test.
    const QByteArray system = QByteArray::fromStdString(platform::systemCodePage().name());
    // The variable is set or removed before the window is built, so that the label is made under
    // the row's conditions and not under those of the surrounding shell.
    if (console.isEmpty())
        qunsetenv("QUILLAN_CONSOLE_CODEPAGE");
    else
        qputenv("QUILLAN_CONSOLE_CODEPAGE", console == "system" ? system : console);
    Fixture f;
    f.window->show();
    const QString shown = label(f, "lblCodePage");
    // Removed before the first check. A failed check returns at once and would otherwise leave the
    // variable set for the tests that follow.
    qunsetenv("QUILLAN_CONSOLE_CODEPAGE");
    QVERIFY2(shown.startsWith(QString::fromLatin1(system)), qPrintable(shown));
    // The console's page is named only when it is known and differs from the document's; naming
    // the same page twice would tell the user nothing.
    QCOMPARE(shown.contains(QStringLiteral("(console ")), named);
    if (named)
        QVERIFY2(shown.contains(QString::fromStdString(platform::codePageNamed("850").name())), qPrintable(shown));
}

void TestEditing::statusBar()
{
    Fixture f;
    f.window->show();
    QCOMPARE(label(f, "lblPosition"), QStringLiteral("Ln 1, Col 1"));
    QCOMPARE(label(f, "lblLineEnds"), QStringLiteral("CR LF"));
    QVERIFY(!label(f, "lblCodePage").isEmpty());
    QCOMPARE(label(f, "lblModified"), QString());
    f.type(QStringLiteral("ab\ncde"));
    // Three characters stand before the caret on the second line, and columns count from 1, hence
    // 4.
    QCOMPARE(label(f, "lblPosition"), QStringLiteral("Ln 2, Col 4"));
    QCOMPARE(label(f, "lblModified"), QStringLiteral("Modified"));
    QTextCursor c = f.window->editor()->textCursor();
    c.setPosition(1);
    // The break is a single position in the editor but two characters, CR and LF, in the file. The
    // label counts as the file does: 1 + 2 + 2 = 5, though just four positions are selected.
    c.setPosition(5, QTextCursor::KeepAnchor);   // "b", the break, "cd"
    f.window->editor()->setTextCursor(c);
    QCOMPARE(label(f, "lblSelection"), QStringLiteral("Sel 5"));
    f.platform.dialogs.answers << f.path(QStringLiteral("s.bat"));
    // The document has no name yet, so Save asks for one through the dialog.
    f.trigger("mnuFileSave");
    QCOMPARE(label(f, "lblModified"), QString());
    f.trigger("mnuEditAll");
    // Counted in the same way for the whole text: 2 + 2 + 3 = 7.
    QCOMPARE(label(f, "lblSelection"), QStringLiteral("Sel 7"));
}

// Gives the label after opening and again after a save, since a save can change the line ends. An
// answer of 0 means that no question is expected.
void TestEditing::lineEndsOfTheFileAsRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("afterSave");   // CR LF between lines; a line feed inside a line stays
    QTest::addColumn<int>("answer");          // to the question the open or the save asks
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << "CR LF" << "CR LF" << 0;
    // Kept as read (No), the file's final LF needs no CR LF after it.
    QTest::newRow("LF alone") << QByteArray("a\nb\n") << "LF inside lines" << "LF inside lines"
                              << int(platform::mb::No);
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\r\n") << "Mixed" << "Mixed" << int(platform::mb::Ok);
    // The save says that the lone CRs become CR LF; OK saves anyway.
    QTest::newRow("CR alone") << QByteArray("a\rb\r") << "CR" << "CR LF" << int(platform::mb::Ok);
}

void TestEditing::lineEndsOfTheFileAsRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(QString, afterSave);
    QFETCH(int, answer);
    Fixture f;
    const QString file = f.path(QStringLiteral("e.bat"));
    writeAll(file, bytes);
    f.platform.dialogs.answers << file;
    // Queued only for rows that expect a question.
    if (answer)
        f.platform.messages.answers << answer;
    f.trigger("mnuFileOpen");
    QCOMPARE(label(f, "lblLineEnds"), shown);
    // Modifies the document, so that the save has something to write. The letter goes in at the
    // start and leaves the line ends alone.
    f.type(QStringLiteral("x"));
    f.trigger("mnuFileSave");
    QCOMPARE(label(f, "lblLineEnds"), afterSave);
    f.trigger("mnuFileNew");
    // A new document starts with CR LF again, whatever the file before it used. The save has just
    // cleared the modified state, so New does not ask.
    QCOMPARE(label(f, "lblLineEnds"), QStringLiteral("CR LF"));
}

// Supplies main and the QApplication that the widgets need. The moc include must follow the class,
// which is declared in this .cpp file.
QTEST_MAIN(TestEditing)
#include "tst_editing.moc"

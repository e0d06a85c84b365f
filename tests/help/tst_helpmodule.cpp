// SPDX-License-Identifier: GPL-3.0-or-later
// The help calls of the main window and the dialogs, recorded by a fake viewer: the Help
// menu, the close step, F1 on menus, in the editor and in dialogs, What's This, the About box.
#include "app/frmAbout.h"
#include "app/frmBatEditor.h"
#include "app/help.h"
#include "directives/frmOptions.h"
#include "run/frmParams.h"
#include "tests/fakes/windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <QtTest>
#include <memory>

namespace {

// This path is only handed to the window and compared with the recorded calls; no test opens the
// file.
const QString HelpPath = QStringLiteral("/opt/quillan/Quillan.Hlp");

// Going to the top-level window first matters: asking a child for its id would turn that child
// into a native window.
std::uintptr_t handle(QWidget* w) { return std::uintptr_t(w->window()->winId()); }

// A main window on fake services, with the help file set once the window exists. Tests act on the
// window and then read the recorded calls.
struct Fixture : fakes::WindowFixture {
    explicit Fixture(const QString& commandLine = QString()) : WindowFixture(commandLine, false)
    {
        window->help().setHelpFile(HelpPath);
    }
    // Returns the live list itself, so calls made later show up through it and the counts run on
    // from the start of the test.
    std::vector<fakes::HelpCall>& calls() { return platform.help.calls; }
};

// A dialog of the kind the other forms are: numbers on some controls, on a frame, on none.
struct NumberedDialog : QDialog {
    // Has both numbers of its own: 3000 for F1 and 5030 for What's This.
    QLineEdit* numbered;
    QGroupBox* frame;
    // Has no number and lies in the frame, so help for it must come from the frame: 2000 and 2020.
    QCheckBox* inner;
    // Neither this button nor the dialog around it has a number, which is the case where the
    // search upwards ends with nothing.
    QPushButton* bare;
    explicit NumberedDialog(QWidget* parent) : QDialog(parent)
    {
        setWindowFlags(windowFlags() | Qt::WindowContextHelpButtonHint);
        auto* layout = new QVBoxLayout(this);
        numbered = new QLineEdit(this);
        numbered->setObjectName(QStringLiteral("numbered"));
        numbered->setProperty("HelpContextID", 3000);
        numbered->setProperty("WhatsThisHelpID", 5030);
        frame = new QGroupBox(QStringLiteral("Flags"), this);
        frame->setProperty("HelpContextID", 2000);
        frame->setProperty("WhatsThisHelpID", 2020);
        // The frame is the parent here, not the dialog. The search for a number climbs from parent
        // to parent, so this decides what the check box inherits.
        inner = new QCheckBox(QStringLiteral("inner"), frame);
        inner->setObjectName(QStringLiteral("inner"));
        (new QVBoxLayout(frame))->addWidget(inner);
        bare = new QPushButton(QStringLiteral("bare"), this);
        bare->setObjectName(QStringLiteral("bare"));
        layout->addWidget(numbered);
        layout->addWidget(frame);
        layout->addWidget(bare);
    }
};

// Runs body once the modal About box opened by the menu is up, then closes it with OK.
void withAboutBox(frmBatEditor& window, const std::function<void(app::frmAbout&)>& body)
{
    bool seen = false;
    // The trigger below does not return until the modal box is closed, so the work has to be
    // queued beforehand. The timer of 0 ms fires in the event loop of the box, when it is already
    // there.
    QTimer::singleShot(0, &window, [&] {
        auto* about = window.findChild<app::frmAbout*>();
        // Leaves seen false, so a missing box is reported after the trigger returns.
        if (!about)
            return;
        seen = true;
        body(*about);
        // The click ends the modal loop. It also happens after a failed check in body, since such
        // a check returns from body only; otherwise the test would hang.
        about->Command1->click();
    });
    window.findChild<QAction*>(QStringLiteral("mnuHelpAbout"))->trigger();
    // A failure here returns from this helper only. The calling test is marked as failed but goes
    // on with its next line.
    QVERIFY2(seen, "the About box did not open");
}

} // namespace

// Tests that need a window build their own Fixture, so recorded calls do not carry over. They act
// as a user would, with menu actions, keys and clicks, then compare the command, its data and the
// window it was sent for. Modal windows are dealt with from a timer, because the call that opens
// them blocks.
class TestHelpModule : public QObject {
    Q_OBJECT
private slots:
    void moduleCalls_data();
    void moduleCalls();
    void helpMenu_data();
    void helpMenu();
    void closeStep_data();
    void closeStep();
    void endingAtOnceDoesNotQuit();
    void noViewerNoCall();

    void f1OnMenu_data();
    void f1OnMenu();
    void f1InEditor();
    void f1InDialog_data();
    void f1InDialog();
    void f1InTheProgramsDialogs_data();
    void f1InTheProgramsDialogs();
    void whatsThis_data();
    void whatsThis();

    void aboutBoxTexts();
    void aboutBoxForm();
    void aboutDirLabelFollowsItsText_data();
    void aboutDirLabelFollowsItsText();
    void aboutShowsTheNoticesBesideTheProgram();
    void versionText_data();
    void versionText();
    void hiddenTopic_data();
    void hiddenTopic();
    void hiddenTopicCountStartsAgainWithEachShowing();
    void aboutHelpKeys();
    void aboutClosesOnlyByOkOrCloseBox();
    void iconOnTheWindows();
};

// ---------------------------------------------------------------- the module

void TestHelpModule::moduleCalls_data()
{
    // Picks the function in the switch of moduleCalls; a new row needs a new case there.
    QTest::addColumn<int>("which");
    QTest::addColumn<unsigned>("command");
    QTest::addColumn<quint64>("data");
    // The commands in these rows are plain numbers, not the constants of the module. A constant
    // changed by mistake fails here, while the tests that compare with the constants would still
    // pass.
    QTest::newRow("HelpSearch") << 0 << 0x105u << quint64(0);
    QTest::newRow("HelpQuit") << 1 << 2u << quint64(0);
    QTest::newRow("HelpContents") << 2 << 3u << quint64(0);
    QTest::newRow("HelpContext") << 3 << 1u << quint64(404);
    QTest::newRow("HelpContextPopup") << 4 << 8u << quint64(5010);
    // A context number is a signed 32-bit value; its bits are passed as they are.
    QTest::newRow("HelpContext negative") << 5 << 1u << quint64(0xFFFFFFFFu);
}

void TestHelpModule::moduleCalls()
{
    QFETCH(int, which);
    QFETCH(unsigned, command);
    QFETCH(quint64, data);
    Fixture f;
    QDialog form(f.window.get());
    // A control stands for its form: the call carries the form's window.
    auto* control = new QPushButton(&form);
    switch (which) {
    case 0: help::HelpSearch(control); break;
    case 1: help::HelpQuit(control); break;
    case 2: help::HelpContents(control); break;
    case 3: help::HelpContext(control, 404); break;
    case 4: help::HelpContextPopup(control, 5010); break;
    case 5: help::HelpContext(control, -1); break;
    }
    // The count is checked before the first call is read, since an empty list has no element 0. It
    // also shows that one request makes one call.
    QCOMPARE(f.calls().size(), std::size_t(1));
    const fakes::HelpCall& c = f.calls()[0];
    QCOMPARE(c.command, command);
    QCOMPARE(quint64(c.data), data);
    QCOMPARE(QString::fromStdString(c.file), HelpPath);
    QCOMPARE(c.window, std::uintptr_t(form.winId()));
    // If the module had asked the control itself for a window id, the control would have become a
    // native window and carry this attribute.
    QVERIFY(!control->testAttribute(Qt::WA_NativeWindow));
}

void TestHelpModule::helpMenu_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<unsigned>("command");
    QTest::addColumn<quint64>("data");
    // Contents opens topic 1, not the viewer's contents command.
    QTest::newRow("Contents") << "mnuHelpContents" << help::HELP_CONTEXT << quint64(1);
    // The search is opened without a word to look for, so the data is 0.
    QTest::newRow("Search") << "mnuHelpSearch" << help::HELP_PARTIALKEY << quint64(0);
}

void TestHelpModule::helpMenu()
{
    QFETCH(QString, item);
    QFETCH(unsigned, command);
    QFETCH(quint64, data);
    Fixture f;
    f.window->findChild<QAction*>(item)->trigger();
    QCOMPARE(f.calls().size(), std::size_t(1));
    QCOMPARE(f.calls()[0].command, command);
    QCOMPARE(quint64(f.calls()[0].data), data);
    QCOMPARE(f.calls()[0].window, handle(f.window.get()));
    QCOMPARE(QString::fromStdString(f.calls()[0].file), HelpPath);
}

void TestHelpModule::closeStep_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("quits");
    // No question is expected for an unmodified text, so the 0 stands for no answer.
    QTest::newRow("unmodified") << false << 0 << true;
    QTest::newRow("modified, No") << true << platform::mb::No << true;
    // Cancel keeps the window open, and the help must stay open with it.
    QTest::newRow("modified, Cancel") << true << platform::mb::Cancel << false;
}

void TestHelpModule::closeStep()
{
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, quits);
    Fixture f;
    QVERIFY(f.window->Load());
    f.window->show();
    // Typing into the editor marks the text as modified, which makes closing ask whether to save.
    if (edited)
        f.window->editor()->insertPlainText(QStringLiteral("echo"));
    // The question comes up inside close(), so its answer must lie ready before.
    f.platform.messages.answers << answer;
    // Taken while the window is still open, to compare with the call made during closing.
    const std::uintptr_t main = handle(f.window.get());
    // close() returns false when the window refuses, which is the case after Cancel.
    QCOMPARE(f.window->close(), quits);
    if (!quits) {
        QVERIFY(f.calls().empty());
        return;
    }
    QCOMPARE(f.calls().size(), std::size_t(1));
    QCOMPARE(f.calls()[0].command, help::HELP_QUIT);
    QCOMPARE(quint64(f.calls()[0].data), quint64(0));
    QCOMPARE(f.calls()[0].window, main);
    QCOMPARE(QString::fromStdString(f.calls()[0].file), HelpPath);
}

void TestHelpModule::endingAtOnceDoesNotQuit()
{
    {
        Fixture f(QStringLiteral("register"));
        // Load returns false when the program is to end without showing its window.
        QVERIFY(!f.window->Load());
        // The window is destroyed here by hand, so that a quit call made by its destructor would
        // still be caught by the next line.
        f.window.reset();
        QVERIFY(f.calls().empty());
    }
    // The run mode, when the user does not choose to edit: the prompt is cancelled.
    Fixture f;
    const QString bat = f.dir.filePath(QStringLiteral("go.bat"));
    QFile file(bat);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The %1 stands for a parameter, which gives the run something to prompt for.
    file.write("echo %1\r\n");
    file.close();
    f.open(QStringLiteral("RUN ") + bat, false);
    bool prompted = false;
    // Load blocks while the prompt is open, so the answer is queued first and given from within
    // the prompt's own event loop.
    QTimer::singleShot(0, f.window.get(), [&] {
        if (auto* params = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            prompted = true;
            params->reject();
        }
    });
    QVERIFY(!f.window->Load());
    // Without this the test would also pass if Load had failed for some other reason, before any
    // prompt.
    QVERIFY(prompted);
    f.window.reset();
    // Other help calls would be allowed; only the quit command must be absent.
    for (const fakes::HelpCall& c : f.calls())
        QVERIFY(c.command != help::HELP_QUIT);
}

void TestHelpModule::noViewerNoCall()
{
    Fixture f;
    // Declared outside the inner block so that its list of calls can still be read after the
    // second window is gone.
    auto other = std::make_unique<fakes::Platform>();
    {
        platform::Services s = other->services();
        frmBatEditor second(s, QString(), f.dir.path());
        // The second window took over the viewer; when it goes, nobody is left to call.
    }
    // The first window still exists, but it does not get its viewer back. The request must end
    // quietly, with no call on either platform.
    help::HelpContext(f.window.get(), 1);
    QVERIFY(f.calls().empty());
    QVERIFY(other->help.calls.empty());
}

// ---------------------------------------------------------------- F1

void TestHelpModule::f1OnMenu_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("topic");
    // An item with a number of its own gives that one, not the number of its menu.
    QTest::newRow("File > Open") << "mnuFile" << "mnuFileOpen" << 102;
    QTest::newRow("File > Exit") << "mnuFile" << "mnuFileExit" << 105;
    QTest::newRow("Edit > Copy To") << "mnuEdit" << "mnuEditCopyTo" << 205;
    QTest::newRow("DOS > MS-DOS Shell") << "mnuRec" << "mnuDOSShell" << 302;
    QTest::newRow("Help > About") << "mnuHelp" << "mnuHelpAbout" << 404;
    // Without a number of its own the item gives its menu's, and failing that the contents.
    QTest::newRow("Options > Batch file, no number") << "mnuOptions" << "mnuOptionsBatch" << 1;
    // With no item chosen the menu's own number counts: File has 100. Edit has none, so the next
    // row ends at the contents topic 1.
    QTest::newRow("File open, nothing highlighted") << "mnuFile" << "" << 100;
    QTest::newRow("Edit open, nothing highlighted") << "mnuEdit" << "" << 1;
}

void TestHelpModule::f1OnMenu()
{
    QFETCH(QString, menu);
    QFETCH(QString, item);
    QFETCH(int, topic);
    Fixture f;
    f.window->show();
    auto* m = f.window->findChild<QMenu*>(menu);
    QVERIFY(m);
    // popup() returns at once, unlike exec(), so the test can go on while the menu is open.
    m->popup(f.window->mapToGlobal(QPoint(10, 10)));
    // An empty name leaves the menu without a highlighted item.
    if (!item.isEmpty())
        m->setActiveAction(f.window->findChild<QAction*>(item));
    // The key goes to the menu and not to the window, because an open menu holds the keyboard.
    QTest::keyClick(m, Qt::Key_F1);
    QCOMPARE(f.calls().size(), std::size_t(1));
    QCOMPARE(f.calls()[0].command, help::HELP_CONTEXT);
    QCOMPARE(int(f.calls()[0].data), topic);
    // Help is asked for the main window, and the menu makes way for the help.
    QCOMPARE(f.calls()[0].window, handle(f.window.get()));
    QVERIFY(!m->isVisible());
}

void TestHelpModule::f1InEditor()
{
    Fixture f;
    f.window->show();
    f.window->editor()->setFocus();
    QTest::keyClick(f.window->editor(), Qt::Key_F1);
    QCOMPARE(f.calls().size(), std::size_t(1));
    QCOMPARE(f.calls()[0].command, help::HELP_CONTEXT);
    QCOMPARE(quint64(f.calls()[0].data), quint64(500));
    QCOMPARE(f.calls()[0].window, handle(f.window.get()));
    // Held down, the key does not ask again and again.
    QTest::keyPress(f.window->editor(), Qt::Key_F1);
    // The last argument marks the press as an automatic repeat, the kind that comes while a key is
    // held down.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(f.window->editor(), &repeat);
    // One call from the click above and one from the fresh press; the repeat adds none.
    QCOMPARE(f.calls().size(), std::size_t(2));
}

void TestHelpModule::f1InDialog_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("topic");
    QTest::newRow("control with a number") << "numbered" << 3000;
    QTest::newRow("control inside a numbered frame") << "inner" << 2000;
    // F1 always leads somewhere: where no number is found, the contents topic 1 is shown.
    QTest::newRow("no number up to the window: contents") << "bare" << 1;
}

void TestHelpModule::f1InDialog()
{
    QFETCH(QString, focus);
    QFETCH(int, topic);
    Fixture f;
    NumberedDialog dialog(f.window.get());
    dialog.show();
    auto* w = dialog.findChild<QWidget*>(focus);
    w->setFocus();
    QTest::keyClick(w, Qt::Key_F1);
    QCOMPARE(f.calls().size(), std::size_t(1));
    QCOMPARE(f.calls()[0].command, help::HELP_CONTEXT);
    QCOMPARE(int(f.calls()[0].data), topic);
    // The call carries the dialog's window, not the main window's, although the main window is its
    // parent.
    QCOMPARE(f.calls()[0].window, std::uintptr_t(dialog.winId()));
}

void TestHelpModule::f1InTheProgramsDialogs_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("control");
    // The controls of one form share the topic for F1, 3000 or 2000, while each row has a What's
    // This number of its own.
    QTest::addColumn<int>("topic");
    QTest::addColumn<int>("whatsThis");
    QTest::newRow("options title") << "options" << "txtTitle" << 3000 << 5030;
    QTest::newRow("options pause, inside the frame") << "options" << "chkPause" << 3000 << 5020;
    QTest::newRow("options cancel") << "options" << "cmdCancel" << 3000 << 5000;
    QTest::newRow("params text") << "params" << "txtParams" << 2000 << 2015;
    QTest::newRow("params uppercase") << "params" << "chkUpper" << 2000 << 2030;
    QTest::newRow("params OK") << "params" << "cmdOK" << 2000 << 5010;
}

void TestHelpModule::f1InTheProgramsDialogs()
{
    QFETCH(QString, form);
    QFETCH(QString, control);
    QFETCH(int, topic);
    QFETCH(int, whatsThis);
    Fixture f;
    std::unique_ptr<QDialog> dialog;
    if (form == QLatin1String("options"))
        dialog = std::make_unique<directives::frmOptions>(f.window.get());
    else
        dialog = std::make_unique<run::frmParams>(f.window.get());
    dialog->show();
    auto* w = dialog->findChild<QWidget*>(control);
    // A renamed control fails here with its name, before the pointer is used.
    QVERIFY2(w, qPrintable(control));
    w->setFocus();
    // F1 comes first and Shift+F1 second, which fixes the order of the two calls checked below.
    QTest::keyClick(w, Qt::Key_F1);
    QTest::keyClick(w, Qt::Key_F1, Qt::ShiftModifier);
    QCOMPARE(f.calls().size(), std::size_t(2));
    QCOMPARE(f.calls()[0].command, help::HELP_CONTEXT);
    QCOMPARE(int(f.calls()[0].data), topic);
    QCOMPARE(f.calls()[1].command, help::HELP_CONTEXTPOPUP);
    QCOMPARE(int(f.calls()[1].data), whatsThis);
    QCOMPARE(f.calls()[0].window, std::uintptr_t(dialog->winId()));
    QCOMPARE(f.calls()[1].window, std::uintptr_t(dialog->winId()));
}

// ---------------------------------------------------------------- What's This

void TestHelpModule::whatsThis_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("byClick");   // What's This mode and a click; else Shift+F1
    QTest::addColumn<int>("topic");      // 0: nothing is shown
    QTest::newRow("Shift+F1, numbered") << "numbered" << false << 5030;
    QTest::newRow("Shift+F1, inside a numbered frame") << "inner" << false << 2020;
    // Unlike F1, What's This has no contents topic to fall back on: without a number nothing is
    // called.
    QTest::newRow("Shift+F1, no number") << "bare" << false << 0;
    QTest::newRow("click, numbered") << "numbered" << true << 5030;
    QTest::newRow("click, inside a numbered frame") << "inner" << true << 2020;
    QTest::newRow("click, no number") << "bare" << true << 0;
}

void TestHelpModule::whatsThis()
{
    QFETCH(QString, target);
    QFETCH(bool, byClick);
    QFETCH(int, topic);
    Fixture f;
    NumberedDialog dialog(f.window.get());
    dialog.show();
    auto* w = dialog.findChild<QWidget*>(target);
    if (byClick) {
        // In this mode the next click asks about the control under it. It does not reach the
        // control as an ordinary click.
        QWhatsThis::enterWhatsThisMode();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    } else {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_F1, Qt::ShiftModifier);
    }
    // Lets events that were only queued be handled, so the check for no call below is not made too
    // early.
    QCoreApplication::processEvents();
    // The mode has to end after one click, also when there was nothing to show.
    QVERIFY(!QWhatsThis::inWhatsThisMode());
    if (!topic) {
        QVERIFY(f.calls().empty());
        return;
    }
    QCOMPARE(f.calls().size(), std::size_t(1));
    QCOMPARE(f.calls()[0].command, help::HELP_CONTEXTPOPUP);
    QCOMPARE(int(f.calls()[0].data), topic);
    QCOMPARE(f.calls()[0].window, std::uintptr_t(dialog.winId()));
    QCOMPARE(QString::fromStdString(f.calls()[0].file), HelpPath);
}

// ---------------------------------------------------------------- the About box

void TestHelpModule::aboutBoxTexts()
{
    Fixture f;
    QVERIFY(f.window->Load());
    f.window->show();
    // The expected folder comes from the same file service the box uses, so the test does not
    // depend on where it is run.
    const QString here = QString::fromStdString(f.platform.files.currentDir());
    QString caption, name, version, dir, notice;
    QFont font;
    bool modal = false;
    // The texts are copied out while the box is open, because it is gone once withAboutBox
    // returns. The comparisons follow outside, where a failing one ends the test itself.
    withAboutBox(*f.window, [&](app::frmAbout& about) {
        caption = about.windowTitle();
        name = about.findChild<QLabel*>(QStringLiteral("Label1"))->text();
        font = about.findChild<QLabel*>(QStringLiteral("Label1"))->font();
        version = about.lblVersion->text();
        dir = about.lblDir->text();
        for (int i = 1; i <= 3; ++i)
            notice += about.findChild<QLabel*>(QStringLiteral("lblNotice%1").arg(i))->text();
        modal = about.isModal() && QApplication::activeModalWidget() == &about;
    });
    QCOMPARE(caption, QStringLiteral("About!"));
    QCOMPARE(name, QStringLiteral("Quillan"));
    QVERIFY(font.bold());
    QCOMPARE(font.pointSizeF(), 13.5);
    QCOMPARE(version, QStringLiteral("Version 1.2 build 83"));
    // The label's text has a space at either end, which is part of what is compared.
    QCOMPARE(dir, QStringLiteral(" Current Path: ") + here + u' ');
    QVERIFY(!notice.isEmpty());
    QVERIFY(modal);
    // OK unloads the box.
    QCOMPARE(f.window->findChild<app::frmAbout*>(), nullptr);
}

void TestHelpModule::aboutBoxForm()
{
    Fixture f;
    app::frmAbout about(f.services, f.window.get());
    // The measures are in units of 1440 to the inch and are scaled by the screen's resolution. At
    // 96 dots per inch, 5640 becomes 376 pixels and 2535 becomes 169.
    const double dpi = about.logicalDpiX();
    QCOMPARE(about.size(), QSize(qRound(5640 * dpi / 1440), qRound(2535 * dpi / 1440)));
    // Equal smallest and largest sizes mean that the user cannot resize the box.
    QCOMPARE(about.minimumSize(), about.maximumSize());
    const Qt::WindowFlags flags = about.windowFlags();
    QVERIFY(flags & Qt::WindowContextHelpButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(about.Command1->geometry(),
             QRect(qRound(4320 * dpi / 1440), qRound(2115 * dpi / 1440), qRound(1215 * dpi / 1440),
                   qRound(375 * dpi / 1440)));
    QCOMPARE(about.Image1->size(), QSize(qRound(480 * dpi / 1440), qRound(480 * dpi / 1440)));
    // The picture keeps its 32 by 32 pixels at any resolution; only the label around it is scaled.
    QCOMPARE(about.Image1->pixmap().size(), QSize(32, 32));
    // OK is the only control that takes the focus, and neither default nor cancel button.
    for (QWidget* w : about.findChildren<QWidget*>())
        QVERIFY2(w == about.Command1 || w->focusPolicy() == Qt::NoFocus, qPrintable(w->objectName()));
    QVERIFY(!about.Command1->isDefault());
    // Centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // One pixel of difference is allowed, since an odd width or height cannot be centred exactly.
    QVERIFY(qAbs(about.geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(about.geometry().center().y() - screen.center().y()) <= 1);
}

namespace {
// The system's file service with a current folder of the test's choosing, so the length of the
// label's text is known.
struct FolderAt : fakes::SystemFileSystem {
    std::string dir;
    // The folder is only reported, so it need not exist.
    std::string currentDir() const override { return dir; }
};
} // namespace

void TestHelpModule::aboutDirLabelFollowsItsText_data()
{
    QTest::addColumn<QString>("dir");
    QTest::newRow("short") << "C:\\WINDOWS";
    QTest::newRow("long") << "/home/someone/a folder with a rather longer name than the label was drawn for/bat";
}

void TestHelpModule::aboutDirLabelFollowsItsText()
{
    QFETCH(QString, dir);
    fakes::Platform platform;
    FolderAt files;
    // The folder is set before the box is made, and files is declared before it, so the service
    // outlives the box that uses it.
    files.dir = dir.toStdString();
    platform::Services s = platform.services();
    // Replaces the file service only in this copy of the services; the rest stay the fakes of
    // platform.
    s.files = &files;
    app::frmAbout about(s);
    const double dpi = about.logicalDpiX();
    QCOMPARE(about.lblDir->text(), QStringLiteral(" Current Path: ") + dir + u' ');
    // The label takes exactly the size its text asks for, instead of a fixed one.
    QCOMPARE(about.lblDir->size(), about.lblDir->sizeHint());
    QCOMPARE(about.lblDir->pos(), QPoint(qRound(120 * dpi / 1440), qRound(1800 * dpi / 1440)));
    QVERIFY(about.lblDir->frameShape() == QFrame::Box);
    // The width in the design, 361 pixels at 96 dots per inch. The label must come out narrower
    // for the short folder and wider for the long one.
    const int designWidth = qRound(5415 * dpi / 1440);
    // Tells the two rows apart: "C:\WINDOWS" has 10 characters, the other name far more than 15.
    if (dir.size() < 15)
        QVERIFY(about.lblDir->width() < designWidth);
    else
        QVERIFY(about.lblDir->width() > designWidth);
}

void TestHelpModule::versionText_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("text");
    // The build's own numbers against a text written out. When the version changes, this row and
    // the text in aboutBoxTexts must change with it.
    QTest::newRow("this build") << QUILLAN_VERSION_MAJOR << QUILLAN_VERSION_MINOR << QUILLAN_VERSION_REVISION
                                << "Version 1.2 build 83";
    QTest::newRow("no leading zeros") << 2 << 5 << 7 << "Version 2.5 build 7";
    // The parts are whole numbers, not decimals: minor 10 stays "10" and does not shrink to "1".
    QTest::newRow("two-digit minor") << 1 << 10 << 0 << "Version 1.10 build 0";
}

void TestHelpModule::versionText()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    QFETCH(QString, text);
    // The function is static, so the text can be checked without making a box.
    QCOMPARE(app::frmAbout::versionText(major, minor, revision), text);
}

void TestHelpModule::hiddenTopic_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("shown");
    // Each seventh double-click shows the topic and the count starts over. The rows lie on both
    // sides of the first and the second time.
    QTest::newRow("six") << 6 << 0;
    QTest::newRow("seven") << 7 << 1;
    QTest::newRow("thirteen") << 13 << 1;
    QTest::newRow("fourteen") << 14 << 2;
}

void TestHelpModule::hiddenTopic()
{
    QFETCH(int, clicks);
    QFETCH(int, shown);
    Fixture f;
    app::frmAbout about(f.services, f.window.get());
    about.show();
    for (int i = 0; i < clicks; ++i)
        QTest::mouseDClick(about.Image1, Qt::LeftButton);
    // The number of calls is the number of full sevens: 13 clicks give 1, 14 give 2.
    QCOMPARE(int(f.calls().size()), shown);
    for (const fakes::HelpCall& c : f.calls()) {
        QCOMPARE(c.command, help::HELP_CONTEXT);
        QCOMPARE(quint64(c.data), quint64(9999));
        QCOMPARE(c.window, std::uintptr_t(about.winId()));
    }
    // What remains after the last full seven: 13 leaves 6, and 14 leaves 0.
    QCOMPARE(int(about.clickCount()), clicks % 7);
}

void TestHelpModule::hiddenTopicCountStartsAgainWithEachShowing()
{
    Fixture f;
    f.window->show();
    withAboutBox(*f.window, [](app::frmAbout& about) {
        // Six are one short of showing the topic. The box is then closed with the count
        // unfinished.
        for (int i = 0; i < 6; ++i)
            QTest::mouseDClick(about.Image1, Qt::LeftButton);
    });
    QVERIFY(f.calls().empty());
    int shownAt = 0;
    withAboutBox(*f.window, [&](app::frmAbout& about) {
        // Stops at the first call and notes which double-click made it.
        for (int i = 1; i <= 7 && !shownAt; ++i) {
            QTest::mouseDClick(about.Image1, Qt::LeftButton);
            if (!f.calls().empty())
                shownAt = i;
        }
    });
    // Had the count of the first box been kept, the very first double-click here would have shown
    // the topic and shownAt would be 1.
    QCOMPARE(shownAt, 7);
}

void TestHelpModule::aboutHelpKeys()
{
    Fixture f;
    app::frmAbout about(f.services, f.window.get());
    about.show();
    // OK has the focus as soon as the box is shown, so it is the control that F1 asks about.
    QCOMPARE(about.focusWidget(), static_cast<QWidget*>(about.Command1));
    // F1 shows the OK button's help topic, What's This its own note.
    QTest::keyClick(about.Command1, Qt::Key_F1);
    // Only the next click is taken as a question, so the one on OK must bring up its note and not
    // close the box.
    QWhatsThis::enterWhatsThisMode();
    QTest::mouseClick(about.Command1, Qt::LeftButton);
    QCOMPARE(f.calls().size(), std::size_t(2));
    QCOMPARE(f.calls()[0].command, help::HELP_CONTEXT);
    QCOMPARE(quint64(f.calls()[0].data), quint64(600));
    QCOMPARE(f.calls()[1].command, help::HELP_CONTEXTPOPUP);
    QCOMPARE(quint64(f.calls()[1].data), quint64(5010));
    // The click went to What's This, not to the button.
    QVERIFY(about.isVisible());
}

void TestHelpModule::aboutClosesOnlyByOkOrCloseBox()
{
    Fixture f;
    app::frmAbout about(f.services, f.window.get());
    about.show();
    // A QDialog normally closes on Escape, so staying visible is behaviour the box has to add.
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(about.isVisible());
    QVERIFY(about.close());
    QVERIFY(!about.isVisible());
    // The same box is shown a second time, to try OK after the close box.
    about.show();
    QTest::mouseClick(about.Command1, Qt::LeftButton);
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), int(QDialog::Accepted));
}

void TestHelpModule::iconOnTheWindows()
{
    Fixture f;
    app::frmAbout about(f.services, f.window.get());
    QVERIFY(!f.window->windowIcon().isNull());
    QVERIFY(!about.windowIcon().isNull());
    // Also used at the end, where the window's icon at the same size must match it pixel for
    // pixel.
    const QImage picture = about.Image1->pixmap().toImage();
    QCOMPARE(picture.size(), QSize(32, 32));
    // A picture, not an empty square: opaque pixels in more than one colour.
    QSet<QRgb> colours;
    // Only fully opaque pixels count, so a transparent square or a faint edge adds no colours.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (qAlpha(picture.pixel(x, y)) == 255)
                colours.insert(picture.pixel(x, y));
    QVERIFY(colours.size() > 4);
    // Both images are brought to one pixel format first, so that a different way of storing them
    // does not count as a difference.
    QCOMPARE(f.window->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
             picture.convertToFormat(QImage::Format_ARGB32));
}

// The licences of the libraries built into the Windows program lie beside it; the box links
// to them there, without taking the focus from OK, and shows nothing where there are none.
void TestHelpModule::aboutShowsTheNoticesBesideTheProgram()
{
    // The system's file service with a program folder of the test's choosing, so the notices can
    // be missing at first and present later.
    struct ProgramIn : fakes::SystemFileSystem {
        std::string dir;
        std::string programDir() const override { return dir; }
    };
    QTemporaryDir tmp;
    fakes::Platform platform;
    ProgramIn files;
    files.dir = tmp.path().toStdString();
    platform::Services s = platform.services();
    s.files = &files;
    {
        app::frmAbout about(s);
        // With no file in the folder the label is not made at all; the pointer stays null, and
        // code that uses it has to allow for that.
        QCOMPARE(about.lblNotices, nullptr);
    }
    const QString notices = tmp.filePath(QLatin1String(app::frmAbout::NoticesFileName));
    {
        // The block closes the file at its end, so the text is on disk before the next box is
        // made.
        QFile f(notices);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The sign before "the makers" takes two bytes in UTF-8. The comparison with the shown
        // text below fails if they are read as two characters.
        f.write("Licences\n\xc2\xa9 the makers\n");
    }
    // A new box is needed here, since the first one was made while the file was missing.
    app::frmAbout about(s);
    QVERIFY(about.lblNotices);
    // Asked relative to the box, because the box itself is never shown in this test and plain
    // isVisible() would be false.
    QVERIFY(about.lblNotices->isVisibleTo(&about));
    QCOMPARE(about.lblNotices->focusPolicy(), Qt::NoFocus);
    // The link can be followed with the mouse but not reached by keyboard, so OK stays the only
    // stop for the focus.
    QVERIFY(!(about.lblNotices->textInteractionFlags() & Qt::LinksAccessibleByKeyboard));
    // Sends the signal a click on the link would send, without having to find its place in the
    // label.
    emit about.lblNotices->linkActivated(QStringLiteral("notices"));
    auto* box = about.findChild<QDialog*>(QStringLiteral("frmNotices"));
    QVERIFY(box);
    // The test gets this far only because the handler returns while the notices are open; a
    // blocking window would hold it at the signal.
    QVERIFY(box->isVisible());
    auto* view = box->findChild<QPlainTextEdit*>(QStringLiteral("txtNotices"));
    QVERIFY(view);
    QVERIFY(view->isReadOnly());
    QCOMPARE(view->toPlainText(), QStringLiteral("Licences\n\u00a9 the makers\n"));
    box->close();
}

QTEST_MAIN(TestHelpModule)
#include "tst_helpmodule.moc"

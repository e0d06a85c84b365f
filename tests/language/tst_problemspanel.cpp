// SPDX-License-Identifier: GPL-3.0-or-later
// The live check in the window: after a pause in typing the problems are marked in the text,
// counted in the status bar and listed in the Problems panel; Enter on a row goes to it, F1
// explains its rule; Options > Checks turns rules off for good.
#include "app/frmBatEditor.h"
#include "editor/batchedit.h"
#include "language/ui/frmChecks.h"
#include "language/ui/livecheck.h"
#include "language/ui/problemspanel.h"
#include "platform/codepage.h"
#include "platform/codepages.h"
#include "tests/fakes/windowfixture.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Drives the whole editor window through fakes::WindowFixture, whose fake platform records
// settings, messages and help calls. Tests that need a finding type a text, wait for LiveCheck to
// report, and read the panel, the marks, the status label or the settings. What a quick fix or the
// Checks dialog changes is read straight afterwards, with no wait. f.open() makes the next window
// over the same fake settings, which is how lasting choices are proved. WhenOpen answers a modal
// dialog from a timer, so it must exist before the action that opens the dialog.
template <typename T>
class WhenOpen {
public:
    explicit WhenOpen(std::function<void(T*)> act) : m_act(std::move(act))
    {
        // Timer ticks still arrive while a modal dialog runs its own event loop and holds up the
        // caller, so the dialog can be answered from here.
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
                // Stopped before the action runs: if the action let events through, the next tick
                // would find the same dialog and answer it twice.
                m_timer.stop();
                m_act(d);
            }
        });
        m_timer.start();
    }

private:
    std::function<void(T*)> m_act;
    QTimer m_timer;
};

// Types the text and waits for the check that follows the pause.
void typeAndWait(fakes::WindowFixture& f, const QString& text)
{
    // The wait counts signals that arrive during it, so it relies on type() returning before the
    // check reports. A failed QVERIFY leaves this helper but not the test that called it.
    QSignalSpy checked(f.window->liveCheck(), &language::LiveCheck::checked);
    f.type(text);
    QVERIFY(checked.wait(5000));
}

QString statusText(const fakes::WindowFixture& f)
{
    return f.window->findChild<QLabel*>(QStringLiteral("lblProblems"))->text();
}

} // namespace

class TestProblemsPanel : public QObject {
    Q_OBJECT
private slots:
    void problemsFollowTyping();
    void enterGoesToTheProblem();
    void f1ExplainsTheRule();
    void quickFixMendsTheLine();
    void viewMenuShowsThePanel();
    void checksTurnARuleOffForGood();
    void quickFixKeepsTheTextInTheConsolesPage();
    void quickFixRefusesWhatThePageCannotKeep();
};

void TestProblemsPanel::problemsFollowTyping()
{
    fakes::WindowFixture f;
    typeAndWait(f, QStringLiteral("@echo off\nset x = 1\ngoto fial\n"));
    QCOMPARE(f.window->problemsPanel()->diagnostics().size(), std::size_t(2));
    QCOMPARE(statusText(f), QStringLiteral("1 error, 1 warning"));
    const std::vector<editor::BatchEdit::Mark> marks = f.window->batchEdit()->marks(editor::BatchEdit::MarkKind::Problem);
    QCOMPARE(marks.size(), std::size_t(2));
    QCOMPARE(marks[1].line, 2);
    QCOMPARE(marks[1].column, 5);
    QCOMPARE(marks[1].length, 4);   // "fial"
    // Mended, the marks go with the pause that follows.
    typeAndWait(f, QStringLiteral(":fial\n"));
    QCOMPARE(statusText(f), QStringLiteral("1 warning"));
    QCOMPARE(f.window->batchEdit()->marks(editor::BatchEdit::MarkKind::Problem).size(), std::size_t(1));
}

void TestProblemsPanel::enterGoesToTheProblem()
{
    fakes::WindowFixture f;
    typeAndWait(f, QStringLiteral("echo a\necho b\n  call :nowhere\n"));
    f.trigger("mnuViewProblems");
    QTreeView* view = f.window->problemsPanel()->view();
    view->setCurrentIndex(view->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Return);
    const QTextCursor caret = f.window->editor()->textCursor();
    QCOMPARE(caret.blockNumber(), 2);
    // Two blanks and "call " make seven characters, so the caret stands before the colon of the
    // target, not before the call.
    QCOMPARE(caret.positionInBlock(), 7);
}

void TestProblemsPanel::f1ExplainsTheRule()
{
    fakes::WindowFixture f;
    typeAndWait(f, QStringLiteral("set x = 1\nif errorlevel 0 echo\n"));
    f.trigger("mnuViewProblems");
    QTreeView* view = f.window->problemsPanel()->view();
    // Row 1, not the first, so that a handler which looks at row 0 instead of the current row
    // would ask for the wrong help page.
    view->setCurrentIndex(view->model()->index(1, 0));
    view->setFocus();
    // Help calls made up to here are dropped, so the count of one below belongs to the key press
    // alone.
    f.platform.help.calls.clear();
    QTest::keyClick(view, Qt::Key_F1);
    QCOMPARE(f.platform.help.calls.size(), std::size_t(1));
    QCOMPARE(f.platform.help.calls[0].data, std::uintptr_t(8402));   // B402
}

void TestProblemsPanel::quickFixMendsTheLine()
{
    fakes::WindowFixture f;
    // The bare echo is no problem, so row 0 is the SET on the second line.
    typeAndWait(f, QStringLiteral("echo\nset NAME = World\n"));
    f.trigger("mnuViewProblems");
    QTreeView* view = f.window->problemsPanel()->view();
    view->setCurrentIndex(view->model()->index(0, 0));
    view->findChild<QAction*>(QStringLiteral("mnuProblemFix"))->trigger();
    QCOMPARE(f.window->text(), QStringLiteral("echo\r\nset NAME=World\r\n"));
    // Read without waiting for a signal: the fix has to bring the findings up to date before its
    // action returns, not after the typing pause.
    QVERIFY(f.window->problemsPanel()->diagnostics().empty());
    // One step of undo takes it back.
    f.window->editor()->undo();
    QCOMPARE(f.window->text(), QStringLiteral("echo\r\nset NAME = World\r\n"));
}

void TestProblemsPanel::viewMenuShowsThePanel()
{
    fakes::WindowFixture f;
    // isVisibleTo asks whether the panel would show if the window did, so the answer does not
    // depend on the window being on screen.
    QVERIFY(!f.window->problemsPanel()->isVisibleTo(f.window.get()));
    f.trigger("mnuViewProblems");
    QVERIFY(f.window->problemsPanel()->isVisibleTo(f.window.get()));
    QCOMPARE(f.platform.settings.values.value(QStringLiteral("Quillan/Checks/Panel")), QStringLiteral("1"));
    // The next window opens with it shown.
    f.open();
    QVERIFY(f.window->problemsPanel()->isVisibleTo(f.window.get()));
}

void TestProblemsPanel::checksTurnARuleOffForGood()
{
    fakes::WindowFixture f;
    typeAndWait(f, QStringLiteral("set x = 1\ngoto nowhere\n"));
    // Made before the menu action is triggered, because the dialog has to be answered while that
    // call is still running. The rule is found by its code in column 0, so the order of the list
    // does not matter.
    const WhenOpen<language::frmChecks> answer([](language::frmChecks* d) {
        QTreeWidget* list = d->lstRules;
        for (int k = 0; k < list->topLevelItemCount(); ++k)
            if (list->topLevelItem(k)->text(0) == QLatin1String("B303"))
                list->topLevelItem(k)->setCheckState(0, Qt::Unchecked);
        d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    f.trigger("mnuOptionsChecks");
    QCOMPARE(f.platform.settings.values.value(QStringLiteral("Quillan/Checks/Off")), QStringLiteral("B303"));
    // The warning is gone and the missing label is still counted, so turning one rule off leaves
    // the other's findings in place.
    QCOMPARE(statusText(f), QStringLiteral("1 error"));
    f.open();
    QCOMPARE(f.window->liveCheck()->rulesInUse().isOn(language::Rule::SetWithBlanks), false);
}

namespace {

// The console reads 850 (on Windows, the system's OEM page), unlike the document: the page of
// the console, or empty when the two agree here.
QString differentConsolePage()
{
#ifndef _WIN32
    // The variable stays set after the return, so a caller has to unset it or later tests run with
    // the changed console page.
    qputenv("QUILLAN_CONSOLE_CODEPAGE", "850");
#endif
    const QString console = QString::fromStdString(platform::consoleCodePage());
    // Both pages go through CodePage and their names are compared, not the strings as given. An
    // empty answer makes the callers skip.
    if (console.isEmpty() || platform::CodePage(console).name() == platform::CodePage(platform::systemCodePage()).name())
        return QString();
    return console;
}

} // namespace

void TestProblemsPanel::quickFixKeepsTheTextInTheConsolesPage()
{
    const QString console = differentConsolePage();
    if (console.isEmpty())
        QSKIP("the console reads the document's page here");
    fakes::WindowFixture f;
    const QString file = f.path("greet.bat");
    // The literal is split before the e because a hex escape takes in as many hex digits as
    // follow: \xdfe would be read as one character.
    QVERIFY(fakes::writeAll(file, QByteArray("@echo off\r\necho Gr\xfc\xdf" "e\r\n")));   // 1252
    f.window->OpenFile(file);
    f.window->liveCheck()->checkNow();
    QCOMPARE(f.window->problemsPanel()->diagnostics().size(), std::size_t(1));
    QCOMPARE(QLatin1String(f.window->problemsPanel()->diagnostics()[0].code()), QLatin1String("B602"));
    f.trigger("mnuViewProblems");
    QTreeView* view = f.window->problemsPanel()->view();
    view->setCurrentIndex(view->model()->index(0, 0));
    view->findChild<QAction*>(QStringLiteral("mnuProblemFix"))->trigger();
    // Unset once the fix has used it and before the comparisons, since a failing one returns from
    // the test at once.
    qunsetenv("QUILLAN_CONSOLE_CODEPAGE");

    // The same characters, in the console's page from now on.
    QCOMPARE(f.window->text(), QStringLiteral("@echo off\r\necho Gr\u00fc\u00dfe\r\n"));
    QCOMPARE(f.window->codePageNumber(), console);
    QVERIFY(f.window->isDirty());
    QVERIFY(f.window->problemsPanel()->diagnostics().empty());
    QVERIFY(f.window->WriteBatchFile(file, false));
    QCOMPARE(fakes::readAll(file), QByteArray("@echo off\r\necho Gr\x81\xe1" "e\r\n"));   // 437 and 850 alike
    // One step of undo takes the page back, and the text stays.
    f.window->editor()->undo();
    // The page change is an undo step of its own. An empty number means that no page is chosen, as
    // before the fix.
    QCOMPARE(f.window->codePageNumber(), QString());
    QCOMPARE(f.window->text(), QStringLiteral("@echo off\r\necho Gr\u00fc\u00dfe\r\n"));
}

void TestProblemsPanel::quickFixRefusesWhatThePageCannotKeep()
{
    const QString console = differentConsolePage();
    // The page is already held in console, so the variable can go before the skip, which returns
    // at once.
    qunsetenv("QUILLAN_CONSOLE_CODEPAGE");
    if (console.isEmpty())
        QSKIP("the console reads the document's page here");
    fakes::WindowFixture f;
    f.window->setText(QStringLiteral("echo Gr\u00fc\u00dfe\r\nrem 5 \u20ac\r\n"));   // no euro sign in 437 or 850
    // Page 850 has the ü and the ß, so the euro sign on the second line alone must stop the
    // change. One message names it, and both page and text stay as they were.
    f.window->keepTextInCodePage(console);
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QVERIFY2(f.platform.messages.asked[0].text.contains(QStringLiteral("U+20ac")), qPrintable(f.platform.messages.asked[0].text));
    QCOMPARE(f.window->codePageNumber(), QString());
    QCOMPARE(f.window->text(), QStringLiteral("echo Gr\u00fc\u00dfe\r\nrem 5 \u20ac\r\n"));
}

// The window needs an application object and an event loop, which this macro sets up.
QTEST_MAIN(TestProblemsPanel)
#include "tst_problemspanel.moc"

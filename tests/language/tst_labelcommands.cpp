// SPDX-License-Identifier: GPL-3.0-or-later
// The window's label commands: the check before a run (nothing starts before the answer),
// Check, Go to Label, and the label index following every kind of edit.
#include "language/ui/frmCheck.h"
#include "language/ui/frmLabels.h"
#include "run/frmParams.h"
#include "tests/fakes/windowfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBlock>
#include <QtTest>
#include <functional>

namespace {

// Acts on the first modal dialog of type T once it is open, as long as it lives.
template <class T>
class WhenOpen {
public:
    // Must be created before the command that opens the dialog: a modal dialog blocks its caller
    // in an event loop of its own, and only the timer running in that loop can answer it. A modal
    // window of another type is passed over and the polling goes on.
    explicit WhenOpen(std::function<void(T*)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
                // Stopped before the action runs, because the action may run events itself and
                // another tick would then act on the same dialog a second time.
                m_timer.stop();
                m_act(d);
            }
        });
        m_timer.start();
    }

private:
    std::function<void(T*)> m_act;
    // Declared after m_act and so destroyed before it; the timer's callback uses m_act.
    QTimer m_timer;
};

// The rows of a view, their columns joined by tabs.
QStringList rows(const QAbstractItemView* view)
{
    QStringList out;
    // Reads the model, not the painted view, so the dialog's size and scrolling have no effect. A
    // model with one column gives plain text without tabs.
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList columns;
        for (int c = 0; c < model->columnCount(); ++c)
            columns << model->index(r, c).data().toString();
        out << columns.join(u'\t');
    }
    return out;
}

int caretLine(const frmBatEditor& w) { return w.editor()->textCursor().blockNumber(); }

const QString Typo = QStringLiteral("@echo off\r\necho start\r\ngoto fial\r\n:fail\r\necho failed");

} // namespace

// Each test triggers a command on a window from WindowFixture and then looks at the caret, the
// fake platform's record of processes and messages, or the label index. Where a modal dialog is
// expected, a WhenOpen set up beforehand answers it from inside the command. The label list's
// ranking is tested on a dialog built directly, without a window.
class TestLabelCommands : public QObject {
    Q_OBJECT
private slots:
    void goBatchAsksFirst_data();
    void goBatchAsksFirst();
    void goBatchWithoutProblemsAsksNothing();
    void runModeGoesToTheLine();
    void checkListsEveryProblem();
    void checkWithNothingToReport();
    void goToLabel();
    void labelListRanksAndShowsSections_data();
    void labelListRanksAndShowsSections();
    void goToLabelWithoutLabels();
    void indexFollowsEdits();
    void accessKeysUniqueInEachMenu();
};

void TestLabelCommands::goBatchAsksFirst_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("started");
    // The caret line expected after the answer; -1 stands for a caret left where the test put it.
    QTest::addColumn<int>("line");
    QTest::newRow("go to the line") << "cmdGoTo" << false << 2;
    QTest::newRow("run anyway") << "cmdRun" << true << -1;
    QTest::newRow("cancel") << "cmdCancel" << false << -1;
}

void TestLabelCommands::goBatchAsksFirst()
{
    QFETCH(QString, button);
    QFETCH(bool, started);
    QFETCH(int, line);
    fakes::WindowFixture f;
    f.window->setBatchFilename(f.path("typo.bat"));
    f.window->setText(Typo);
    f.window->editor()->moveCursor(QTextCursor::Start);
    QStringList listed;
    // Starts as true so that the test fails if the dialog never opens: only the callback can set
    // it to false.
    bool startedWhileAsked = true;
    const WhenOpen<language::frmCheck> answer([&](language::frmCheck* d) {
        listed = rows(d->findChild<QAbstractItemView*>("lstProblems"));
        // Looks for both traces of a run, a started process and the file quillan.bat in the
        // fixture's folder, while the question is still open.
        startedWhileAsked = !f.platform.processes.started.empty() || QFile::exists(f.path("quillan.bat"));
        d->findChild<QPushButton*>(button)->click();
    });
    f.trigger("mnuRecRun");
    // Only the jump to "fial" is listed; the unused label :fail is no problem.
    QCOMPARE(listed, QStringList{"Line 3: GOTO fial - there is no label :fial"});
    QVERIFY(!startedWhileAsked);
    QCOMPARE(f.platform.processes.started.size(), std::size_t(started ? 1 : 0));
    if (line >= 0)
        QCOMPARE(caretLine(*f.window), line);
    else
        QCOMPARE(caretLine(*f.window), 0);
}

// Three jumps that need no question: :eof is built in, %1 is known only at run time, and "call
// :sub" finds :SUB because letter case does not count.
void TestLabelCommands::goBatchWithoutProblemsAsksNothing()
{
    fakes::WindowFixture f;
    f.window->setBatchFilename(f.path("fine.bat"));
    f.window->setText(QStringLiteral("goto :eof\r\ngoto %1\r\ncall :sub\r\n:SUB"));
    bool asked = false;
    const WhenOpen<language::frmCheck> answer([&](language::frmCheck* d) {
        asked = true;
        // Closes a dialog that should not have come, so that the test fails at the check below and
        // does not hang.
        d->reject();
    });
    // %1 asks for parameters; answer that dialog with OK.
    const WhenOpen<run::frmParams> params([](run::frmParams* d) { d->findChild<QPushButton*>("cmdOK")->click(); });
    f.trigger("mnuRecRun");
    QVERIFY(!asked);
    QCOMPARE(f.platform.processes.started.size(), std::size_t(1));
}

void TestLabelCommands::runModeGoesToTheLine()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("typo.bat");
    QVERIFY(fakes::writeAll(file, Typo.toLatin1()));
    fakes::WindowFixture f(QStringLiteral("RUN ") + file, false);
    const WhenOpen<language::frmCheck> answer([](language::frmCheck* d) { d->findChild<QPushButton*>("cmdGoTo")->click(); });
    QVERIFY(f.window->Load());   // the editor is shown, at the line, and nothing ran
    QVERIFY(f.platform.processes.started.empty());
    QCOMPARE(caretLine(*f.window), 2);
    // Column 5 is the "f" of "fial": the caret goes to the target, not to the start of the line.
    QCOMPARE(f.window->editor()->textCursor().positionInBlock(), 5);
}

void TestLabelCommands::checkListsEveryProblem()
{
    fakes::WindowFixture f;
    f.window->setText(QStringLiteral("goto a\r\n:a\r\nif exist x goto b\r\ngoto a\r\n:A\r\ngoto"));
    QStringList listed;
    const WhenOpen<language::frmCheck> answer([&](language::frmCheck* d) {
        auto* list = d->findChild<QAbstractItemView*>("lstProblems");
        listed = rows(list);
        // The dialog opened by Check offers no way to run the file, unlike the one that comes
        // before a run.
        QVERIFY(!d->findChild<QPushButton*>("cmdRun"));
        list->setCurrentIndex(list->model()->index(2, 0));
        d->findChild<QPushButton*>("cmdGoTo")->click();
    });
    f.trigger("mnuRecCheck");
    QCOMPARE(listed, (QStringList{"Line 3: B101 GOTO b: there is no label :b - the batch file stops here",
                                  "Line 5: B104 label :A is defined again (first on line 2): a jump from the lines "
                                  "between them comes here, one from above line 2 goes there",
                                  "Line 6: B103 GOTO names no label"}));
    QCOMPARE(caretLine(*f.window), 5);
    QVERIFY(f.platform.processes.started.empty());
}

void TestLabelCommands::checkWithNothingToReport()
{
    fakes::WindowFixture f;
    f.window->setText(QStringLiteral("goto end\r\n:end"));
    f.trigger("mnuRecCheck");
    // With nothing to list, the result is a single message, which the fake platform records.
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QCOMPARE(f.platform.messages.asked[0].text, QStringLiteral("No problems found."));
    QCOMPARE(f.platform.messages.asked[0].title, QStringLiteral("Quillan"));
}

void TestLabelCommands::goToLabel()
{
    fakes::WindowFixture f;
    f.window->setText(QStringLiteral(":start\r\necho x\r\n:loop\r\n:: not a label\r\n  :Done rem end"));
    QStringList all, narrowed;
    const WhenOpen<language::frmLabels> answer([&](language::frmLabels* d) {
        auto* list = d->findChild<QAbstractItemView*>("lstLabels");
        all = rows(list);
        // The "o" is in "loop" and "Done" but not in "start", so two rows are left, in the order
        // of the text.
        QTest::keyClicks(d->findChild<QLineEdit*>("txtFind"), QStringLiteral("o"));
        narrowed = rows(list);
        QTest::keyClick(d->findChild<QLineEdit*>("txtFind"), Qt::Key_Down);
        QTest::keyClick(d->findChild<QLineEdit*>("txtFind"), Qt::Key_Return);
    });
    f.trigger("mnuRecLabel");
    QCOMPARE(all, (QStringList{":start\tline 1\tlines 1-2", ":loop\tline 3\tlines 3-4", ":Done\tline 5\tline 5"}));
    QCOMPARE(narrowed, (QStringList{":loop\tline 3\tlines 3-4", ":Done\tline 5\tline 5"}));
    QCOMPARE(caretLine(*f.window), 4);
}

void TestLabelCommands::labelListRanksAndShowsSections_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    // Labels on lines 1, 4, 5 and 9 of a 12-line text.
    QTest::newRow("all, in their order") << "" << QStringList{":loopend\tline 1\tlines 1-3", ":end\tline 4\tline 4",
                                                            ":LOOP\tline 5\tlines 5-8", ":sendmail\tline 9\tlines 9-12"};
    QTest::newRow("exact, then beginnings, then the rest")
        << "loop" << QStringList{":LOOP\tline 5\tlines 5-8", ":loopend\tline 1\tlines 1-3"};
    // Both ":loopend" and ":sendmail" only contain "end", so they have the same rank and keep the
    // order of the text.
    QTest::newRow("exact first, letter case ignored")
        << "END" << QStringList{":end\tline 4\tline 4", ":loopend\tline 1\tlines 1-3", ":sendmail\tline 9\tlines 9-12"};
    QTest::newRow("nothing matches") << "zz" << QStringList{};
}

void TestLabelCommands::labelListRanksAndShowsSections()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    // Lines are stored from 0 and shown from 1, so 0, 3, 4 and 8 appear as 1, 4, 5 and 9. The 12
    // passed to the dialog is the number of lines, needed for the end of the last section.
    std::vector<language::Label> labels{{QStringLiteral("loopend"), 0}, {QStringLiteral("end"), 3},
                                        {QStringLiteral("LOOP"), 4}, {QStringLiteral("sendmail"), 8}};
    language::frmLabels dlg(labels, 12);
    auto* list = dlg.findChild<QAbstractItemView*>("lstLabels");
    QVERIFY(list);
    dlg.findChild<QLineEdit*>("txtFind")->setText(typed);
    QCOMPARE(rows(list), shown);
    // Without a row there is nothing to go to, so OK is off; otherwise the best match, row 0, is
    // already chosen and can be accepted at once.
    QCOMPARE(dlg.findChild<QPushButton*>("cmdOK")->isEnabled(), !shown.isEmpty());
    QCOMPARE(list->currentIndex().row(), shown.isEmpty() ? -1 : 0);
}

// A "::" line does not count as a label, so the command gives a message in place of an empty list.
void TestLabelCommands::goToLabelWithoutLabels()
{
    fakes::WindowFixture f;
    f.window->setText(QStringLiteral("echo no labels\r\n:: only a comment"));
    f.trigger("mnuRecLabel");
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QCOMPARE(f.platform.messages.asked[0].text, QStringLiteral("This batch file has no labels."));
}

// After each edit the index the window keeps is compared with one built from the whole text. The
// edits build on each other, so a mistake in an early step would also show in the later ones.
void TestLabelCommands::indexFollowsEdits()
{
    fakes::WindowFixture f;
    QPlainTextEdit* e = f.window->editor();
    f.window->setText(QStringLiteral(":one\r\ngoto two\r\necho x\r\n:three"));
    auto same = [&] {
        language::LabelIndex fresh;
        fresh.setText(f.window->text());
        const auto& kept = f.window->labels();
        // The counts are compared first; the loops below index both lists with the same k and rely
        // on equal sizes.
        if (kept.lineCount() != fresh.lineCount())
            return false;
        const auto a = kept.labels(), b = fresh.labels();
        const auto ja = kept.jumps(), jb = fresh.jumps();
        if (a.size() != b.size() || ja.size() != jb.size())
            return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (a[k].name != b[k].name || a[k].line != b[k].line)
                return false;
        for (std::size_t k = 0; k < ja.size(); ++k)
            if (ja[k].target != jb[k].target || ja[k].line != jb[k].line || ja[k].column != jb[k].column)
                return false;
        return true;
    };
    QVERIFY(same());   // first use: built whole

    e->moveCursor(QTextCursor::End);
    QTest::keyClicks(e, QStringLiteral("x"));                    // ":threex"
    QVERIFY(same());
    e->moveCursor(QTextCursor::Start);
    // Pushes every label and jump down by one, so entries that keep their old line numbers are
    // found out.
    QTest::keyClick(e, Qt::Key_Return);                          // a line before all
    QVERIFY(same());
    e->insertPlainText(QStringLiteral(":new\ncall :one\n"));     // several lines at once
    QVERIFY(same());
    // Block 2 is "call :one" at this point. Going down two lines from its start selects it and the
    // ":one" after it, so a jump and a label vanish in one edit.
    QTextCursor c(e->document()->findBlockByNumber(2));
    c.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 2);
    c.removeSelectedText();                                      // lines joined
    QVERIFY(same());
    // Undo changes the text without any typing, and brings back lines that the index has already
    // dropped.
    e->undo();
    QVERIFY(same());
    e->undo();
    QVERIFY(same());
    f.window->setText(QStringLiteral("goto a\r\n:a"));           // a file read in
    QVERIFY(same());
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QVERIFY(same());
    // An empty document still has one empty block, so the count is 1 and not 0.
    QCOMPARE(f.window->labels().lineCount(), 1);
}

void TestLabelCommands::accessKeysUniqueInEachMenu()
{
    fakes::WindowFixture f;
    // The search also finds submenus. Each menu gets its own set, since the same key in two
    // different menus is no clash.
    for (QMenu* menu : f.window->menuBar()->findChildren<QMenu*>()) {
        QSet<QChar> keys;
        for (QAction* a : menu->actions()) {
            const QString caption = a->text();
            const qsizetype amp = caption.indexOf(u'&');
            if (a->isSeparator() || amp < 0 || amp + 1 >= caption.size())
                continue;
            // Upper case makes "&save" and "S&Save" count as the same key, S.
            const QChar key = caption.at(amp + 1).toUpper();
            QVERIFY2(!keys.contains(key), qPrintable(menu->objectName() + ": " + caption));
            keys.insert(key);
        }
    }
}

// Creates the QApplication that the windows and dialogs need; the tests without widgets do with
// the appless form.
QTEST_MAIN(TestLabelCommands)
#include "tst_labelcommands.moc"

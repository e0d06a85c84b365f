// SPDX-License-Identifier: GPL-3.0-or-later
// What remains of a run: the transcript, where it stopped, the parameters used last, and the
// Runs panel with Run Again, through the window over the fake platform.
#include "run/frmParams.h"
#include "run/parameterhistory.h"
#include "run/runner.h"
#include "run/runspanel.h"
#include "run/stops.h"
#include "run/transcript.h"
#include "tests/fakes/windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QCompleter>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using End = platform::BatchOutcome::End;

namespace {

// Presses OK in the parameters prompt once it is open, after typing; what it offered is kept.
void answerPrompt(const QString& typed, QStringList* offered = nullptr)
{
    // Call this before the action that opens the prompt. The action blocks inside the modal
    // dialog, and the zero timer fires in that dialog's event loop. Each call answers one prompt;
    // if no parameters prompt is the active modal widget when the timer fires, nothing is typed or
    // pressed.
    QTimer::singleShot(0, qApp, [typed, offered] {
        auto* d = qobject_cast<run::frmParams*>(QApplication::activeModalWidget());
        if (!d)
            return;
        auto* txt = d->findChild<QLineEdit*>("txtParams");
        // Without a completer the caller's list is left as it was.
        if (offered && txt->completer())
            *offered = qobject_cast<QStringListModel*>(txt->completer()->model())->stringList();
        // Real key events, so whatever the field does to typed text takes effect: a "two" typed
        // here can come back as "TWO".
        QTest::keyClicks(txt, typed);
        QTest::mouseClick(d->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
}

// The lines the gutter marks as where the last run stopped.
std::vector<int> stopLines(fakes::WindowFixture& f)
{
    // Line numbers count from 0, as block numbers do, whereas texts shown to the user count from
    // 1.
    std::vector<int> lines;
    for (const editor::BatchEdit::Mark& m : f.window->batchEdit()->marks(editor::BatchEdit::MarkKind::RunStop))
        lines.push_back(m.line);
    return lines;
}

// A run of the text whose interpreter said that a label is missing.
void runWithMissingLabel(fakes::WindowFixture& f, const QString& text)
{
    // The fake hands the prepared outcome back as the run's result, so it has to be in place
    // before the action is triggered. The message is the second line of the output, which is why
    // the tests look at transcript row 1.
    f.window->setBatchFilename(f.path("go.bat"));
    f.window->setText(text);
    f.window->show();
    platform::BatchOutcome o;
    o.exitKnown = true;
    o.exitCode = 1;
    o.captured = true;
    o.outputKept = true;
    o.output = "hello\r\nThe system cannot find the batch label specified - fial\r\n";
    f.platform.processes.outcome = o;
    f.trigger("mnuRecRun");
}

} // namespace

// The class has no members, and each test that needs a window makes its own fixture, so no test
// depends on the runs of another.
class tst_RunPanel : public QObject {
    Q_OBJECT
private slots:
    void plainTranscript_data();
    void plainTranscript();
    void keepLastLines_data();
    void keepLastLines();
    // Shares the rows of keepLastLines, which forces the cut in the bytes and the cut in the
    // decoded text to fall at the same place. The "dropped" column is not used here.
    void startOfLastLines_data() { keepLastLines_data(); }
    void startOfLastLines();
    void stops_data();
    void stops();
    void parameterHistory();
    void panelShowsEachRun();
    void stopsFollowEdits_data();
    void stopsFollowEdits();
    void variablesOnlyOfARunThatReachedItsEnd_data();
    void variablesOnlyOfARunThatReachedItsEnd();
    void panelClosedStaysClosed();
    void runAgainRepeatsTheChoices();
    void promptOffersTheLastParameters();
};

void tst_RunPanel::plainTranscript_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("plain");
    QTest::newRow("CR LF") << "a\r\nb\r\n" << "a\nb\n";
    // A CR with no LF after it becomes a line break, so a progress display that overwrites itself
    // leaves each of its states as a line.
    QTest::newRow("lone CR") << "50%\r100%\n" << "50%\n100%\n";
    QTest::newRow("colour") << "\x1b[1;31mred\x1b[0m" << "red";
    // The title's own text goes as well: everything from ESC ] to the BEL is part of the sequence,
    // so "cmd" does not reach the transcript.
    QTest::newRow("title") << "\x1b]0;cmd\x07hello" << "hello";
    // The other terminator is ESC and a backslash; the final x is the only real text.
    QTest::newRow("title ended by ESC \\") << "\x1b]2;t\x1b\\x" << "x";
    // The sequence is three characters long. Removing only two of them would leave "Bok".
    QTest::newRow("character set") << "\x1b(Bok" << "ok";
    // A sequence cut off by the end of the output is dropped, without waiting for the rest of it.
    QTest::newRow("ESC at the end") << "x\x1b" << "x";
}

void tst_RunPanel::plainTranscript()
{
    QFETCH(QString, shown);
    QTEST(run::plainTranscript(shown), "plain");
}

void tst_RunPanel::keepLastLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("dropped");
    QTest::newRow("short") << "a\nb\n" << 3 << "a\nb\n" << 0;
    QTest::newRow("exactly") << "a\nb\nc\n" << 3 << "a\nb\nc\n" << 0;
    // Four lines with room for three: "a" goes with its line feed, and 1 is returned.
    QTest::newRow("one over") << "a\nb\nc\nd\n" << 3 << "b\nc\nd\n" << 1;
    // The last line counts although no line feed ends it: a to d are four lines, and two of them
    // are dropped. A final line feed, as in the row before, does not start another line.
    QTest::newRow("no final line feed") << "a\nb\nc\nd" << 2 << "c\nd" << 2;
    // Four empty lines and the x make five. The last two are one empty line and the x, so three
    // are dropped.
    QTest::newRow("empty lines count") << "\n\n\n\nx" << 2 << "\nx" << 3;
}

void tst_RunPanel::keepLastLines()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    // The text is cut in place and the number of lines removed is returned, so both are compared
    // after the call.
    const int dropped = run::keepLastLines(text, max);
    QTEST(text, "kept");
    QTEST(dropped, "dropped");
}

// The bytes of the same lines are cut where the text is: only they are decoded.
void tst_RunPanel::startOfLastLines()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    // For bytes the function returns an offset and leaves the string alone. With "a\nb\nc\nd\n"
    // and a maximum of 3 it is 2, the position just after the first line feed.
    const std::string bytes = text.toStdString();
    QTEST(QString::fromStdString(bytes.substr(run::startOfLastLines(bytes, max))), "kept");
}

// In the expected strings the kind is the enumerator's number: in these rows 0 for a label, 1 for
// a command and 2 for a file. The name is as the message wrote it, and the lines count from 0.
void tst_RunPanel::stops_data()
{
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");   // "kind:name:lines"
    const QString batch = QStringLiteral("@echo off\r\n"     // 0
                                         "goto fial\r\n"     // 1
                                         ":fail\r\n"         // 2
                                         "frobnicate x\r\n"  // 3
                                         "type notes.txt\r\n"// 4
                                         "if a==a call :nowhere & frobnicate\r\n"   // 5
                                         "echo frobnicate\r\n");  // 6
    QTest::newRow("Windows: the label named") << "hello\nThe system cannot find the batch label specified - fial\n"
                                              << batch << QStringList{"0:fial:1"};
    // Labels are matched without regard to letter case, yet the stop keeps the capitals of the
    // message.
    QTest::newRow("label letter case") << "The system cannot find the batch label specified - FIAL" << batch
                                       << QStringList{"0:FIAL:1"};
    QTest::newRow("Wine: no name, the missing ones") << "Target to GOTO not found\r" << batch
                                                     << QStringList{"0::1,5"};
    QTest::newRow("DOS: no name") << "Label not found" << batch << QStringList{"0::1,5"};
    QTest::newRow("Windows: a command") << "'frobnicate' is not recognized as an internal or external command,\n"
                                           "operable program or batch file." << batch << QStringList{"1:frobnicate:3,5"};
    // Wine quotes the command together with its parameters; only the first word is the command's
    // name.
    QTest::newRow("Wine: a command with its words") << "Can't recognize 'frobnicate x' as an internal or external "
                                                       "command, or batch script." << batch
                                                    << QStringList{"1:frobnicate:3,5"};
    QTest::newRow("Wine: a file") << "Failed to open 'notes.txt'" << batch << QStringList{"2:notes.txt:4"};
    QTest::newRow("Windows: a file with its folder") << "Could Not Find C:\\work\\notes.txt" << batch
                                                    << QStringList{"2:C:\\work\\notes.txt:4"};
    QTest::newRow("DOS: a file") << "File not found - NOTES.TXT" << batch << QStringList{"2:NOTES.TXT:4"};
    // The full stop closes the message and is not part of the file name; the same holds for the
    // next row.
    QTest::newRow("Windows: a file in a FOR") << "Error occurred while processing: notes.txt." << batch
                                              << QStringList{"2:notes.txt:4"};
    QTest::newRow("Windows: the file named") << "The system cannot find the file notes.txt." << batch
                                             << QStringList{"2:notes.txt:4"};
    // Here the name stands before the message, so it is taken from the start of the line up to the
    // colon.
    QTest::newRow("a file first") << "out\nnotes.txt: File Not Found\nmore" << batch << QStringList{"2:notes.txt:4"};
    // Neither the indentation nor three hundred lines of other output before it may hide a
    // message.
    QTest::newRow("after many lines, indented") << QString(QStringLiteral("x\n")).repeated(300) + "  Label not found\n"
                                                << batch << QStringList{"0::1,5"};
    QTest::newRow("the same message twice is one") << "Failed to open 'notes.txt'\nFailed to open 'notes.txt'" << batch
                                                   << QStringList{"2:notes.txt:4"};
    // A command's name alone in the output proves nothing; only the wording of a known message
    // makes a stop.
    QTest::newRow("a batch's own echo is no message") << "frobnicate\nhello world" << batch << QStringList{};
    // A stop without a line is still reported, with an empty list, so the user sees the message
    // even if it leads nowhere.
    QTest::newRow("named, but no line names it") << "Failed to open 'other.txt'" << batch << QStringList{"2:other.txt:"};
}

void tst_RunPanel::stops()
{
    QFETCH(QString, transcript);
    QFETCH(QString, text);
    QStringList found;
    for (const run::Stop& s : run::findStops(transcript, text)) {
        QStringList lines;
        for (int l : s.lines)
            lines << QString::number(l);
        // The name and the lines are filled in by one call, so a percent sign with a digit inside
        // a file name is not taken for a place marker, as it would be by a further arg() call.
        found << QStringLiteral("%1:%2:%3").arg(int(s.kind)).arg(s.name, lines.join(u','));
    }
    QTEST(found, "found");
}

void tst_RunPanel::parameterHistory()
{
    fakes::Settings settings;
    const QString file = QStringLiteral("/home/me/My Files/copy.bat");
    QCOMPARE(run::loadParameters(settings, file), QStringList());
    // Twelve different entries, each of them written. The list then runs from p12 down to p3,
    // which is ten entries: the newest stands first, and p1 and p2 have fallen off the end.
    for (int i = 1; i <= 12; ++i)
        QVERIFY(run::rememberParameters(settings, file, QStringLiteral("p%1").arg(i)));
    QCOMPARE(settings.writes, 12);
    const QStringList kept = run::loadParameters(settings, file);
    QCOMPARE(kept.size(), run::MaxRememberedParameters);
    QCOMPARE(kept.first(), QStringLiteral("p12"));
    QCOMPARE(kept.last(), QStringLiteral("p3"));
    // The same parameters again change nothing, and nothing is written.
    QVERIFY(!run::rememberParameters(settings, file, QStringLiteral("p12")));
    QCOMPARE(settings.writes, 12);
    // An older one moves up.
    QVERIFY(run::rememberParameters(settings, file, QStringLiteral("p5")));
    QCOMPARE(run::loadParameters(settings, file).mid(0, 3), (QStringList{"p5", "p12", "p11"}));
    // Per file.
    QCOMPARE(run::loadParameters(settings, QStringLiteral("/home/me/other.bat")), QStringList());
}

// Goes through the panel in the order a user would: the first run creates it, the stop is followed
// from the list and then from the transcript, the marks beside the text come and go, and last a
// run fails to start.
void tst_RunPanel::panelShowsEachRun()
{
    fakes::WindowFixture f;
    f.window->setBatchFilename(f.path("go.bat"));
    // The label does exist in this text. The prepared output alone says that it is missing, and
    // the stop goes by the name in that message.
    f.window->setText(QStringLiteral("echo hello\r\ngoto fial\r\n:fial\r\n"));
    f.window->show();
    // Made at the first run, not before.
    QVERIFY(!f.window->findChild<QDockWidget*>("dockRuns"));
    // No end is set in this outcome, which is why the row shows "unknown".
    platform::BatchOutcome o;
    o.exitKnown = true;
    o.exitCode = 1;
    o.captured = true;
    o.outputKept = true;
    o.output = "hello\r\nThe system cannot find the batch label specified - fial\r\n";
    f.platform.processes.outcome = o;
    f.trigger("mnuRecRun");
    auto* dock = f.window->findChild<QDockWidget*>("dockRuns");
    QVERIFY(dock && dock->isVisible());
    QCOMPARE(f.window->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    QVERIFY(f.action("mnuViewRuns")->isChecked());
    auto* list = dock->findChild<QTreeWidget*>("lstRuns");
    QCOMPARE(list->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = list->topLevelItem(0);
    QCOMPARE(row->text(run::RunsPanel::File), QStringLiteral("go.bat"));
    QCOMPARE(row->text(run::RunsPanel::ExitStatus), QStringLiteral("1"));
    QCOMPARE(row->text(run::RunsPanel::Ended), QStringLiteral("unknown"));
    QCOMPARE(dock->findChild<QPlainTextEdit*>("txtTranscript")->toPlainText(),
             QStringLiteral("hello\nThe system cannot find the batch label specified - fial\n"));
    // The missing label leads to the line that jumps to it.
    auto* stops = dock->findChild<QListWidget*>("lstStops");
    QCOMPARE(stops->count(), 1);
    // The list counts lines from 1 for the user; the cursor's block number for the same line is 1,
    // counted from 0.
    QVERIFY(stops->item(0)->text().startsWith(QStringLiteral("Line 2: The system cannot find")));
    emit stops->itemActivated(stops->item(0));
    QCOMPARE(f.window->editor()->textCursor().blockNumber(), 1);
    // The message in the transcript is a link too: a double-click on it goes to the line.
    auto* panel = qobject_cast<run::RunsPanel*>(dock);
    QCOMPARE(panel->lineOfTranscriptRow(1), 1);
    QCOMPARE(panel->lineOfTranscriptRow(0), -1);
    f.window->editor()->moveCursor(QTextCursor::Start);
    auto* transcript = dock->findChild<QPlainTextEdit*>("txtTranscript");
    // The rectangle of a cursor at the start of the row, in viewport coordinates. It is very
    // narrow, so the click goes 4 pixels to the right of its centre, onto the first letters of the
    // message.
    const QRect message = transcript->cursorRect(QTextCursor(transcript->document()->findBlockByNumber(1)));
    QTest::mouseDClick(transcript->viewport(), Qt::LeftButton, {}, message.center() + QPoint(4, 0));
    QCOMPARE(f.window->editor()->textCursor().blockNumber(), 1);
    // And marked beside the text, until another file is opened.
    QCOMPARE(stopLines(f), std::vector<int>{1});
    QCOMPARE(f.window->batchEdit()->markTips(1),
             QStringLiteral("Where the last run stopped: The system cannot find the batch label specified - fial"));
    // Setting the same file name again does not count as opening another file, so the mark stays;
    // the different name after it removes the mark.
    f.window->setBatchFilename(f.path("go.bat"));
    QCOMPARE(stopLines(f), std::vector<int>{1});
    f.window->setBatchFilename(f.path("other.bat"));
    QCOMPARE(stopLines(f), std::vector<int>{});

    // A run that could not start is a row too.
    f.platform.processes.fail = true;
    // The failed start is told in a message box. Its answer must be queued beforehand, because the
    // box is asked while the action is still running.
    f.platform.messages.answers = {1};
    f.trigger("mnuRecRun");
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(1)->text(run::RunsPanel::Ended), QStringLiteral("could not start"));
    QCOMPARE(dock->findChild<QLabel*>("lblTranscriptNote")->isVisible(), false);
}

void tst_RunPanel::stopsFollowEdits_data()
{
    // The edit: the text from (line, column) to (line, column) replaced by "typed"; or, with
    // a line of -1, a new text.
    QTest::addColumn<QList<int>>("from");
    QTest::addColumn<QList<int>>("to");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("line");   // where the message leads now; -1: nowhere
    using L = QList<int>;
    QTest::newRow("a line typed above") << L{0, 0} << L{0, 0} << "rem x\n" << 2;
    QTest::newRow("Enter at its start") << L{1, 0} << L{1, 0} << "\n" << 2;
    QTest::newRow("typed inside it") << L{1, 4} << L{1, 4} << "  " << 1;
    QTest::newRow("a line typed below") << L{2, 0} << L{2, 0} << "echo x\n" << 1;
    QTest::newRow("the line above deleted") << L{0, 0} << L{1, 0} << "" << 0;
    // The selection covers the marked line and its line break. The mark must vanish and not pass
    // to ":fial", which moves up into its place.
    QTest::newRow("its line deleted") << L{1, 0} << L{2, 0} << "" << -1;
    QTest::newRow("a new text") << L{-1} << L{-1} << "echo other\ngoto fial\n" << -1;
}

// Where the run stopped moves with the lines typed and deleted above: the gutter, the list
// and the link in the transcript all lead to the line that named it, wherever it is now.
void tst_RunPanel::stopsFollowEdits()
{
    QFETCH(QList<int>, from);
    QFETCH(QList<int>, to);
    QFETCH(QString, typed);
    QFETCH(int, line);
    fakes::WindowFixture f;
    runWithMissingLabel(f, QStringLiteral("echo hello\r\ngoto fial\r\n:fial\r\necho end\r\n"));
    QCOMPARE(stopLines(f), std::vector<int>{1});
    QTextDocument* doc = f.window->batchEdit()->document();
    // Only the first number is looked at; a negative one stands for replacing the whole text
    // through the window, as the table's note says.
    if (from[0] < 0) {
        f.window->setText(typed);
    } else {
        QTextCursor c(doc);
        // A block's position plus the column gives the place in the document. When both ends are
        // equal nothing is selected and insertText only inserts; otherwise it replaces the
        // selection, and an empty text deletes it.
        c.setPosition(doc->findBlockByNumber(from[0]).position() + from[1]);
        c.setPosition(doc->findBlockByNumber(to[0]).position() + to[1], QTextCursor::KeepAnchor);
        c.insertText(typed);
    }
    auto* panel = f.window->findChild<run::RunsPanel*>("dockRuns");
    auto* stops = panel->findChild<QListWidget*>("lstStops");
    QCOMPARE(stops->count(), 1);
    QCOMPARE(panel->lineOfTranscriptRow(1), line);
    if (line < 0) {
        QCOMPARE(stopLines(f), std::vector<int>{});
        QVERIFY2(stops->item(0)->text().startsWith(QStringLiteral("The system cannot find")), qPrintable(stops->item(0)->text()));
        // Nor is the message a link any longer.
        auto* transcript = panel->findChild<QPlainTextEdit*>("txtTranscript");
        QVERIFY(!transcript->document()->findBlockByNumber(1).begin().fragment().charFormat().fontUnderline());
        return;
    }
    QCOMPARE(stopLines(f), std::vector<int>{line});
    QVERIFY2(stops->item(0)->text().startsWith(QStringLiteral("Line %1: ").arg(line + 1)), qPrintable(stops->item(0)->text()));
    // Moves the cursor off the marked line first, so that the activation itself has to bring it
    // there.
    f.window->editor()->moveCursor(QTextCursor::End);
    emit stops->itemActivated(stops->item(0));
    QCOMPARE(f.window->editor()->textCursor().blockNumber(), line);
    // The link's tip names the line it goes to now.
    auto* transcript = panel->findChild<QPlainTextEdit*>("txtTranscript");
    const QTextBlock message = transcript->document()->findBlockByNumber(1);
    QCOMPARE(message.begin().fragment().charFormat().toolTip(), QStringLiteral("Double-click to go to line %1").arg(line + 1));
}

void tst_RunPanel::variablesOnlyOfARunThatReachedItsEnd_data()
{
    QTest::addColumn<End>("end");
    QTest::addColumn<bool>("listed");
    QTest::newRow("reached its end") << End::Reached << true;
    QTest::newRow("ended early") << End::Early << false;
    // The fake writes both sets of variables in this row too, so the unknown end is the only thing
    // that keeps them from being listed.
    QTest::newRow("end unknown") << End::Unknown << false;
}

// With Pause on, the run writes its variables at its start and at its end: the panel lists those
// it set or changed, beside the transcript, only when it reached its end; the files go.
void tst_RunPanel::variablesOnlyOfARunThatReachedItsEnd()
{
    QFETCH(End, end);
    QFETCH(bool, listed);
    fakes::WindowFixture f;
    const QString tmp = f.path("tmp");
    QVERIFY(QDir().mkpath(tmp));
    f.platform.env.vars["TMP"] = tmp.toStdString();
    f.window->setBatchFilename(f.path("env.bat"));
    // The directive in the first line turns Pause on for this run; without Pause the run copy
    // would not have the lines that write the variables.
    f.window->setText(QStringLiteral("REM PAUSE YES\r\nset QUILLAN_T=a b\r\nset QUILLAN_U=2\r\n"));
    f.window->show();
    platform::BatchOutcome o;
    o.exitKnown = true;
    o.captured = true;
    o.outputKept = true;
    o.output = "ran\r\n";
    o.end = end;
    f.platform.processes.outcome = o;
    // What the interpreter's SET lines would write, into the files the run copy names.
    QStringList written;
    // Called by the fake while the run is under way, when the run copy already exists. The copy's
    // name comes from the latest batch run recorded, and its content tells which files the
    // interpreter would write.
    f.platform.processes.whileRunning = [&](const fakes::StartedProcess&) {
        const QString copy = QString::fromLatin1(fakes::readAll(QString::fromStdString(f.platform.processes.batchRuns.back().runFile)));
        // Finds the lines that send SET's listing to a quoted file name. The copy has one at its
        // start and one at its end, and they are matched in that order.
        auto it = QRegularExpression(QStringLiteral("@set > \"([^\"]+)\"")).globalMatch(copy);
        // First the state at the start, then the state at the end. PATH is the same in both and is
        // left out, QUILLAN_T is new, and QUILLAN_U changes from 1 to 2; so two variables are
        // expected in the panel.
        for (const QByteArray& vars : {QByteArray("PATH=/bin\r\nQUILLAN_U=1\r\n"),
                                       QByteArray("PATH=/bin\r\nQUILLAN_T=a b\r\nQUILLAN_U=2\r\n")}) {
            // Too few such lines in the copy end the work quietly here; the check that two files
            // were written then fails the test.
            if (!it.hasNext())
                return;
            written << it.next().captured(1);
            fakes::writeAll(written.back(), vars);
        }
    };
    answerPrompt(QString());   // the Pause directive brings the prompt; OK as it stands
    f.trigger("mnuRecRun");
    QVERIFY(!f.platform.processes.batchRuns.back().endMarker.empty());   // Pause on
    QCOMPARE(written.size(), 2);
    auto* dock = f.window->findChild<QDockWidget*>("dockRuns");
    auto* variables = dock->findChild<QPlainTextEdit*>("txtEnvironment");
    QCOMPARE(variables->isVisible(), listed);
    if (listed)
        QCOMPARE(variables->toPlainText(), QStringLiteral("QUILLAN_T=a b\nQUILLAN_U=2"));
    // Holds in every row: the files are deleted also when the variables in them were not shown.
    QCOMPARE(QDir(tmp).entryList(QDir::Files), QStringList());
}

void tst_RunPanel::panelClosedStaysClosed()
{
    fakes::WindowFixture f;
    f.window->setBatchFilename(f.path("go.bat"));
    f.window->setText(QStringLiteral("echo hello"));
    f.window->show();
    f.trigger("mnuRecRun");
    auto* dock = f.window->findChild<QDockWidget*>("dockRuns");
    QVERIFY(dock->isVisible());
    // Closing the dock also unticks its entry in the View menu, so the next trigger of that entry
    // opens it.
    dock->close();
    QVERIFY(!f.action("mnuViewRuns")->isChecked());
    f.trigger("mnuRecRun");
    QVERIFY(!dock->isVisible());
    // The View menu opens it again, and then runs show it once more.
    f.trigger("mnuViewRuns");
    QVERIFY(dock->isVisible());
    // The run made while the panel was closed has its row as well: being hidden stops the panel
    // from showing itself, not from recording.
    QCOMPARE(dock->findChild<QTreeWidget*>("lstRuns")->topLevelItemCount(), 2);
}

void tst_RunPanel::runAgainRepeatsTheChoices()
{
    fakes::WindowFixture f;
    f.window->setBatchFilename(f.path("copy.bat"));
    // With uppercase switched off by the directive, the parameters reach the command line as
    // typed, "abc" and not "ABC".
    f.window->setText(QStringLiteral("REM UPPERCASE NO\r\nREM PAUSE NO\r\ncopy %~1 a:"));
    f.window->show();
    QVERIFY(f.action("mnuRecRunAgain")->shortcut() == QKeySequence(QStringLiteral("Ctrl+F5")));
    // Only one answer is prepared, for the first run. The quotes have to survive, as they hold "d
    // e" together as one parameter.
    answerPrompt(QStringLiteral("abc \"d e\""));
    f.trigger("mnuRecRun");
    QCOMPARE(f.platform.processes.batchRuns.size(), std::size_t(1));
    // No prompt: a modal dialog now would hold the test.
    f.trigger("mnuRecRunAgain");
    QCOMPARE(f.platform.processes.batchRuns.size(), std::size_t(2));
    const platform::BatchRun first = f.platform.processes.batchRuns[0];
    const platform::BatchRun again = f.platform.processes.batchRuns[1];
    QVERIFY2(QString::fromStdString(first.commandLine).endsWith(" abc \"d e\""), first.commandLine.c_str());
    QCOMPARE(again.commandLine, first.commandLine);
    QCOMPARE(again.endMarker.empty(), first.endMarker.empty());   // Pause as it was: off
    QVERIFY(again.endMarker.empty());
    auto* dock = f.window->findChild<QDockWidget*>("dockRuns");
    auto* cmdRunAgain = dock->findChild<QPushButton*>("cmdRunAgain");
    QVERIFY(cmdRunAgain->isEnabled());
    // The panel's button and the menu action have to repeat the same run; the third command line
    // is compared with the first to show it.
    cmdRunAgain->click();
    QCOMPARE(f.platform.processes.batchRuns.size(), std::size_t(3));
    QCOMPARE(f.platform.processes.batchRuns[2].commandLine, first.commandLine);
    // Read from the runner's own record: a repeated run keeps the uppercase choice of the run it
    // repeats.
    QCOMPARE(f.window->runner().runs()[2].uppercase, false);
}

void tst_RunPanel::promptOffersTheLastParameters()
{
    fakes::WindowFixture f;
    f.window->setBatchFilename(f.path("copy.bat"));
    f.window->setText(QStringLiteral("shift\r\necho %*"));
    // No directive in this text switches uppercase off, so "one" is remembered as "ONE".
    answerPrompt(QStringLiteral("one"));
    f.trigger("mnuRecRun");
    answerPrompt(QStringLiteral("two"));
    f.trigger("mnuRecRun");
    // One write for each of the two different sets of parameters. The number is kept for
    // comparison at the end, after a run that must add none.
    const int writes = f.platform.settings.writesIn(QStringLiteral("Run Parameters"));
    QCOMPARE(writes, 2);
    // Remembered across restarts: a new window over the same settings.
    f.open();
    // The new window starts without this file, and the history is looked up by file name, so the
    // same name has to be set before anything can be offered.
    f.window->setBatchFilename(f.path("copy.bat"));
    f.window->setText(QStringLiteral("shift\r\necho %*"));
    QStringList offered;
    answerPrompt(QStringLiteral("TWO"), &offered);
    f.trigger("mnuRecRun");
    // The latest parameters stand first. The list is taken before the new text is typed, so it
    // shows what the settings held from the earlier window.
    QCOMPARE(offered, (QStringList{"TWO", "ONE"}));
    // The same parameters again are written once only: "TWO" stood first already.
    QCOMPARE(f.platform.settings.writesIn(QStringLiteral("Run Parameters")), writes);
}

// Creates a full QApplication, which the windows, docks and dialogs of these tests need.
QTEST_MAIN(tst_RunPanel)
#include "tst_runpanel.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// What the window shows when a run has ended: the status bar line, a message when the run went
// wrong, the output of a run that no terminal showed.
#include "run/frmOutput.h"
#include "run/runoutcome.h"
#include "tests/fakes/windowfixture.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QtTest>

#include <cstring>

using End = platform::BatchOutcome::End;

// Fires the window's mnuRecRun action against a fake process service and checks what the window
// reports. Each test builds its own WindowFixture, names a file, sets its text and scripts an
// outcome or a whileRunning callback. All of that has to be in place before the trigger, since the
// checks straight after it already expect the finished run.
class TestRunReport : public QObject {
    Q_OBJECT
private slots:
    void goBatch_data();
    void goBatch();
    void endMarkerOnlyWithTheTrailer_data();
    void endMarkerOnlyWithTheTrailer();
    void statusWhileRunningAndAfter();
};

void TestRunReport::goBatch_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("captured");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message");   // in a message box, or in the output window
    QTest::newRow("clean") << 0 << int(End::Unknown) << false << "Run ended: exit status 0" << "";
    QTest::newRow("exit 3") << 3 << int(End::Unknown) << false << "Run ended: exit status 3"
                            << "The batch file ended with exit status 3.";
    // Exit status 0 with End::Early still expects a message, so a zero status alone does not make
    // a run count as clean.
    QTest::newRow("early") << 0 << int(End::Early) << false << "Run ended early: exit status 0"
                           << "The batch file stopped before its end";
    QTest::newRow("captured, clean") << 0 << int(End::Unknown) << true << "Run ended: exit status 0" << "";
    QTest::newRow("captured, exit 3") << 3 << int(End::Unknown) << true << "Run ended: exit status 3"
                                      << "The batch file ended with exit status 3.";
}

void TestRunReport::goBatch()
{
    QFETCH(int, code);
    QFETCH(int, end);
    QFETCH(bool, captured);
    QFETCH(QString, status);
    QFETCH(QString, message);
    fakes::WindowFixture f;
    f.window->setBatchFilename(f.path("go.bat"));
    f.window->setText(QStringLiteral("echo hello"));
    platform::BatchOutcome o;
    o.exitKnown = true;
    o.exitCode = code;
    o.end = End(end);
    o.captured = captured;
    // The output is set in every row, so an uncaptured run must stay without an output window even
    // though there is text. Its CRLF has to come out as the single line feed compared below.
    o.output = "hello\r\n";
    f.platform.processes.outcome = o;
    f.trigger("mnuRecRun");
    QCOMPARE(f.window->statusBar()->currentMessage(), status);
    auto* output = f.window->findChild<run::frmOutput*>();
    if (captured) {
        // Shown beside the editor, not in the way of it, and never on the program's own output.
        QVERIFY(output && output->isVisible() && !output->isModal());
        QCOMPARE(output->findChild<QPlainTextEdit*>("txtOutput")->toPlainText(), QStringLiteral("hello\n"));
        const QString header = output->findChild<QLabel*>("lblOutcome")->text();
        // A clean row has an empty message, which any header contains, so there only the status is
        // really checked.
        QVERIFY2(header.startsWith(status) && header.contains(message), qPrintable(header));
        QVERIFY(f.platform.messages.asked.isEmpty());
    } else {
        QVERIFY(!output);
        if (message.isEmpty()) {
            QVERIFY(f.platform.messages.asked.isEmpty());
        } else {
            // The count comes first: on a mismatch QCOMPARE leaves the test before asked[0] is
            // read.
            QCOMPARE(f.platform.messages.asked.size(), 1);
            QVERIFY(f.platform.messages.asked[0].text.startsWith(message));
        }
    }
}

void TestRunReport::endMarkerOnlyWithTheTrailer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("pause");
    QTest::newRow("no directives: no trailer") << "echo x" << false;
    QTest::newRow("pause directive: trailer") << "REM PAUSE YES\r\necho x" << true;
}

void TestRunReport::endMarkerOnlyWithTheTrailer()
{
    QFETCH(QString, text);
    QFETCH(bool, pause);
    fakes::WindowFixture f;
    f.window->setBatchFilename(f.path("go.bat"));
    f.window->setText(text);
    // Arms one click for the next turn of the event loop, which a modal dialog's own loop
    // provides. It has to be armed before the trigger, and again for each run. With no modal
    // widget or no cmdOK by then, it does nothing.
    const auto pressOk = [] {
        QTimer::singleShot(0, qApp, [] {
            if (QWidget* d = QApplication::activeModalWidget())
                if (auto* ok = d->findChild<QWidget*>("cmdOK"))
                    QTest::mouseClick(ok, Qt::LeftButton);
        });
    };
    pressOk();
    QByteArray runCopy;
    // Reads the run copy from inside the run. This needs the fake to have recorded the run in
    // batchRuns before it calls back.
    f.platform.processes.whileRunning = [&](const fakes::StartedProcess&) {
        runCopy = fakes::readAll(QString::fromStdString(f.platform.processes.batchRuns.back().runFile));
    };
    f.trigger("mnuRecRun");
    QCOMPARE(f.platform.processes.batchRuns.size(), std::size_t(1));
    const std::string marker = f.platform.processes.batchRuns[0].endMarker;
    if (!pause) {
        // Without a trailer no line would print a marker, so the run must be given an empty one.
        QCOMPARE(marker, std::string());
        QVERIFY(!runCopy.contains(run::EndMarker));
        return;
    }
    // The fixed announcement and this run's token, as the run copy's trailer prints it.
    QVERIFY2(QByteArray::fromStdString(marker).startsWith(QByteArray(run::EndMarker) + ' '), marker.c_str());
    // One of the extra characters is the blank, so the token has at least 8 characters.
    QVERIFY(marker.size() > std::strlen(run::EndMarker) + 8);
    QVERIFY2(runCopy.contains("\r\n              Echo " + QByteArray::fromStdString(marker) + "\r\nPAUSE\r\n"),
             runCopy.constData());
    // Every run has a token of its own.
    pressOk();
    f.trigger("mnuRecRun");
    QCOMPARE(f.platform.processes.batchRuns.size(), std::size_t(2));
    QVERIFY(f.platform.processes.batchRuns[1].endMarker != marker);
}

void TestRunReport::statusWhileRunningAndAfter()
{
    fakes::WindowFixture f;
    f.window->setBatchFilename(f.path("go.bat"));
    f.window->setText(QStringLiteral("echo hello"));
    platform::BatchOutcome o;
    o.exitKnown = true;
    o.exitCode = 1;
    f.platform.processes.outcome = o;
    QString during;
    f.platform.processes.whileRunning = [&](const fakes::StartedProcess&) {
        during = f.window->statusBar()->currentMessage();
    };
    // A leftover from an earlier run, with status 7 so that it cannot be mistaken for this run's
    // 1.
    f.window->statusBar()->showMessage(QStringLiteral("Run ended: exit status 7"));
    f.trigger("mnuRecRun");
    // The last run's word goes when a run starts; the time ticks from 0:00.
    QCOMPARE(during, QStringLiteral("Running go.bat\u2026 0:00"));
    QCOMPARE(f.window->statusBar()->currentMessage(), QStringLiteral("Run ended: exit status 1"));
    // Another file is not the one that ran.
    f.window->setBatchFilename(f.path("go.bat"));
    // Setting the same name again must not count as a change of file, so the result stays.
    QCOMPARE(f.window->statusBar()->currentMessage(), QStringLiteral("Run ended: exit status 1"));
    f.window->setBatchFilename(f.path("other.bat"));
    QCOMPARE(f.window->statusBar()->currentMessage(), QString());
}

// The tests need widgets, so this main creates a QApplication.
QTEST_MAIN(TestRunReport)
#include "tst_runreport.moc"

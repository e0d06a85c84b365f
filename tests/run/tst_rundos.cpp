// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS menu through the main window: Go batch and its dialog, the run mode, the wait,
// recording a session and the DOS shell. Runs go through the Linux backend and the fake
// interpreter, which records what it was given.
#include "app/frmBatEditor.h"
#include "editor/batchtext.h"
#include "editor/recentfiles.h"
#include "platform/posix/posixprocesses.h"
#include "run/frmOutput.h"
#include "run/frmParams.h"

#include "tests/fakes/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// QStringLiteral takes a string literal, so QUILLAN_FIXTURES has to be defined as a quoted path at
// build time. The interpreters fakecmd and batchcmd and the recorder Pelnor are taken from this
// folder.
const QString Fixtures = QStringLiteral(QUILLAN_FIXTURES);
// Expected start of the text when a session is recorded into an empty editor. It already ends with
// a line break, so the further break put before the recorded lines shows as an empty line after
// it.
const QString Header = QStringLiteral("@Echo Off\r\nRem Title Quillan Recorded Batch File\r\n");

// The program's folder is where the recorder is looked for; tests choose it.
class Files : public platform::PosixFileSystem {
public:
    // Set by init() to the program folder inside the test's temporary folder.
    std::string programFolder;
    std::string programDir() const override { return programFolder; }
    // A folder that takes no new file, as one the user may not write into.
    std::string closedFolder;
    // Refuses new files below closedFolder and passes other paths to the real file system. The
    // refusal does not depend on file modes, so it also holds when the tests run as root. An empty
    // closedFolder closes nothing.
    Creation createNewFile(const std::string& path, const Pieces& next, std::string& error) override
    {
        // rfind with position 0 is a "starts with" test. The added slash keeps neighbours apart:
        // with "/t/closed", the path "/t/closed/quillan.bat" is refused but
        // "/t/closed2/quillan.bat" is not.
        if (!closedFolder.empty() && path.rfind(closedFolder + '/', 0) == 0) {
            error = "Permission denied";
            return Creation::Failed;
        }
        return PosixFileSystem::createNewFile(path, next, error);
    }
};

// A file that cannot be opened reads the same as an empty one, so tests that must tell the two
// apart ask QFile::exists. No text mode is used, so "\r\n" stays as it is on disk.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file held. A failed QVERIFY marks the test as failed but returns from this
// helper only, so the caller still goes on. The file is closed on return, before a program started
// later reads it.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Splits into lines without the empty piece that a final break leaves: "a\nb\n" gives "a" and "b".
// Empty input gives an empty list, which is how interpreterRecord() says that nothing ran.
QStringList lines(const QByteArray& bytes)
{
    QStringList l = QString::fromUtf8(bytes).split(u'\n');
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// Resolves links, since the temporary folder may lie behind one while a process reports its real
// folder. The path has to exist: for one that does not, Qt returns an empty string.
QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// The ways to leave the parameters dialog. The data tables carry them as a column, which is why
// the type is declared to the meta-type system below.
enum Action { Ok, Enter, Cancel, Escape, CloseBox, Edit };

// What the parameters dialog showed when it opened.
struct Seen {
    // Stays false when no parameters dialog was open as the timer fired. The other fields then
    // keep their defaults and say nothing about the dialog.
    bool shown = false;
    QString caption, usage, focus;
    bool paramsShown = false, editShown = false, upper = false, pause = false;
    // Pixel positions inside the dialog; promptShown() compares them for the form without a
    // parameters field.
    int usageTop = 0, imageTop = 0;
};

// Acts on the parameters dialog from inside its modal loop: types, ticks and closes it.
void driveDialog(Seen& seen, const QString& typed, bool toggleUpper, bool togglePause, Action action)
{
    // Call this before the call that opens the dialog. That call blocks in the dialog's own event
    // loop, and the timer fires there. The caller's Seen is held by reference and must live until
    // then, while the other arguments are copied.
    QTimer::singleShot(0, qApp, [&seen, typed, toggleUpper, togglePause, action] {
        // The cast gives null when no modal widget is open or when it is another window, such as
        // the output window. A run without a prompt therefore leaves seen untouched.
        auto* d = qobject_cast<run::frmParams*>(QApplication::activeModalWidget());
        if (!d)
            return;
        auto* txt = d->findChild<QLineEdit*>("txtParams");
        auto* upper = d->findChild<QCheckBox*>("chkUpper");
        auto* pause = d->findChild<QCheckBox*>("chkPause");
        // The state is taken down before the first key or click, so it shows how the dialog opened
        // and not what the steps below made of it.
        seen.shown = true;
        seen.caption = d->windowTitle();
        seen.usage = d->findChild<QLabel*>("lblUsage")->text();
        seen.usageTop = d->findChild<QLabel*>("lblUsage")->y();
        seen.imageTop = d->findChild<QLabel*>("imgQuillan")->y();
        // The field and its label must both be visible, so a form that hides just one of them does
        // not count as showing parameters.
        seen.paramsShown = txt->isVisible() && d->findChild<QLabel*>("lblParams")->isVisible();
        seen.editShown = d->findChild<QPushButton*>("cmdEdit")->isVisible();
        seen.upper = upper->isChecked();
        seen.pause = pause->isChecked();
        // Asks the dialog for its own focus child, which works even when the window system has not
        // made the window active.
        seen.focus = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        if (!typed.isEmpty())
            QTest::keyClicks(txt, typed);
        if (toggleUpper)
            QTest::mouseClick(upper, Qt::LeftButton);
        if (togglePause)
            QTest::mouseClick(pause, Qt::LeftButton);
        // The dialog has to close in each case, because the caller is still blocked inside its
        // modal loop.
        switch (action) {
        case Ok: QTest::mouseClick(d->findChild<QPushButton*>("cmdOK"), Qt::LeftButton); break;
        // The key goes to the text field and not to the button: it has to reach cmdOK as the
        // dialog's default button.
        case Enter: QTest::keyClick(txt, Qt::Key_Return); break;
        case Cancel: QTest::mouseClick(d->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton); break;
        case Escape: QTest::keyClick(d, Qt::Key_Escape); break;
        case CloseBox: d->close(); break;
        case Edit: QTest::mouseClick(d->findChild<QPushButton*>("cmdEdit"), Qt::LeftButton); break;
        }
    });
}

} // namespace

// Lets QFETCH and addColumn carry an Action. The macro specializes a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Action)

class tst_RunDos : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around every test function and every data row, so no row
    // sees the files or settings of the one before.
    void init();
    void cleanup();

    void dialogLayout();
    void promptShown_data();
    void promptShown();
    void goBatch_data();
    void goBatch();
    void folderWithBlank();
    void documentNamedLikeTheRunFile();
    void runFileIsNeverAFileOfTheUsers_data();
    void runFileIsNeverAFileOfTheUsers();
    void runFileNotWritten();
    void closedFolderRunsFromTheTemporaryFolder_data();
    void closedFolderRunsFromTheTemporaryFolder();
    void interpreterMissing();
    void modifiedFlagKept_data();
    void modifiedFlagKept();
    void waitBlocksOverlapAndDefersClose();
    void closeDuringRun_data();
    void closeDuringRun();
    void stopButtonStopsTheRun();
    void runMode_data();
    void runMode();

    void record_data();
    void record();
    void usersFilesSurviveARecording_data();
    void usersFilesSurviveARecording();
    void recorderMissing();
    void recorderWithoutAWindow();
    void privateTempFolderWhenTmpUnset();
    void dosShellStartsWithoutWaiting();

private:
    // With realProcesses the runs start real child processes. Without it the fixture's fake stays
    // in place, which counts starts and stops and can call back in the middle of a run.
    frmBatEditor* makeWindow(bool realProcesses = true, const QString& commandLine = QString());
    // What the interpreter was given, one item a line: "argc=2", "arg=/c", "arg=" with the whole
    // command, then "cwd=" with its folder. Hence value(2) is the command and value(3) the folder
    // in the tests. An empty list means no run.
    QStringList interpreterRecord() const { return lines(readAll(m_rec + ".txt")); }
    // The first name tried for the run copy beside doc.bat. When a file of that name is there
    // already, the copy becomes quillan2.bat, then quillan3.bat.
    QString runFile() const { return m_dir->filePath("quillan.bat"); }
    // The recording file the recorder was last given, when it is a new name in our own folder.
    QString givenRecording(const QString& privateFolder) const;

    // Lives as long as the test object, not just for one test. init() sets programFolder alone, so
    // a test that sets closedFolder has to clear it again.
    Files m_files;
    // Owns the temporary folder and the platform; m_dir and m_p point into it and are valid only
    // from init() to cleanup().
    std::unique_ptr<fakes::WindowFixture> m_f;
    QTemporaryDir* m_dir = nullptr;
    fakes::Platform* m_p = nullptr;
    // Made with the address of the fixture's environment, so it goes with the fixture of the same
    // init(). A test may still change a variable after the window is made, as
    // stopButtonStopsTheRun() does with COMSPEC.
    std::unique_ptr<platform::PosixProcesses> m_posix;
    // Base path for what a run leaves for the tests to read: ".txt" holds the arguments and
    // folder, ".bat" the bytes of the run copy, and ".pid" tells that the batch interpreter has
    // started.
    QString m_rec;
    QString m_programDir;
};

void tst_RunDos::init()
{
    // The window is left to makeWindow(), so a test can first change the environment or take
    // program files away.
    m_f = std::make_unique<fakes::WindowFixture>(fakes::WindowFixture::Later());
    m_dir = &m_f->dir;
    m_p = &m_f->platform;
    QVERIFY(m_dir->isValid());
    m_posix = std::make_unique<platform::PosixProcesses>(&m_p->env);
    m_p->env.vars["COMSPEC"] = (Fixtures + "/fakecmd").toStdString();
    m_p->env.vars["QUILLAN_TERMINAL"] = "";
    m_p->env.vars["TMP"] = m_dir->filePath("tmp").toStdString();
    QVERIFY(QDir().mkpath(m_dir->filePath("tmp")));
    // mkpath leaves the mode to the umask; here it is fixed to the owner alone.
    QFile::setPermissions(m_dir->filePath("tmp"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_programDir = m_dir->filePath("program");
    QVERIFY(QDir().mkpath(m_programDir));
    // Each test gets its own copy, because the recorder's pelnor.lines and pelnor.args lie beside
    // it and recorderMissing() deletes it. QFile::copy keeps the permissions, so the copy can
    // still be started.
    QVERIFY(QFile::copy(Fixtures + "/Pelnor", m_programDir + "/Pelnor"));
    m_files.programFolder = m_programDir.toStdString();
    m_rec = m_dir->filePath("rec");
    // Goes into the test process's own environment and not into the fixture's map. It outlives the
    // test, and the next init() points it at the new folder.
    qputenv("QUILLAN_FAKE_RECORD", QFile::encodeName(m_rec));
}

void tst_RunDos::cleanup()
{
    // Runs and recordings leave the current folder in the temporary folder that goes now.
    QDir::setCurrent(QDir::tempPath());
    // Destroying the fixture removes the temporary folder, so this has to follow the change of the
    // current folder. m_dir and m_p point to nothing valid from here until the next init().
    m_f.reset();
}

QString tst_RunDos::givenRecording(const QString& privateFolder) const
{
    // Expects two lines, the word QUILLAN and the path of the recording. A recorder that was not
    // started leaves no file, hence an empty list.
    const QStringList args = lines(readAll(m_programDir + "/pelnor.args"));
    // The folder is escaped because a path may hold dots and other pattern characters. The match
    // covers the whole path, so "quillan-recording-0123456789abcdef.bat" fits, while a shorter
    // number or a subfolder does not.
    const QRegularExpression name(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(privateFolder) + QStringLiteral("/quillan-recording-[0-9a-f]{16}\\.bat")));
    // The size is tested first, which keeps the two index reads in range. An error comes back as
    // text starting with "unexpected", which no absolute path does, so callers test for that and
    // print the rest.
    if (args.size() != 2 || args[0] != QLatin1String("QUILLAN") || !name.match(args[1]).hasMatch())
        return QStringLiteral("unexpected: ") + args.join(u' ');
    return args[1];
}

frmBatEditor* tst_RunDos::makeWindow(bool realProcesses, const QString& commandLine)
{
    // The services are put in place before open(), so the window starts out with them.
    m_f->services.files = &m_files;
    if (realProcesses)
        m_f->services.processes = m_posix.get();
    frmBatEditor* w = m_f->open(commandLine, false);
    // Nothing creates doc.bat here. The name just gives the document a folder, which is where the
    // run copy goes and where the run takes place.
    w->setBatchFilename(m_dir->filePath("doc.bat"));
    return w;
}

void tst_RunDos::dialogLayout()
{
    run::frmParams d;
    QCOMPARE(d.objectName(), QStringLiteral("frmParams"));
    QCOMPARE(d.windowTitle(), QStringLiteral("Batch File Parameters"));
    QVERIFY(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(!d.OK());
    // The sizes below are in units of 1440 to the inch, turned into pixels of this screen. At 96
    // dpi the factor is 1/15, so 7170 by 1515 becomes 478 by 101 pixels.
    const double dx = d.logicalDpiX() / 1440.0, dy = d.logicalDpiY() / 1440.0;
    QCOMPARE(d.size(), QSize(qRound(7170 * dx), qRound(1515 * dy)));
    auto* ok = d.findChild<QPushButton*>("cmdOK");
    QVERIFY(ok->isDefault());
    // At 96 dpi this is x 320, y 72, 73 wide and 25 high. Each value is rounded by itself, so the
    // code under test has to round the same way on screens where the division is not even.
    QCOMPARE(ok->geometry(), QRect(qRound(4800 * dx), qRound(1080 * dy), qRound(1095 * dx), qRound(375 * dy)));
    QCOMPARE(d.findChild<QLineEdit*>("txtParams")->property("WhatsThisHelpID").toInt(), 2015);
    QCOMPARE(d.findChild<QPushButton*>("cmdCancel")->property("HelpContextID").toInt(), 2000);
    QCOMPARE(d.findChild<QLabel*>("lblUsage")->property("WhatsThisHelpID").toInt(), 2040);
    // The dialog was not shown, so isVisible() would be false for any child. isVisibleTo() asks
    // whether the button would appear together with the dialog.
    QVERIFY(!d.findChild<QPushButton*>("cmdEdit")->isVisibleTo(&d));
    QVERIFY(!d.findChild<QLabel*>("imgQuillan")->pixmap().isNull());
    // Uppercase applies on OK only.
    d.findChild<QLineEdit*>("txtParams")->setText("abc d");
    // The uppercase box was not touched, so the capitals after the click also show that it starts
    // out ticked.
    QCOMPARE(d.Text(), QStringLiteral("abc d"));
    ok->click();
    QVERIFY(d.OK());
    QCOMPARE(d.Text(), QStringLiteral("ABC D"));
}

// A parameter reference or a TITLE line brings the dialog up; UPPERCASE alone does not. Without a
// reference the dialog is a mere confirmation with no parameters field. In rows that are not shown
// the columns after "shown" are fillers, since the test returns before it compares them.
void tst_RunDos::promptShown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("showEdit");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("usage");
    QTest::addColumn<bool>("paramsShown");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<QString>("focus");
    const QString design = QStringLiteral("This batch file may require some parameters to operate correctly.");
    QTest::newRow("no reference, no directive") << "echo hi" << false << false << "" << "" << false << false << false << "";
    QTest::newRow("uppercase alone") << "REM UPPERCASE NO\r\necho" << false << false << "" << "" << false << false
                                     << false << "";
    QTest::newRow("reference, design") << "copy %1 a:" << false << true << "Batch File Parameters" << design << true
                                       << true << true << "txtParams";
    QTest::newRow("reference, run mode") << "copy %1 a:" << true << true << "Batch File Parameters" << design << true
                                         << true << true << "txtParams";
    // The directive values are written in mixed case on purpose of the row's outcome: "no" clears
    // the pause box and "Yes" leaves the uppercase box ticked.
    QTest::newRow("reference with directives")
        << "REM TITLE Backup\r\nREM USAGE Give a drive\r\nREM PAUSE no\r\nREM UPPERCASE Yes\r\ncopy %1" << false
        << true << "Backup" << "Give a drive" << true << true << false << "txtParams";
    QTest::newRow("uppercase cleared") << "REM UPPERCASE NO\r\necho %2" << false << true << "Batch File Parameters"
                                       << design << true << false << true << "txtParams";
    // A title tag with no text still asks, under the standard caption. The focus then lies on
    // Cancel and not on a text field.
    QTest::newRow("empty title tag: confirmation")
        << "REM TITLE \r\necho" << false << true << "Run Batch File" << "Press OK to run this batch file now." << false
        << true << true << "cmdCancel";
    QTest::newRow("confirmation, run mode")
        << "REM PAUSE NO\r\nREM UPPERCASE NO\r\necho" << true << true << "Run Batch File"
        << "Press OK to run this batch file now." << false << true << false << "cmdCancel";
}

void tst_RunDos::promptShown()
{
    QFETCH(QString, text);
    QFETCH(bool, showEdit);
    auto w = makeWindow();
    w->setText(text);
    Seen seen;
    // Cancel keeps the batch file from running, so an empty interpreter record below shows that
    // the prompt came before the run and not after it.
    driveDialog(seen, QString(), false, false, Cancel);
    w->RunBatchFile(showEdit);
    QTEST(seen.shown, "shown");
    // Without a prompt the timer finds no dialog and RunBatchFile() goes straight to the
    // interpreter, so the record is the proof that it ran.
    if (!seen.shown) {
        QVERIFY(!interpreterRecord().isEmpty());   // ran at once
        return;
    }
    QVERIFY(interpreterRecord().isEmpty());
    QTEST(seen.caption, "caption");
    QTEST(seen.usage, "usage");
    QTEST(seen.paramsShown, "paramsShown");
    QTEST(seen.upper, "upper");
    QTEST(seen.pause, "pause");
    QTEST(seen.focus, "focus");
    QCOMPARE(seen.editShown, showEdit);
    // Without the parameters field the usage text and the picture sit at other heights. At 96 dpi
    // the two expected tops are 480/15 = 32 and 360/15 = 24 pixels.
    if (!seen.paramsShown) {
        // This dialog is never shown; it only supplies the screen's resolution.
        run::frmParams probe;
        const double dy = probe.logicalDpiY() / 1440.0;
        QCOMPARE(seen.usageTop, qRound(480 * dy));
        QCOMPARE(seen.imageTop, qRound(360 * dy));
    }
}

// "parameters" is what the interpreter must receive, after the uppercase step: "abc d" arrives as
// "ABC D" unless the box is cleared. In the first row no dialog opens, so its action is not
// carried out.
void tst_RunDos::goBatch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("toggleUpper");
    QTest::addColumn<bool>("togglePause");
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("ran");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<bool>("pause");
    QTest::newRow("no dialog: no parameters, no trailer") << "echo hi" << "" << false << false << Ok << true << ""
                                                          << false;
    QTest::newRow("OK passes capitals, pause") << "echo %1" << "abc d" << false << false << Ok << true << "ABC D"
                                               << true;
    QTest::newRow("Enter is OK") << "echo %1" << "x" << false << false << Enter << true << "X" << true;
    QTest::newRow("uppercase cleared: as typed") << "echo %1" << "abc d" << true << false << Ok << true << "abc d"
                                                 << true;
    QTest::newRow("pause cleared: no trailer") << "echo %1" << "a" << false << true << Ok << true << "A" << false;
    QTest::newRow("empty parameters") << "echo %1" << "" << false << false << Ok << true << "" << true;
    QTest::newRow("confirmation OK") << "REM TITLE Go\r\necho" << "" << false << false << Ok << true << "" << true;
    QTest::newRow("Cancel") << "echo %1" << "a" << false << false << Cancel << false << "" << false;
    QTest::newRow("Escape") << "echo %1" << "a" << false << false << Escape << false << "" << false;
    QTest::newRow("close box") << "REM TITLE Go\r\necho" << "" << false << false << CloseBox << false << "" << false;
}

void tst_RunDos::goBatch()
{
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(bool, toggleUpper);
    QFETCH(bool, togglePause);
    QFETCH(Action, action);
    QFETCH(bool, ran);
    QFETCH(QString, parameters);
    QFETCH(bool, pause);
    auto w = makeWindow();
    w->setText(text);
    Seen seen;
    driveDialog(seen, typed, toggleUpper, togglePause, action);
    // Returns after the dialog has closed and the run, if there was one, has ended. The checks
    // below therefore see the final state.
    w->findChild<QAction*>("mnuRecRun")->trigger();
    QVERIFY(!seen.editShown);   // never offered from the menu
    QVERIFY(!w->gblnShowEditor);
    // Holds for cancelled rows and for finished runs: the copy is either not made or already
    // removed.
    QVERIFY(!QFile::exists(runFile()));
    if (!ran) {
        QVERIFY(interpreterRecord().isEmpty());
        return;
    }
    // The run file and its parameters travel as one argument after /c. The blank between them is
    // there even when the parameters are empty.
    QCOMPARE(interpreterRecord(), (QStringList{"argc=2", "arg=/c", "arg=" + runFile() + " " + parameters,
                                    "cwd=" + canonical(m_dir->path())}));
    // The trailer's announcement carries a token of the run's own: letters and digits.
    const QByteArray copy = readAll(m_rec + ".bat");
    const QByteArray announced = "Echo *** Quillan File Finished! ";
    // -1 when the copy has no trailer, which the next check expects of rows without a pause.
    const qsizetype at = copy.indexOf(announced);
    QCOMPARE(at >= 0, pause);
    // The token runs from the end of the announcement to the next carriage return. The
    // announcement is 32 characters long, so with it at 200 and the return at 248 the token starts
    // at 232 and has 248 - 200 - 32 = 16 characters.
    const QByteArray token = pause ? copy.mid(at + announced.size(), copy.indexOf('\r', at) - at - announced.size())
                                   : QByteArray();
    QVERIFY2(!pause || (token.size() == 16 && QRegularExpression("^[0-9A-F]+$").match(QString::fromLatin1(token)).hasMatch()),
             token.constData());
    std::string body = text.toStdString();
    if (pause) {
        // The variables at the start and at the end, into files of our private folder that are
        // gone after the run.
        const QRegularExpression first(QStringLiteral("^@set > \"(.+/quillan-env-%1)\\.before\"\r\n").arg(QString::fromLatin1(token)));
        // The pattern contains the token from the trailer, so a match also shows that both ends of
        // the copy belong to the same run. The capture is the path without ".before", from which
        // the name of the ".after" file follows.
        const QRegularExpressionMatch m = first.match(QString::fromUtf8(copy));
        QVERIFY2(m.hasMatch(), copy.constData());
        const QString base = m.captured(1);
        QVERIFY2(base.startsWith(canonical(m_dir->filePath("tmp")) + "/"), qPrintable(base));
        QVERIFY(!QFile::exists(base + ".before") && !QFile::exists(base + ".after"));
        // Rebuilds the text around the user's own: one line before it and one after. The last line
        // has no break here, since fileBytes() ends the text itself, as "echo" arriving as
        // "echo\r\n" shows in other tests.
        body = ("@set > \"" + base + ".before\"\r\n" + text + "\r\n@set > \"" + base + ".after\"").toStdString();
    }
    // The expected bytes come from the editor's own function, so this checks that the run copy
    // holds exactly that text and trailer and nothing besides.
    const std::string expected = editor::fileBytes(body, pause, token.toStdString());
    QCOMPARE(copy, QByteArray::fromStdString(expected));
}

void tst_RunDos::folderWithBlank()
{
    const QString folder = m_dir->filePath("My Batch Files");
    QVERIFY(QDir().mkpath(folder));
    auto w = makeWindow();
    w->setBatchFilename(folder + "/go.bat");
    w->setText("echo");
    w->RunBatchFile(false);
    const QString run = folder + "/quillan.bat";
    // The quotes enclose the path alone and the separating blank follows them. value() gives an
    // empty string when there is no such entry, so a run that did not happen fails the comparison
    // instead of stopping the test program.
    QCOMPARE(interpreterRecord().value(2), "arg=\"" + run + "\" ");
    QCOMPARE(interpreterRecord().value(3), "cwd=" + canonical(folder));
    QCOMPARE(readAll(m_rec + ".bat"), QByteArray("echo\r\n"));
    QVERIFY(!QFile::exists(run));
}

void tst_RunDos::documentNamedLikeTheRunFile()
{
    // The document's own file survives a run: the run copy takes another name.
    writeAll(runFile(), "saved text\r\n");
    auto w = makeWindow();
    w->setBatchFilename(runFile());
    w->setText("edited text");
    w->RunBatchFile(false);
    const QString other = m_dir->filePath("quillan2.bat");
    // The blank at the end is the one before the parameters, which are empty here.
    QCOMPARE(interpreterRecord().value(2), "arg=" + other + " ");
    QCOMPARE(readAll(m_rec + ".bat"), QByteArray("edited text\r\n"));
    QCOMPARE(readAll(runFile()), QByteArray("saved text\r\n"));
    QVERIFY(!QFile::exists(other));
}

void tst_RunDos::runFileIsNeverAFileOfTheUsers_data()
{
    QTest::addColumn<QStringList>("there");   // files of the user's beside the document
    QTest::addColumn<QString>("used");
    QTest::newRow("none: quillan.bat") << QStringList{} << "quillan.bat";
    QTest::newRow("quillan.bat is the user's") << QStringList{"quillan.bat"} << "quillan2.bat";
    QTest::newRow("the next one too") << QStringList{"quillan.bat", "quillan2.bat"} << "quillan3.bat";
    // The link points to a file that does not exist. An existence test that follows links would
    // call the name free, and writing through it would create the target.
    QTest::newRow("a link of the user's") << QStringList{"link:quillan.bat"} << "quillan2.bat";
}

void tst_RunDos::runFileIsNeverAFileOfTheUsers()
{
    QFETCH(QStringList, there);
    QFETCH(QString, used);
    const QString target = m_dir->filePath("elsewhere.txt");
    for (const QString& name : there) {
        // "link:" is five characters long, so mid(5) leaves the file name.
        if (name.startsWith("link:"))
            QVERIFY(QFile::link(target, m_dir->filePath(name.mid(5))));   // to a file that is not there
        else
            writeAll(m_dir->filePath(name), "the user's " + name.toLatin1() + "\r\n");
    }
    auto w = makeWindow();
    w->setText("echo run");
    w->RunBatchFile(false);
    const QString run = m_dir->filePath(used);
    QCOMPARE(interpreterRecord().value(2), "arg=" + run + " ");
    QCOMPARE(readAll(m_rec + ".bat"), QByteArray("echo run\r\n"));
    QVERIFY(!QFile::exists(run));
    // The user's files must still hold their bytes. A link must still be a link, and its target
    // must not have come into being.
    for (const QString& name : there) {
        if (name.startsWith("link:"))
            QVERIFY(QFileInfo(m_dir->filePath(name.mid(5))).isSymLink() && !QFile::exists(target));
        else
            QCOMPARE(readAll(m_dir->filePath(name)), "the user's " + name.toLatin1() + "\r\n");
    }
}

void tst_RunDos::runFileNotWritten()
{
    auto w = makeWindow(false);
    // The folder "gone" is not created, so the run copy cannot be written beside the document.
    w->setBatchFilename(m_dir->filePath("gone/doc.bat"));
    w->setText("echo");
    w->RunBatchFile(false);
    QCOMPARE(m_p->messages.asked.size(), 1);   // the write error, from the writer
    // The fake processes are used here so that a start could be counted; a failed write has to end
    // the run before that point.
    QVERIFY(m_p->processes.started.empty());
    QVERIFY(w->isDirty());
}

void tst_RunDos::closedFolderRunsFromTheTemporaryFolder_data()
{
    QTest::addColumn<int>("answer");   // Run, Cancel
    QTest::newRow("Run") << 0;
    QTest::newRow("Cancel") << 1;
}

// A folder the user cannot write into: the copy runs from our own folder, after one question, and
// still in the document's folder.
void tst_RunDos::closedFolderRunsFromTheTemporaryFolder()
{
    QFETCH(int, answer);
    const QString closed = m_dir->filePath("closed");
    QVERIFY(QDir().mkpath(closed));
    m_files.closedFolder = closed.toStdString();
    auto w = makeWindow();
    w->setBatchFilename(closed + "/doc.bat");
    // In a batch file %~dp0 stands for the folder of the running file itself. A copy in another
    // folder would see another value, which is why the question has to name it.
    w->setText("echo %~dp0");
    // The answer is the index of the button in the question: 0 is Run and 1 is Cancel.
    m_p->messages.choices = {answer};
    Seen seen;
    // Should the parameters dialog open, the pause box is cleared. The copy then holds the bare
    // text, as the comparison further down needs.
    driveDialog(seen, QString(), false, true, Ok);
    w->RunBatchFile(false);
    // Opened again before the first check, because a failed check returns at once and would leave
    // the folder closed for later tests.
    m_files.closedFolder.clear();
    QCOMPARE(m_p->messages.offered.size(), 1);
    QCOMPARE(m_p->messages.offered[0], (QStringList{"Run", "Cancel"}));
    const QString asked = m_p->messages.asked[0].text;
    QVERIFY2(asked.contains("%~dp0") && asked.contains(closed) && asked.contains("permission denied", Qt::CaseInsensitive),
             qPrintable(asked));
    QCOMPARE(QDir(closed).entryList(QDir::Files), QStringList());
    if (answer == 1) {
        QVERIFY(interpreterRecord().isEmpty());
        QCOMPARE(m_p->messages.asked.size(), 1);
        return;
    }
    const QStringList record = interpreterRecord();
    const QString tmp = canonical(m_dir->filePath("tmp"));
    QVERIFY2(record.value(2).startsWith("arg=" + tmp + "/") && record.value(2).endsWith("/quillan.bat "),
             qPrintable(record.join('\n')));
    // The copy lies in the temporary folder, yet the run still starts in the document's folder, so
    // relative names in the batch file keep their meaning.
    QCOMPARE(record.value(3), "cwd=" + canonical(closed));
    QCOMPARE(readAll(m_rec + ".bat"), QByteArray("echo %~dp0\r\n"));
    // Nothing is left behind, and the question is not asked again for this file.
    QCOMPARE(QDir(tmp).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    // Subfolders may stay, but they must be empty. QDir::System also lists links that lead
    // nowhere, which a plain file listing leaves out.
    for (const QString& sub : QDir(tmp).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QCOMPARE(QDir(tmp + "/" + sub).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot), QStringList());
    m_files.closedFolder = closed.toStdString();
    driveDialog(seen, QString(), false, true, Ok);
    // The first run's record has to go, or the last check would be met by it even if the second
    // run did not happen.
    QFile::remove(m_rec + ".txt");
    w->RunBatchFile(false);
    m_files.closedFolder.clear();
    QCOMPARE(m_p->messages.asked.size(), 1);
    QVERIFY(!interpreterRecord().isEmpty());
}

void tst_RunDos::interpreterMissing()
{
    m_p->env.vars["COMSPEC"] = m_dir->filePath("no-such-cmd").toStdString();
    auto w = makeWindow();
    w->setText("echo");
    w->RunBatchFile(false);
    QCOMPARE(m_p->messages.asked.size(), 1);
    QCOMPARE(m_p->messages.asked[0].title, QStringLiteral("Quillan"));
    QVERIFY(m_p->messages.asked[0].text.contains("COMSPEC"));
    // The copy has to be removed when the interpreter cannot be started, and the menu entry has to
    // come back, not just after a normal end.
    QVERIFY(!QFile::exists(runFile()));
    QVERIFY(w->findChild<QAction*>("mnuRecRun")->isEnabled());
}

void tst_RunDos::modifiedFlagKept_data()
{
    QTest::addColumn<bool>("dirty");
    QTest::newRow("unsaved edits stay unsaved") << true;
    QTest::newRow("a saved document stays saved") << false;
}

void tst_RunDos::modifiedFlagKept()
{
    QFETCH(bool, dirty);
    auto w = makeWindow();
    w->setText("echo");
    // Writing under the document's own name counts as a save and clears the flag; after setText()
    // alone the text is unsaved.
    if (!dirty)
        QVERIFY(w->WriteBatchFile(w->BatchFilename(), false));
    QCOMPARE(w->isDirty(), dirty);
    w->RunBatchFile(false);
    QVERIFY(!interpreterRecord().isEmpty());
    // A run copy is not a save: a close afterwards still asks about unsaved text.
    QCOMPARE(w->isDirty(), dirty);
}

void tst_RunDos::waitBlocksOverlapAndDefersClose()
{
    auto w = makeWindow(false);
    w->setText("echo");
    // Saved first, so that the close at the end has no unsaved text to ask about and the single
    // message counted below is the one about the run.
    QVERIFY(w->WriteBatchFile(w->BatchFilename(), false));
    w->show();
    bool checked = false;
    // The fake calls this while RunBatchFile() is still waiting. A failed QVERIFY leaves just the
    // lambda, and "checked" shows afterwards that it was called at all.
    m_p->processes.whileRunning = [&](const fakes::StartedProcess&) {
        checked = true;
        QVERIFY(w->isBusy());
        QVERIFY(!w->findChild<QAction*>("mnuRecRun")->isEnabled());
        QVERIFY(!w->findChild<QAction*>("mnuRecStart")->isEnabled());
        QVERIFY(w->findChild<QAction*>("mnuDOSShell")->isEnabled());
        w->RunBatchFile(false);    // a second run does not start
        w->DosSessionRecord();     // nor a recording
        // The refused close is remembered: the window goes once the run is over and events have
        // been handled.
        QVERIFY(!w->close());      // the window stays while the wait is pending
        QVERIFY(w->isVisible());
        QVERIFY(QFile::exists(runFile()));
    };
    w->RunBatchFile(false);
    QVERIFY(checked);
    // Still one start, so neither the second run nor the recording tried from inside the wait got
    // through.
    QCOMPARE(m_p->processes.started.size(), std::size_t(1));
    QVERIFY(!QFile::exists(runFile()));
    QVERIFY(w->findChild<QAction*>("mnuRecRun")->isEnabled());
    QVERIFY(w->isVisible());
    // The close asked for during the wait follows once the command is done.
    QCoreApplication::processEvents();
    QVERIFY(!w->isVisible());
    // The close said why it waited: "Wait" is the first answer.
    QCOMPARE(m_p->messages.asked.size(), 1);
    QCOMPARE(m_p->messages.asked[0].text, QStringLiteral("A batch file is running. Quillan closes when it ends."));
}

// "Close anyway" depends on where the run lives. In a window of its own it goes on, so it is not
// stopped and its file stays. Without one it is stopped, and the file is removed.
void tst_RunDos::closeDuringRun_data()
{
    QTest::addColumn<bool>("windowOfItsOwn");   // the run goes on without the program
    QTest::addColumn<int>("answer");            // Wait, Stop, Close anyway
    QTest::addColumn<bool>("closedAtOnce");
    QTest::addColumn<int>("stops");
    QTest::addColumn<bool>("runFileKept");      // for the run, which removes it itself
    QTest::newRow("Wait") << true << 0 << false << 0 << false;
    QTest::newRow("Stop") << true << 1 << false << 1 << false;
    QTest::newRow("Close anyway, in its window") << true << 2 << true << 0 << true;
    QTest::newRow("Close anyway, no window of its own") << false << 2 << true << 1 << false;
}

void tst_RunDos::closeDuringRun()
{
    QFETCH(bool, windowOfItsOwn);
    QFETCH(int, answer);
    QFETCH(bool, closedAtOnce);
    QFETCH(int, stops);
    QFETCH(bool, runFileKept);
    auto w = makeWindow(false);
    w->setText("echo");
    QVERIFY(w->WriteBatchFile(w->BatchFilename(), false));
    w->show();
    m_p->processes.runsOn = windowOfItsOwn;
    m_p->messages.choices = {answer};
    // Starts as true, so a row that expects the window to close at once fails if the callback is
    // never called.
    bool visibleAfterClose = true;
    m_p->processes.whileRunning = [&](const fakes::StartedProcess&) {
        // While the run goes, Stop is offered in the status bar.
        auto* stop = w->findChild<QPushButton*>("cmdStop");
        QVERIFY(stop && stop->isVisible() && stop->isEnabled());
        w->close();
        visibleAfterClose = w->isVisible();
    };
    w->RunBatchFile(false);
    QCOMPARE(m_p->messages.asked.size(), 1);
    QCOMPARE(m_p->messages.asked[0].text, QStringLiteral("A batch file is running. Quillan closes when it ends."));
    QCOMPARE(m_p->messages.offered[0], (QStringList{"Wait", "Stop", "Close anyway"}));
    QCOMPARE(!visibleAfterClose, closedAtOnce);
    QCOMPARE(m_p->processes.stops, stops);
    // Both "Close anyway" rows let go of the run, the stopped one included; after Wait or Stop it
    // is waited for to its end.
    QCOMPARE(m_p->processes.letGoes, closedAtOnce ? 1 : 0);
    QCOMPARE(QFile::exists(runFile()), runFileKept);
    QVERIFY(!w->findChild<QPushButton*>("cmdStop")->isVisible());
    // Otherwise it closes once the run has ended.
    QCoreApplication::processEvents();
    QVERIFY(!w->isVisible());
    // A run ended by Stop must not be reported as an error.
    QCOMPARE(m_p->messages.asked.size(), 1);   // nothing more was asked or told
}

void tst_RunDos::stopButtonStopsTheRun()
{
    auto w = makeWindow();
    // This test needs an interpreter that really carries out the text, so it replaces the
    // recording one before the run starts.
    m_p->env.vars["COMSPEC"] = (Fixtures + "/batchcmd").toStdString();
    // Far longer than the test should take, so that the run ends through the button and not by
    // itself.
    w->setText("sleep 120");
    w->show();
    QTimer timer;
    timer.setInterval(20);
    bool clicked = false;
    // RunBatchFile() blocks this function, so the click has to come from a timer that fires while
    // it waits. It polls until the button shows and the ".pid" file exists, so the command is
    // already running when it is stopped. "clicked" limits it to one click.
    connect(&timer, &QTimer::timeout, this, [&] {
        auto* stop = w->findChild<QPushButton*>("cmdStop");
        if (clicked || !stop || !stop->isVisible() || !QFile::exists(m_rec + ".pid"))
            return;
        clicked = true;
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    timer.start();
    w->RunBatchFile(false);
    timer.stop();
    QVERIFY(clicked);
    QVERIFY(!QFile::exists(runFile()));
    QVERIFY(!w->findChild<QPushButton*>("cmdStop")->isVisible());
}

// Load() returns true only where the editor is to open. In the other rows the program is to end,
// whether or not the file ran.
void tst_RunDos::runMode_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("ran");
    QTest::newRow("Cancel ends at once") << Cancel << false << false;
    QTest::newRow("close box ends at once") << CloseBox << false << false;
    QTest::newRow("OK runs and ends") << Ok << false << true;
    QTest::newRow("Edit Bat File opens the editor") << Edit << true << false;
}

void tst_RunDos::runMode()
{
    QFETCH(Action, action);
    const QString file = m_dir->filePath("go.bat");
    writeAll(file, "copy %1 a:\r\n");
    // Two blanks after RUN and one at the end: the file name checked below must come out without
    // them.
    auto w = makeWindow(true, "RUN  " + file + " ");
    Seen seen;
    driveDialog(seen, "x", false, false, action);
    // No terminal shows the run: its output waits to be read, as the pause trailer would have.
    bool outputShown = false;
    QTimer closer;
    closer.setInterval(10);
    // The output window is modal, so Load() would not return until somebody closes it. The timer
    // looks for it every 10 ms and rejects it.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto* o = qobject_cast<run::frmOutput*>(QApplication::activeModalWidget())) {
            outputShown = true;
            o->reject();
        }
    });
    closer.start();
    // Goes through the parameters dialog, the run and the output window before it returns.
    QTEST(w->Load(), "loaded");
    QTEST(outputShown, "ran");
    QVERIFY(seen.shown);
    QVERIFY(seen.editShown);
    QVERIFY(!w->isVisible());
    QCOMPARE(w->gblnShowEditor, action == Edit);
    QTEST(!interpreterRecord().isEmpty(), "ran");
    QCOMPARE(m_p->settings.writesIn(QStringLiteral("Window")), 0);   // the stored placement is not touched
    // A run that ends at once leaves no trace; a file opened for editing is a recent one.
    if (action == Edit)
        QCOMPARE(editor::recentfiles::load(m_p->settings), QStringList{file});
    else
        QCOMPARE(m_p->settings.writes, 0);
    // The file is read before the question is asked, so its text is in the editor even in the rows
    // that were cancelled.
    QCOMPARE(w->text(), QStringLiteral("copy %1 a:\r\n"));
    QCOMPARE(w->BatchFilename(), file);
    QVERIFY(!QFile::exists(runFile()));
}

// ---------------------------------------------------------------- recording

void tst_RunDos::record_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("saved");            // the text before was saved
    QTest::addColumn<QByteArray>("recorded");   // "-": the recorder writes no file
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("dirty");
    const QByteArray two = "dir\r\ncd ..\r\n";
    QTest::newRow("empty editor, two lines") << "" << true << two << Header + "\r\ndir\r\ncd ..\r\n" << true;
    QTest::newRow("text without final break") << "echo a" << true << two << "echo a\r\ndir\r\ncd ..\r\n" << true;
    QTest::newRow("text with final break") << "echo a\r\n" << true << two << "echo a\r\n\r\ndir\r\ncd ..\r\n"
                                           << true;
    QTest::newRow("last line without break") << "" << true << QByteArray("dir") << Header + "\r\ndir\r\n" << true;
    // The recorder was started but left no file. The header is already in the editor and stays, so
    // the text counts as changed.
    QTest::newRow("no file, empty editor") << "" << true << QByteArray("-") << Header << true;
    QTest::newRow("no file, saved text unchanged") << "echo a" << true << QByteArray("-") << "echo a" << false;
    QTest::newRow("no file, unsaved text stays unsaved") << "echo a" << false << QByteArray("-") << "echo a" << true;
    QTest::newRow("empty file, empty editor") << "" << true << QByteArray("") << Header + "\r\n" << true;
}

void tst_RunDos::record()
{
    QFETCH(QString, before);
    QFETCH(bool, saved);
    QFETCH(QByteArray, recorded);
    // "-" leaves pelnor.lines out altogether, which is not the same as the row with an empty file.
    if (recorded != "-")
        writeAll(m_programDir + "/pelnor.lines", recorded);
    auto w = makeWindow();
    w->setText(before);
    if (saved && !before.isEmpty()) {
        w->setBatchFilename(m_dir->filePath("saved.bat"));
        QVERIFY(w->WriteBatchFile(w->BatchFilename(), false));
    }
    // An empty document has no file to be saved to; NewBatchFile() puts it in the unmodified state
    // instead.
    if (saved && before.isEmpty())
        w->NewBatchFile();
    w->findChild<QAction*>("mnuRecStart")->trigger();
    // The folder's name carries the effective user's number, so for user 1000 it is "quillan-1000"
    // below TMP.
    const QString folder = m_dir->filePath("tmp/quillan-" + QString::number(::geteuid()));
    const QString recording = givenRecording(folder);
    QVERIFY2(!recording.startsWith("unexpected"), qPrintable(recording));
    QTEST(w->text(), "after");
    QTEST(w->isDirty(), "dirty");
    // The recording is removed once its lines are in the editor.
    QVERIFY(!QFile::exists(recording));
    QVERIFY(QDir(folder).isEmpty());
    QVERIFY(m_p->messages.asked.isEmpty());
}

void tst_RunDos::usersFilesSurviveARecording_data()
{
    QTest::addColumn<QString>("file");        // under the test's folder
    QTest::addColumn<bool>("open");           // it is the open document, with a line not saved
    const QString ours = "tmp/quillan-" + QString::number(::geteuid());
    QTest::newRow("quillan.bat of the user's in TMP") << "tmp/quillan.bat" << false;
    QTest::newRow("the open document is TMP's quillan.bat") << "tmp/quillan.bat" << true;
    QTest::newRow("a file left in our folder from before") << ours + "/quillan.bat" << false;
    QTest::newRow("the open document lies in our folder") << ours + "/quillan.bat" << true;
}

void tst_RunDos::usersFilesSurviveARecording()
{
    QFETCH(QString, file);
    QFETCH(bool, open);
    const QString path = m_dir->filePath(file);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // The folder may be the program's own temporary one, so it is given the owner's mode here and
    // does not depend on the umask.
    QFile::setPermissions(QFileInfo(path).path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray users = "rem the user's own\r\n";
    writeAll(path, users);
    writeAll(m_programDir + "/pelnor.lines", "dir\r\n");
    auto w = makeWindow();
    if (open) {
        w->setText(QString());
        w->setBatchFilename(path);
        w->ReadBatchFileIntoEditor(path);
        QVERIFY(!w->isDirty());
        // The added line goes to the end of the document, which gives the unsaved change that the
        // recording must neither lose nor write to disk.
        w->editor()->moveCursor(QTextCursor::End);
        w->editor()->insertPlainText(QStringLiteral("echo not saved\r\n"));
        QVERIFY(w->isDirty());
    } else {
        w->setText("echo");
    }
    w->DosSessionRecord();
    QVERIFY(m_p->messages.asked.isEmpty());
    QCOMPARE(readAll(path), users);   // neither written over nor deleted
    QVERIFY(givenRecording(m_dir->filePath("tmp/quillan-" + QString::number(::geteuid()))) != path);
    if (open) {
        // The text read ends with a break, so the recorded line follows after an empty line.
        // Below, "echo" has no final break and gets none.
        QCOMPARE(w->text(), QStringLiteral("rem the user's own\r\necho not saved\r\n\r\ndir\r\n"));
        QVERIFY(w->isDirty());   // Exit still asks
        QCOMPARE(w->BatchFilename(), path);
    } else {
        QCOMPARE(w->text(), QStringLiteral("echo\r\ndir\r\n"));   // nothing of the user's file read
    }
}

void tst_RunDos::recorderMissing()
{
    QVERIFY(QFile::remove(m_programDir + "/Pelnor"));
    auto w = makeWindow();
    w->setText("");
    // Starts from an unmodified empty document, so the last two checks show that a recorder that
    // cannot start leaves neither a header nor a changed flag.
    w->NewBatchFile();
    w->DosSessionRecord();
    QCOMPARE(m_p->messages.asked.size(), 1);
    QCOMPARE(m_p->messages.asked[0].title, QStringLiteral("Quillan"));
    QVERIFY(m_p->messages.asked[0].text.contains(m_programDir + "/Pelnor"));
    QCOMPARE(w->text(), QString());
    QVERIFY(!w->isDirty());
}

void tst_RunDos::recorderWithoutAWindow()
{
    // No display and no word on the terminal: the recorder could take no commands.
    m_p->env.vars.erase("QUILLAN_TERMINAL");
    m_p->env.vars.erase("DISPLAY");
    m_p->env.vars.erase("WAYLAND_DISPLAY");
    // With lines ready to be read, a recorder started by mistake would show in the text as well as
    // in pelnor.args.
    writeAll(m_programDir + "/pelnor.lines", "dir\r\n");
    auto w = makeWindow();
    w->setText("");
    w->NewBatchFile();
    w->DosSessionRecord();
    QCOMPARE(m_p->messages.asked.size(), 1);
    QVERIFY(m_p->messages.asked[0].text.contains("terminal window"));
    QVERIFY(!QFile::exists(m_programDir + "/pelnor.args"));   // not started
    QCOMPARE(w->text(), QString());
    QVERIFY(!w->isDirty());
}

void tst_RunDos::privateTempFolderWhenTmpUnset()
{
    // With TMP and XDG_RUNTIME_DIR both gone, the folder has to be made below TMPDIR.
    m_p->env.vars.erase("TMP");
    m_p->env.vars.erase("XDG_RUNTIME_DIR");
    m_p->env.vars["TMPDIR"] = m_dir->path().toStdString();
    writeAll(m_programDir + "/pelnor.lines", "ver\r\n");
    auto w = makeWindow();
    w->setText("echo");
    w->DosSessionRecord();
    const QString folder = m_dir->filePath("quillan-" + QString::number(::geteuid()));
    const QString recording = givenRecording(folder);
    QVERIFY2(!recording.startsWith("unexpected"), qPrintable(recording));
    struct stat st;
    // lstat does not follow links, so the mode is that of the entry itself. The mask keeps the
    // permission bits, and 0700 leaves access to the owner alone.
    QVERIFY(::lstat(QFile::encodeName(folder).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);
    QCOMPARE(w->text(), QStringLiteral("echo\r\nver\r\n"));
}

void tst_RunDos::dosShellStartsWithoutWaiting()
{
    // The variables are kept under their exact spelling, so the entry from init() has to go before
    // the mixed-case one can be the one found.
    m_p->env.vars.erase("COMSPEC");
    m_p->env.vars["ComSpec"] = "C:\\WINDOWS\\COMMAND.COM";
    auto w = makeWindow(false);
    w->findChild<QAction*>("mnuDOSShell")->trigger();
    QCOMPARE(m_p->processes.started.size(), std::size_t(1));
    // The command is just recorded by the fake, so this path need not exist where the test runs.
    QCOMPARE(m_p->processes.started[0].commandLine, std::string("C:\\WINDOWS\\COMMAND.COM"));
    QVERIFY(!m_p->processes.started[0].waited);

    // Unset: said so, nothing started.
    m_p->env.vars.erase("ComSpec");
    w->findChild<QAction*>("mnuDOSShell")->trigger();
    // The count is still the one from the first call, so the second started nothing.
    QCOMPARE(m_p->processes.started.size(), std::size_t(1));
    QCOMPARE(m_p->messages.asked.size(), 1);
    QVERIFY(m_p->messages.asked[0].text.contains("Comspec"));
}

// The tests show real widgets and driveDialog() uses qApp, so this needs the main function that
// creates a QApplication.
QTEST_MAIN(tst_RunDos)
#include "tst_rundos.moc"

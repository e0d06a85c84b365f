// SPDX-License-Identifier: GPL-3.0-or-later
// The run's decisions on plain text: run file, command lines, parameter references, the
// prompt a text calls for, how a run ended and whether its window is kept open.
#include "platform/processes.h"
#include "run/batchparameters.h"
#include "run/runcommand.h"
#include "run/runoutcome.h"
#include "run/runstatus.h"

#include <QTest>

using run::Prompt;
using End = platform::BatchOutcome::End;
// Qt Test keeps each table cell in a QVariant, so a type used as a column must be known to the
// meta-type system. Both declarations have to stand at namespace scope and ahead of the first
// addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(End)

class tst_RunLogic : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests. For a slot with a partner of the same name plus
    // _data it calls the partner first to fill a table, then runs the slot once for each row. The
    // pairing goes by name alone, so the two must be renamed together. recorderCommandLine has no
    // partner and runs once.
    void runFilePath_data();
    void runFilePath();
    void runCommandLine_data();
    void runCommandLine();
    void recorderCommandLine();
    void parameterReference_data();
    void parameterReference();
    void tickFromValue_data();
    void tickFromValue();
    void choosePrompt_data();
    void choosePrompt();
    void runEndAndHold_data();
    void runEndAndHold();
    void runningText_data();
    void runningText();
    void endOfThisRunOnly_data();
    void endOfThisRunOnly();
};

void tst_RunLogic::runFilePath_data()
{
    // QFETCH finds a column by its name at run time and checks the type. A column renamed or
    // retyped here without its QFETCH still compiles and fails only when the test runs.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<char>("sep");
    QTest::addColumn<int>("attempt");
    QTest::addColumn<QString>("expected");
    // The first attempt carries no number. From the second on, the attempt stands in plain decimal
    // before the extension: 2 gives quillan2.bat, 10 gives quillan10.bat.
    QTest::newRow("first: quillan.bat") << "/home/me/bat" << '/' << 1 << "/home/me/bat/quillan.bat";
    // The separator is written even without a folder, so the result is a path from the root and
    // not a bare file name.
    QTest::newRow("no folder: the root") << "" << '\\' << 1 << "\\quillan.bat";
    QTest::newRow("second") << "C:\\BAT" << '\\' << 2 << "C:\\BAT\\quillan2.bat";
    QTest::newRow("tenth") << "/a" << '/' << 10 << "/a/quillan10.bat";
}

void tst_RunLogic::runFilePath()
{
    QFETCH(QString, folder);
    QFETCH(char, sep);
    QFETCH(int, attempt);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(run::runFilePath(folder.toStdString(), sep, attempt)), expected);
}

void tst_RunLogic::runCommandLine_data()
{
    QTest::addColumn<QString>("runFile");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "C:\\BAT\\quillan.bat" << "a b" << "C:\\BAT\\quillan.bat a b";
    // The blank after the run file is part of the result even when nothing follows it, so callers
    // comparing the line must expect it.
    QTest::newRow("empty parameters end in the blank") << "/x/quillan.bat" << "" << "/x/quillan.bat ";
    QTest::newRow("folder with a blank is quoted")
        << "/home/me/My Batch Files/quillan.bat" << "x" << "\"/home/me/My Batch Files/quillan.bat\" x";
    // Quoting does not depend on blanks alone: the & in the folder name is enough, since the
    // command interpreter would otherwise split the line there.
    QTest::newRow("operator character is quoted") << "C:\\R&D\\quillan.bat" << "" << "\"C:\\R&D\\quillan.bat\" ";
    // Nothing in the parameters is trimmed, quoted or escaped. The two leading blanks join the
    // separating one, which makes the three blanks in the expected line, and the closing blank
    // stays too.
    QTest::newRow("parameters exactly as typed")
        << "/x/quillan.bat" << "  \"a b\"  &c %1 " << "/x/quillan.bat   \"a b\"  &c %1 ";
}

void tst_RunLogic::runCommandLine()
{
    QFETCH(QString, runFile);
    QFETCH(QString, parameters);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(run::runCommandLine(runFile.toStdString(), parameters.toStdString())), expected);
}

void tst_RunLogic::recorderCommandLine()
{
    QCOMPARE(run::recorderCommandLine("C:\\QUILLAN\\Pelnor.exe", "C:\\TEMP\\quillan.bat"),
             std::string("C:\\QUILLAN\\Pelnor.exe QUILLAN C:\\TEMP\\quillan.bat"));
    // An unquoted program path with a blank lets the system start a program named after its
    // first part; the recording file is the rest of the line, so it is never quoted.
    QCOMPARE(run::recorderCommandLine("C:\\Program Files\\Quillan\\Pelnor.exe", "C:\\My Temp\\quillan.bat"),
             std::string("\"C:\\Program Files\\Quillan\\Pelnor.exe\" QUILLAN C:\\My Temp\\quillan.bat"));
    // The same characters that make runCommandLine quote its run file, a blank and &, leave the
    // recording file bare here. Only the program path decides about quotes.
    QCOMPARE(run::recorderCommandLine("C:\\Q\\Pelnor.exe", "C:\\Temp (A&B)\\quillan.bat"),
             std::string("C:\\Q\\Pelnor.exe QUILLAN C:\\Temp (A&B)\\quillan.bat"));
    // A name of our own in our own folder, told apart by the whole token.
    QCOMPARE(run::recordingFilePath("C:\\Q\\Temp", '\\', 0x0123456789abcdefULL),
             std::string("C:\\Q\\Temp\\quillan-recording-0123456789abcdef.bat"));
    // The token is always sixteen lower-case hexadecimal digits, filled with zeros on the left:
    // 0xf becomes fifteen zeros and an f.
    QCOMPARE(run::recordingFilePath("/t", '/', 0xf), std::string("/t/quillan-recording-000000000000000f.bat"));
}

void tst_RunLogic::parameterReference_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::newRow("none") << "echo hello" << false;
    QTest::newRow("%1") << "copy %1 a:" << true;
    QTest::newRow("%9 only") << "echo %9" << true;
    QTest::newRow("inside a REM line") << "REM takes %2\r\necho" << true;
    // A batch parameter is a single digit, so %10 means %1 followed by a 0 and counts as a
    // reference.
    QTest::newRow("%10 holds %1") << "echo %10" << true;
    QTest::newRow("%%1 holds %1") << "for %%1 in (*) do echo" << true;
    QTest::newRow("%0 alone") << "echo %0" << false;
    QTest::newRow("percent and letter") << "echo %path%" << false;
    QTest::newRow("percent at the end") << "echo 5%" << false;
    // The forms that scripts of today use.
    QTest::newRow("%~1") << "copy \"%~1\" a:" << true;
    // The letters between ~ and the digit are skipped, in either case; what decides is the digit
    // they lead to. A 1 to 9 counts, while a 0 or a letter in its place does not.
    QTest::newRow("%~dpn1") << "cd /d %~dpn1" << true;
    QTest::newRow("%~$PATH:1") << "echo %~$PATH:1" << true;
    QTest::newRow("%~F9 capitals") << "echo %~F9" << true;
    QTest::newRow("%*") << "call other.bat %*" << true;
    // SHIFT moves the parameters along, so a batch that uses it takes parameters even with no
    // percent reference in its text.
    QTest::newRow("SHIFT alone") << "echo x\r\nSHIFT\r\n" << true;
    QTest::newRow("shift /2") << "@shift /2" << true;
    QTest::newRow("shift after &") << "echo a & shift" << true;
    QTest::newRow("shift in a block") << "if x==x (shift)" << true;
    QTest::newRow("shift after IF") << "if \"%x%\"==\"\" shift" << true;
    QTest::newRow("shift after ELSE") << "if a==b (echo) else shift" << true;
    QTest::newRow("shift in a FOR") << "for %%a in (x) do shift" << true;
    QTest::newRow("%~dp0 names the batch") << "cd /d %~dp0" << false;
    QTest::newRow("%~nx0") << "echo %~nx0" << false;
    QTest::newRow("%~$PATH:0") << "echo %~$PATH:0" << false;
    QTest::newRow("%~ and a letter") << "for %%i in (*) do echo %%~nxi" << false;
    QTest::newRow("%~ at the end") << "echo %~" << false;
    // The word counts only where a command can start: at the start of a line, after @, & or an
    // opening bracket, and after an IF condition, ELSE or DO. Here it is an argument of ECHO.
    QTest::newRow("shift in ECHO text") << "echo shift the files" << false;
    QTest::newRow("shift in REM") << "rem shift\r\n:: shift" << false;
    QTest::newRow("shift as a variable") << "set shift=1\r\necho %shift%" << false;
    QTest::newRow("shift as a label") << ":shift\r\ngoto shift\r\nif a==a goto shift" << false;
    // SHIFT must be a whole word, so neither a longer word that begins with it nor one that ends
    // with it matches.
    QTest::newRow("shifted") << "shifted\r\nupshift" << false;
}

void tst_RunLogic::parameterReference()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QCOMPARE(run::hasParameterReference(text), found);
}

void tst_RunLogic::tickFromValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<std::optional<bool>>("tick");
    // Three answers are possible: true, false, and no value, which leaves the tick as the dialog
    // was designed.
    QTest::newRow("empty keeps the design") << "" << std::optional<bool>();
    QTest::newRow("YES") << "YES" << std::optional<bool>(true);
    QTest::newRow("yes") << "yes" << std::optional<bool>(true);
    QTest::newRow("Yes") << "Yes" << std::optional<bool>(true);
    QTest::newRow("NO") << "NO" << std::optional<bool>(false);
    // Only the full word YES, in any mix of cases, gives true. Any other text tried here gives
    // false and not "no value", and the text is not trimmed, as the next row shows.
    QTest::newRow("Y") << "Y" << std::optional<bool>(false);
    QTest::newRow("YES and a blank") << "YES " << std::optional<bool>(false);
}

void tst_RunLogic::tickFromValue()
{
    QFETCH(QString, value);
    QFETCH(std::optional<bool>, tick);
    QCOMPARE(run::tickFromValue(value), tick);
}

void tst_RunLogic::choosePrompt_data()
{
    // The first six columns are the input and the rest the expected prompt. Mind the order when
    // adding a row: pause comes before uppercase in the input, but upperTick before pauseTick in
    // the result.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("usage");
    QTest::addColumn<QString>("pause");
    QTest::addColumn<QString>("uppercase");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("usageText");
    QTest::addColumn<std::optional<bool>>("upperTick");
    QTest::addColumn<std::optional<bool>>("pauseTick");
    const std::optional<bool> keep, on(true), off(false);

    QTest::newRow("nothing: no dialog") << "echo" << "" << "" << "" << "" << false << int(Prompt::None) << ""
                                        << "" << keep << keep;
    // The uppercase value does not bring up a dialog by itself; with no reference in the text and
    // found false, the kind stays None.
    QTest::newRow("uppercase alone: no dialog")
        << "echo" << "" << "" << "" << "NO" << false << int(Prompt::None) << "" << "" << keep << keep;
    // A reference calls for the parameter prompt even when no directive was found. Caption and
    // usage then stay empty, so that the designed texts remain.
    QTest::newRow("reference: design caption")
        << "echo %1" << "" << "" << "" << "" << false << int(Prompt::Parameters) << "" << "" << keep << keep;
    QTest::newRow("reference with directives")
        << "echo %1" << "Backup" << "drive letter" << "no" << "yes" << true << int(Prompt::Parameters) << "Backup"
        << "drive letter" << on << off;
    // found tells a tag with nothing in it from no tag at all. It alone turns the first row's None
    // into a confirmation, which has default texts of its own.
    QTest::newRow("empty title tag: confirmation")
        << "echo" << "" << "" << "" << "" << true << int(Prompt::Confirmation) << "Run Batch File"
        << "Press OK to run this batch file now." << keep << keep;
    // A confirmation has no parameters to convert, so uppercase "NO" leaves its tick without a
    // value, while pause "YES" still gives true.
    QTest::newRow("confirmation ignores uppercase")
        << "echo" << "T" << "U" << "YES" << "NO" << true << int(Prompt::Confirmation) << "T" << "U" << keep << on;
}

void tst_RunLogic::choosePrompt()
{
    QFETCH(QString, text);
    run::Directives d;
    QFETCH(QString, title);
    QFETCH(QString, usage);
    QFETCH(QString, pause);
    QFETCH(QString, uppercase);
    QFETCH(bool, found);
    d.title = title;
    d.usage = usage;
    d.pause = pause;
    d.uppercase = uppercase;
    d.found = found;
    const Prompt p = run::choosePrompt(text, d, true);
    // QTEST compares with the column named in its second argument. The expected usage is called
    // usageText because the input already owns the name usage. The kind is compared as an int,
    // which spares a meta-type declaration for it.
    QTEST(int(p.kind), "kind");
    QTEST(p.caption, "caption");
    QTEST(p.usage, "usageText");
    QTEST(p.uppercase, "upperTick");
    QTEST(p.pause, "pauseTick");
}


void tst_RunLogic::runEndAndHold_data()
{
    // False stands for a run without a trailer. No end can then be recognised, so the result is
    // Unknown even when the trailer's text is on the screen.
    QTest::addColumn<bool>("marker");
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<bool>("exitKnown");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<End>("end");
    QTest::addColumn<bool>("held");
    // The words of the editor and of the run's own window.
    QTest::addColumn<QString>("sentence");
    const QByteArray trailer = QByteArray("one\r\n*** Quillan File Finished!\r\nPress any key to continue . . .\r\n");
    // As a narrow window shows it: the marker runs on from one row into the next.
    const QByteArray wrapped = QByteArray("*** Quillan Fi") + "le Finished!      " + "Press any key";
    QTest::newRow("reached, 0") << true << trailer << true << 0 << End::Reached << false << "Run ended: exit status 0";
    QTest::newRow("reached, wrapped") << true << wrapped << true << 0 << End::Reached << false << "Run ended: exit status 0";
    // The end and the exit status are judged separately: a failing status does not make a reached
    // end early, nor does status 0 make an early end a reached one.
    QTest::newRow("reached, 1: the trailer held it") << true << trailer << true << 1 << End::Reached << false << "Run ended: exit status 1";
    QTest::newRow("EXIT before the trailer, 0") << true << QByteArray("one\r\n") << true << 0 << End::Early << true << "Run ended early: exit status 0";
    QTest::newRow("early, 3") << true << QByteArray("one\r\n") << true << 3 << End::Early << true << "Run ended early: exit status 3";
    // With exitKnown false the code is only a filler, and the sentence leaves the status out
    // instead of reporting 0.
    QTest::newRow("early, status unknown") << true << QByteArray() << false << 0 << End::Early << true << "Run ended early";
    QTest::newRow("only part of the marker") << true << QByteArray("*** Quillan File") << true << 0 << End::Early << true << "Run ended early: exit status 0";
    // Held with its outcome also when nothing went wrong: the output stays to be read.
    QTest::newRow("no trailer, 0") << false << trailer << true << 0 << End::Unknown << true << "Run ended: exit status 0";
    QTest::newRow("no trailer, 3") << false << QByteArray() << true << 3 << End::Unknown << true << "Run ended: exit status 3";
    QTest::newRow("no trailer, -1") << false << QByteArray() << true << -1 << End::Unknown << true << "Run ended: exit status -1";
    QTest::newRow("nothing known") << false << QByteArray() << false << 0 << End::Unknown << true << "Run ended";
}

void tst_RunLogic::runEndAndHold()
{
    QFETCH(bool, marker);
    QFETCH(QByteArray, shown);
    QFETCH(bool, exitKnown);
    QFETCH(int, exitCode);
    platform::BatchOutcome o;
    o.exitKnown = exitKnown;
    o.exitCode = exitCode;
    // The end must be set before the two checks below, as both are given the whole outcome. In
    // these rows only Reached lets the window close; Early and Unknown keep it open. The view
    // borrows the bytes of shown, which lives to the end of the test.
    o.end = platform::runEnd(marker ? run::EndMarker : "", std::string_view(shown.constData(), std::size_t(shown.size())));
    QTEST(o.end, "end");
    QTEST(platform::keepsWindowOpen(o), "held");
    QTEST(QString::fromStdString(platform::endSentence(o)), "sentence");
}

void tst_RunLogic::runningText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("at the start") << "/home/me/go.bat" << qint64(0) << "Running go.bat\u2026 0:00";
    // Part seconds are dropped, not rounded: 65999 ms is 65 whole seconds, hence 1:05 and not
    // 1:06. The name is cut after the last separator, and a backslash counts as one on every
    // platform.
    QTest::newRow("seconds") << "C:\\BAT\\go.bat" << qint64(65999) << "Running go.bat\u2026 1:05";
    // 7384 seconds make 2 hours, 3 minutes and 4 seconds. Minutes get a leading zero only once
    // hours stand before them.
    QTest::newRow("hours") << "/x/a b.bat" << qint64((2 * 3600 + 3 * 60 + 4) * 1000) << "Running a b.bat\u2026 2:03:04";
    QTest::newRow("unnamed") << "" << qint64(1000) << "Running Untitled\u2026 0:01";
}

void tst_RunLogic::runningText()
{
    QFETCH(QString, file);
    QFETCH(qint64, ms);
    QTEST(run::runningText(file, ms), "text");
}

// This run's token, the same for the rows and their checks.
static const std::string& ownToken()
{
    // Made on the first call and kept for the life of the process. Were a new token drawn on each
    // call, the marker in the rows would differ from the one the test looks for, and the Reached
    // row would fail.
    static const std::string token = run::newRunToken();
    return token;
}

void tst_RunLogic::endOfThisRunOnly_data()
{
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<End>("end");
    const QByteArray own = QByteArray::fromStdString(run::endMarker(ownToken()));
    QTest::newRow("the trailer's announcement with the token") << "one\r\n" + own + "\r\nPress any key" << End::Reached;
    // A batch can print the fixed words itself, for instance by showing its own text, so without
    // the token they do not count as the end.
    QTest::newRow("the announcement alone, echoed by the batch")
        << QByteArray("*** Quillan File Finished!\r\n") << End::Early;
    // This row relies on a second call of newRunToken giving a value different from ownToken.
    QTest::newRow("the announcement with another run's token")
        << QByteArray::fromStdString(run::endMarker(run::newRunToken())) << End::Early;
    // One missing last character is enough to miss: the marker has to be there in full.
    QTest::newRow("the token cut short") << own.chopped(1) << End::Early;
}

void tst_RunLogic::endOfThisRunOnly()
{
    QFETCH(QByteArray, shown);
    QTEST(platform::runEnd(run::endMarker(ownToken()), std::string_view(shown.constData(), std::size_t(shown.size()))),
          "end");
}

// The guiless form starts a QCoreApplication, so the tests run without a display. The moc output
// is included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_RunLogic)
#include "tst_runlogic.moc"

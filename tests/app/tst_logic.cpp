// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line modes and the placement arithmetic.
#include "app/commandline.h"
#include "app/placement.h"
#include "platform/qt/forms.h"

#include <QtTest>

// Checks the command-line parsing and the arithmetic that turns stored window placements into
// pixels, with no window involved. A test with a matching _data function runs once per row of it
// and fetches the columns by name and type, so a column and its QFETCH have to change together.
// The command line is entered three ways: as a bare line, as separate words, and as the whole line
// with the program's name in front. The placement rows go from stored text through the twip
// conversion to a rectangle fitted to a screen. Declaring Mode as a metatype is what lets it
// travel in a column.
Q_DECLARE_METATYPE(app::Mode)

class TestLogic : public QObject {
    Q_OBJECT
private slots:
    void modes_data();
    void modes();
    void arguments_data();
    void arguments();
    void rawLine_data();
    void rawLine();
    void resolve_data();
    void resolve();
    void stored_data();
    void stored();
    void twips();
    void sanitize_data();
    void sanitize();
    void storedPixels_data();
    void storedPixels();
};

// REGISTER counts in any case but only as the whole line; RUN counts only in capitals and only
// with something after it. Any other text that is not empty is a file name to edit.
void TestLogic::modes_data()
{
    using app::Mode;
    QTest::addColumn<QString>("line");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("file");
    QTest::newRow("empty") << "" << Mode::NewDocument << "";
    QTest::newRow("register") << "REGISTER" << Mode::Register << "";
    QTest::newRow("register any case") << "ReGiStEr" << Mode::Register << "";
    QTest::newRow("register and more is a file") << "REGISTER x" << Mode::Edit << "REGISTER x";
    QTest::newRow("run") << "RUN C:\\GO.BAT" << Mode::Run << "C:\\GO.BAT";
    // What follows RUN loses the blanks at both ends, unlike the name to edit in the last row,
    // which keeps its own.
    QTest::newRow("run trims blanks") << "RUN   C:\\GO.BAT  " << Mode::Run << "C:\\GO.BAT";
    QTest::newRow("run keeps further words") << "RUN C:\\GO.BAT a b" << Mode::Run << "C:\\GO.BAT a b";
    QTest::newRow("run lower case is a file") << "run go.bat" << Mode::Edit << "run go.bat";
    QTest::newRow("RUN alone is a file") << "RUN" << Mode::Edit << "RUN";
    QTest::newRow("file kept as it stands") << " go.bat " << Mode::Edit << " go.bat ";
}

void TestLogic::modes()
{
    QFETCH(QString, line);
    QFETCH(app::Mode, mode);
    QFETCH(QString, file);
    const app::Parsed p = app::parse(line);
    QCOMPARE(p.mode, mode);
    QCOMPARE(p.fileName, file);
}

// The words come without the program's name and are joined with single blanks, so "RUN" and "/a
// b/go.bat" read as "RUN /a b/go.bat". An option counts only as the first word and only in its
// exact case; an unknown one is handed back in fileName.
void TestLogic::arguments_data()
{
    using app::Mode;
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("file");
    QTest::newRow("none") << QStringList() << Mode::NewDocument << "";
    QTest::newRow("words joined with blanks") << QStringList{"RUN", "/a b/go.bat"} << Mode::Run << "/a b/go.bat";
    QTest::newRow("register any case") << QStringList{"register"} << Mode::Register << "";
    QTest::newRow("help") << QStringList{"--help"} << Mode::Help << "";
    QTest::newRow("short help") << QStringList{"-h"} << Mode::Help << "";
    QTest::newRow("version, rest ignored") << QStringList{"--version", "x"} << Mode::Version << "";
    QTest::newRow("unregister") << QStringList{"--unregister"} << Mode::Unregister << "";
    QTest::newRow("unregister in capitals is an option") << QStringList{"--UNREGISTER"} << Mode::BadOption << "--UNREGISTER";
    QTest::newRow("unknown option") << QStringList{"-x.bat"} << Mode::BadOption << "-x.bat";
    QTest::newRow("help in another case is an option") << QStringList{"--HELP"} << Mode::BadOption << "--HELP";
    QTest::newRow("a lone dash is a file") << QStringList{"-"} << Mode::Edit << "-";
    // The "--" itself is dropped and switches off both options and mode words for what follows, so
    // even REGISTER and RUN can be opened as file names.
    QTest::newRow("dash name after --") << QStringList{"--", "-x.bat"} << Mode::Edit << "-x.bat";
    QTest::newRow("mode word after -- is a file") << QStringList{"--", "REGISTER"} << Mode::Edit << "REGISTER";
    QTest::newRow("RUN after -- is a file") << QStringList{"--", "RUN", "go.bat"} << Mode::Edit << "RUN go.bat";
    QTest::newRow("-- alone") << QStringList{"--"} << Mode::NewDocument << "";
    QTest::newRow("option later is a file") << QStringList{"go.bat", "--help"} << Mode::Edit << "go.bat --help";
}

void TestLogic::arguments()
{
    QFETCH(QStringList, words);
    QFETCH(app::Mode, mode);
    QFETCH(QString, file);
    const app::Parsed p = app::parseArguments(words);
    QCOMPARE(p.mode, mode);
    QCOMPARE(p.fileName, file);
}

void TestLogic::rawLine_data()
{
    using app::Mode;
    QTest::addColumn<QString>("whole");   // as the system keeps it, the program's name first
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("file");
    // The path has a blank inside its quotes, so cutting the line at the first blank would leave
    // part of the program's name in the result.
    const QString exe = QStringLiteral("\"C:\\Program Files\\Quillan\\quillan.exe\"");
    QTest::newRow("nothing after the name") << exe << Mode::NewDocument << "";
    QTest::newRow("blanks alone after the name") << exe + "   " << Mode::NewDocument << "";
    QTest::newRow("two blanks in a row stay") << exe + " C:\\Bat\\two  blanks.bat" << Mode::Edit
                                              << "C:\\Bat\\two  blanks.bat";
    // Quotes are taken off only when they enclose all of the rest. Here a blank follows the
    // closing quote, so quotes and blank both stay, while the same form without that blank loses
    // its quotes.
    QTest::newRow("quotes and a final blank stay") << exe + " \"C:\\a b.bat\" " << Mode::Edit << "\"C:\\a b.bat\" ";
    QTest::newRow("run through the association") << exe + " RUN C:\\Bat\\two  blanks.bat %*" << Mode::Run
                                                 << "C:\\Bat\\two  blanks.bat %*";
    QTest::newRow("a name in quotes alone is that name") << exe + " \"C:\\two  blanks.bat\"" << Mode::Edit
                                                         << "C:\\two  blanks.bat";
    QTest::newRow("run a name in quotes") << exe + " RUN \"C:\\a b.bat\"" << Mode::Run << "C:\\a b.bat";
    // A tab ends the program's name just as a blank does.
    QTest::newRow("an unquoted name ends at its blank") << "quillan.exe\tREGISTER" << Mode::Register << "";
    // With no closing quote the name runs to the end of the line. Nothing is left to parse, hence
    // a new document and not go.bat.
    QTest::newRow("an unclosed quote takes the line") << "\"quillan.exe go.bat" << Mode::NewDocument << "";
    QTest::newRow("an option is its first word") << exe + " --help me" << Mode::Help << "";
    // One blank after "--" belongs to the separator; the two blanks within the name and the one at
    // its end are part of the name.
    QTest::newRow("after -- the name as it stands") << exe + " -- -x  y.bat " << Mode::Edit << "-x  y.bat ";
    QTest::newRow("-- alone") << exe + " --" << Mode::NewDocument << "";
}

void TestLogic::rawLine()
{
    QFETCH(QString, whole);
    QFETCH(app::Mode, mode);
    QFETCH(QString, file);
    const app::Parsed p = app::parseCommandLine(app::afterProgramName(whole));
    QCOMPARE(p.mode, mode);
    QCOMPARE(p.fileName, file);
}

// An empty name stays empty; joined like the others it would turn into the folder itself.
void TestLogic::resolve_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("relative") << "go.bat" << "/home/me/go.bat";
    QTest::newRow("relative folder") << "bat/go.bat" << "/home/me/bat/go.bat";
    QTest::newRow("absolute") << "/tmp/go.bat" << "/tmp/go.bat";
    QTest::newRow("empty") << "" << "";
}

void TestLogic::resolve()
{
    QFETCH(QString, name);
    QFETCH(QString, resolved);
    // The system's own separator joins the two.
    QCOMPARE(QDir::fromNativeSeparators(app::resolve(name, QStringLiteral("/home/me"))), resolved);
}

void TestLogic::stored_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<float>("value");
    QTest::newRow("whole") << "7170" << true << 7170.f;
    QTest::newRow("fraction") << "1234.5" << true << 1234.5f;
    QTest::newRow("negative") << "-300" << true << -300.f;
    QTest::newRow("text") << "wide" << false << 0.f;
    QTest::newRow("empty") << "" << false << 0.f;
    // Common number readers, Qt's among them, accept "inf", so reading without an error is not
    // enough: a stored value must also be finite.
    QTest::newRow("infinite") << "inf" << false << 0.f;
}

void TestLogic::stored()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(float, value);
    const std::optional<float> v = app::parseStored(text);
    // A failed QCOMPARE leaves the function, so below it v is known to hold a value whenever ok is
    // true.
    QCOMPARE(v.has_value(), ok);
    if (ok) {
        QCOMPARE(*v, value);
        // Writing the value and reading it again must give the same number, or a placement would
        // drift from one start to the next.
        QCOMPARE(app::parseStored(app::formatStored(*v)).value(), value);
    }
}

// An inch has 1440 twips, so at 96 dots per inch a pixel is 15 of them: 7170 / 15 = 478 and 4635 /
// 15 = 309. A whole number is stored without a decimal point.
void TestLogic::twips()
{
    QCOMPARE(platform::toPixels(7170, 96), 478);
    QCOMPARE(platform::toPixels(4635, 96), 309);
    QCOMPARE(platform::toTwips(478, 96), 7170.0);
    QCOMPARE(app::formatStored(7170.f), QStringLiteral("7170"));
}

void TestLogic::sanitize_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("result");
    const QRect screen(0, 0, 1024, 768);
    QTest::newRow("on screen") << QRect(10, 10, 400, 300) << QRect(10, 10, 400, 300);
    // A window out of sight is centred at its own size: (1024 - 400) / 2 = 312 and (768 - 300) / 2
    // = 234.
    QTest::newRow("off every screen") << QRect(5000, 5000, 400, 300) << QRect(312, 234, 400, 300);
    QTest::newRow("partly off but visible") << QRect(900, 600, 400, 300) << QRect(900, 600, 400, 300);
    // Only 24 by 68 pixels would show here, against 124 by 168 in the row above, so this one is
    // centred and that one stays.
    QTest::newRow("a sliver is not enough") << QRect(1000, 700, 400, 300) << QRect(312, 234, 400, 300);
    QTest::newRow("too small") << QRect(10, 10, 2, 2) << QRect(10, 10, 160, 120);
    QTest::newRow("too large") << QRect(0, 0, 90000, 90000) << QRect(0, 0, 1024, 768);
    // Cut to the screen's height, it starts at the top: its bottom, the status bar, stays on it.
    QTest::newRow("taller than the screen, low on it") << QRect(10, 300, 400, 2000) << QRect(10, 0, 400, 768);
    // The width is cut to 1024 and the left edge moves to 0 to make it fit; the top stays at 10.
    QTest::newRow("wider than the screen, right on it") << QRect(600, 10, 5000, 300) << QRect(0, 10, 1024, 300);
}

void TestLogic::sanitize()
{
    QFETCH(QRect, wanted);
    QFETCH(QRect, result);
    const QRect screen(0, 0, 1024, 768);
    QCOMPARE(app::sanitize(wanted, {screen}, screen), result);
}

void TestLogic::storedPixels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("size");   // else a place
    QTest::addColumn<int>("pixels");  // -1: the default applies
    QTest::newRow("a place") << "1440" << false << 96;
    QTest::newRow("a place above the screen") << "-1440" << false << -96;
    QTest::newRow("a size") << "7170" << true << 478;
    // Divided by 15 this is still far outside a 32-bit int. Converting such a floating value to
    // int is undefined in C++, so the range has to be checked before the conversion.
    QTest::newRow("a place beyond any pixel number") << "-99999999999" << false << -1;
    QTest::newRow("a size beyond any pixel number") << "-99999999999" << true << -1;
    QTest::newRow("a large size") << "99999999999" << true << -1;
    QTest::newRow("a negative size") << "-50" << true << -1;
    QTest::newRow("a zero size") << "0" << true << -1;
    // Comparisons such as v <= 0 or v > limit are false for nan, so range checks written that way
    // let it through.
    QTest::newRow("not a number") << "nan" << true << -1;
    QTest::newRow("not a number, as a place") << "nan" << false << -1;
    QTest::newRow("infinite") << "-inf" << false << -1;
    QTest::newRow("text") << "tall" << true << -1;
    QTest::newRow("the largest size") << "1440000" << true << 96000;
    // This would round to 96000 pixels like the row above; it is refused because the limit applies
    // before rounding.
    QTest::newRow("just beyond it") << "1440001" << true << -1;
}

void TestLogic::storedPixels()
{
    QFETCH(QString, text);
    QFETCH(bool, size);
    QFETCH(int, pixels);
    const std::optional<int> px =
        app::storedPixels(text, size ? app::Kind::Size : app::Kind::Place, 96);
    // Since -1 stands for "no value", a place of -15 twips, which is really -1 pixel, could not be
    // told from a refusal in these rows.
    QCOMPARE(px.value_or(-1), pixels);
}

// No application object is created, so what is tested here must do without one.
QTEST_APPLESS_MAIN(TestLogic)
#include "tst_logic.moc"

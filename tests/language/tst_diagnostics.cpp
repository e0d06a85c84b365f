// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the check, each with lines it must flag and lines, as batch authors write them,
// that it must leave alone; suppression, settings, the output form; and a corpus of whole files.
#include "language/check.h"
#include "language/diagnostics.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Feeds short batch texts to language::checkText and compares the codes and lines it reports, rule
// by rule. found() turns the problems into "LINE CODE" strings, foundOf() narrows them to one
// code, and applied() carries out a quick fix on a line. After the table of rules come message
// wording, fixes, ignore remarks, settings, the help file's topics and the order of the list. The
// last test runs whole batch files from the source folder, so their .expected lists must be kept
// in step with the rules.
QString crlf(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

// "LINE CODE" for each problem, lines from 1, notes included.
QStringList found(const QString& text, const language::RuleSet& rules = {})
{
    QStringList out;
    for (const language::Diagnostic& d : language::checkText(crlf(text), rules))
        out << QStringLiteral("%1 %2").arg(d.line + 1).arg(QLatin1String(d.code()));
    return out;
}

// Only the problems of one code.
QStringList foundOf(const QString& text, const QString& code)
{
    // Runs with the default rule set, so other rules may report on the same text without
    // disturbing the row. An empty result says nothing about other codes.
    QStringList out;
    for (const QString& f : found(text))
        if (f.endsWith(u' ' + code))
            out << f;
    return out;
}

// Replaces fix.length characters from fix.column, counted from 0, with the fix's text. The line
// passed in must be the very line the problem was reported in, or the columns do not fit.
QString applied(const QString& line, const language::Fix& fix)
{
    QString s = line;
    return s.replace(fix.column, fix.length, fix.text);
}

} // namespace

// Slots whose names end in _data are not tests of their own: Qt Test calls each before its partner
// to fill the table.
class TestDiagnostics : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void messagesNameTheThing_data();
    void messagesNameTheThing();
    void quickFixes_data();
    void quickFixes();
    void ignoredOnALine_data();
    void ignoredOnALine();
    void rulesTurnedOff();
    void settingRoundTrip();
    void everyRuleHasAnOwnCodeAndTopic();
    void everyRuleHasAHelpPage();
    void compilerForm();
    void sortedByLineAndColumn();
    void lineEndsOfEveryKind();
    void corpus_data();
    void corpus();
};

void TestDiagnostics::rules_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");   // lines (from 1) where the code is reported

    // Rows name line numbers alone and the lambda adds the code: {"1", "2"} with B103 becomes "1
    // B103" and "2 B103". Names and texts go through fromLatin1, so they must stay within Latin-1.
    const auto row = [](const char* name, const char* code, const char* text, QStringList lines) {
        QStringList expected;
        for (const QString& l : lines)
            expected << l + u' ' + QLatin1String(code);
        QTest::newRow(name) << QString::fromLatin1(code) << QString::fromLatin1(text) << expected;
    };
    // Missing labels: every real one found, whatever the form of the jump.
    row("goto missing", "B101", "goto fial\n:fail", {"1"});
    row("goto in if block", "B101", "if errorlevel 1 (goto fail) else (goto ok)\n:ok", {"1"});
    // cmd takes the equals sign as a separator here, so the GOTO after it must still be
    // recognised. The semicolon in "goto;end" below is the same case.
    row("goto after errorlevel =", "B101", "IF ERRORLEVEL = 1 GOTO x", {"1"});
    row("goto after a macro", "B101", "%IF_VERBOSE% goto :Echo", {"1"});
    row("goto;label", "B101", "goto;end", {"1"});
    row("goto found, any case", "B101", "goto END\n:end", {});
    row("goto eof built in", "B101", "goto :eof", {});
    // Only the form with the colon is built in. Without it, eof is an ordinary label name and has
    // to be defined.
    row("goto eof without colon is a label", "B101", "goto eof", {"1"});
    // The label is put together at run time, so the text cannot show whether it exists.
    row("computed target", "B101", "goto %CONFIG%\ngoto choice-%N%", {});
    // The caret joins the next line to this one, which makes the target "joined".
    row("target on the next line", "B101", "goto ^\njoined\n:joined", {});
    row("label with trailing text", "B101", "goto start\n:start  rem here", {});
    row("echo text is no jump", "B101", "echo goto nowhere\nrem goto nowhere", {});
    row("call missing", "B102", "call :setup", {"1"});
    // The doubled colon still leads to the label :setup.
    row("call found through ::", "B102", "call ::setup\n:setup", {});
    // Without a colon CALL starts a program, so no label is looked for.
    row("call of a program", "B102", "call other.bat\ncall %x%", {});
    row("goto with nothing", "B103", "goto\ncall :", {"1", "2"});
    // Labels defined twice: only when a jump can reach the second.
    row("duplicate reached from between", "B104", ":again\ngoto again\n:again", {"3"});
    row("duplicate reached by none", "B104", "goto again\n:again\n:again", {});
    row("duplicate without jumps", "B104", ":x\n:x", {});
    row("banners are no labels", "B104", ":####\ngoto a\n:####\n:a\n:#----#\n:#----#", {});
    row("quoted target", "B105", "goto \"end\"\n:end", {"1"});
    // Both names begin with the same eight characters, "install_", so where just those count the
    // jump would end at the first label. A jump that means the first label, as in the next row,
    // lands rightly either way.
    row("eight characters", "B106", ":install_files\n:install_drivers\ngoto install_drivers", {"3"});
    row("eight characters, first one", "B106", ":install_files\n:install_drivers\ngoto install_files", {});
    // "setup" and "setup2" already differ within the first eight characters.
    row("eight characters, short names", "B106", ":setup\n:setup2\ngoto setup2", {});
    // Blocks.
    row("block never closed", "B201", "if exist x (\necho x\n", {"1"});
    row("block closed lines later", "B201", "if exist x (\necho x\n) else (\necho y\n)", {});
    // Outside a block a closing parenthesis is plain text to ECHO, so neither line counts as a
    // block or a stray close.
    row("parenthesis in echo text outside a block", "B201", "echo (see below)\necho 1) first", {});
    row("stray close", "B202", "echo a\n) else (\necho b", {"2"});
    row("escaped close in a block", "B202", "if 1==1 (\necho a^) b\n)", {});
    // The open quote makes the & part of the text, so the second echo never runs as a command.
    row("quote hides &", "B203", "echo \"a & echo b", {"1"});
    row("paired quotes", "B203", "echo \"a & b\" & echo c\nset \"x=y\" & echo \"z\"", {});
    row("quote without operators after it", "B203", "echo 5\" disk", {});
    // The quote belongs to the edit %x:"=%, which is replaced before quotes are counted, so the &
    // after it still separates commands.
    row("quote inside a variable edit", "B203", "set x=%x:\"=% & echo %x%", {});
    // The place in the block decides: directly before the closing parenthesis the :: line is
    // reported, while with a command after it, as in the next row, it is not.
    row(":: last in a block", "B204", "if 1==1 (\necho a\n:: note\n)", {"3"});
    row(":: in the middle of a block", "B204", "if 1==1 (\n:: note\necho a\n)", {});
    row(":: at the top level", "B204", ":: note\necho a", {});
    // Variables.
    row("set and read in a FOR body", "B301", "for %%f in (*) do (\nset /a n+=1\necho %n%\n)", {"3"});
    // cmd puts in %x% when it reads the whole line, before the SET on it has run, so the echo
    // shows the old value.
    row("set and read on one line", "B301", "if 1==1 (set x=1 & echo %x%)", {"1"});
    // Only one of the two branches runs, so this SET cannot come before this read. The next row
    // spreads the same case over several lines.
    row("set in IF, read in ELSE", "B301", "if \"%A%\"==\"\" (set A=1) else (echo %A%)", {});
    row("set in IF, read in ELSE lines later", "B301", "if not defined A (\nset A=1\n) else (\necho %A%\n)", {});
    row("set in IF, read after the ELSE", "B301", "for %%f in (*) do (\nif x==y (set A=1) else (set B=2)\necho %A%\n)", {"3"});
    // A SET in an inner block still counts for a read later in the outer one, because both were
    // expanded together.
    row("set in a nested block", "B301", "for %%f in (*) do (\nif exist %%f (\nset last=%%f\n)\necho %last%\n)", {"5"});
    row("read before the set", "B301", "for %%f in (*) do (\necho %n%\nset n=1\n)", {});
    // The read stands on a line of its own after the block, and is expanded once the SET has run.
    row("read after the block", "B301", "if 1==1 (\nset n=1\n)\necho %n%", {});
    row("delayed expansion used", "B301", "setlocal enabledelayedexpansion\nfor %%f in (*) do (\nset n=1\necho !n!\n)", {});
    row("bang without delayed expansion", "B302", "set x=1\necho !x!", {"2"});
    row("bang with delayed expansion somewhere", "B302", "setlocal EnableDelayedExpansion\necho !x!", {});
    // Exclamation marks in ordinary text do not enclose a variable name, so they must not be taken
    // for !name!.
    row("exclamations in echo text", "B302", "echo Done! Press a key!\necho !!! WARNING !!!", {});
    // cmd keeps the blank before the equals sign as part of the name: the first line sets "NAME "
    // and not NAME.
    row("set with blanks", "B303", "set NAME = World\nSET x =1", {"1", "2"});
    // Blanks within a quoted value, in SET /A arithmetic and in a prompt are harmless, so those
    // forms are exempt.
    row("set without blanks", "B303", "set NAME=World\nset \"x=a b\"\nset /a n = n + 1\nset /p ans=Continue? ", {});
    // Modifiers such as ~n work on parameters and FOR variables, not on a variable named between
    // percent signs.
    row("modifier on a variable", "B304", "echo %~nPATHVAR%", {"1"});
    row("modifiers on parameters", "B304", "cd /d %~dp0\necho %~nx1 %~$PATH:1\nfor %%f in (*) do echo %%~nxf", {});
    row("for variable outside for", "B305", "echo %%a", {"1"});
    row("for variable in its body", "B305", "for %%a in (x) do echo %%a\nfor %%b in (y) do (\necho %%b\n)", {});
    // CALL expands its line a second time, so the doubled percent signs become a variable read and
    // no FOR variable is meant.
    row("second expansion through call", "B305", "call set \"x=%%y%%\"\ncall echo %%PATH%%", {});
    // The second line is SET /A's remainder operator, written with a doubled percent sign; the 3
    // after it is no FOR variable.
    row("percent signs", "B305", "echo 100%%\nset /a r=n%%3", {});
    row("single percent for", "B306", "for %a in (*.txt) do echo %a", {"1"});
    row("double percent for", "B306", "for %%a in (*.txt) do echo %%a\nfor /f \"tokens=1,2\" %%a in (f) do echo %%b", {});
    // cmd reads %1 and then the character 0, as there is no parameter with two digits.
    row("tenth parameter", "B307", "echo %10", {"1"});
    row("ninth parameter", "B307", "echo %9 %1 %2\necho %~10", {});
    // IF.
    row("unquoted parameter", "B401", "if %1==help goto usage\n:usage", {"1"});
    row("unquoted, case ignored", "B401", "if /i %1==/h goto usage\n:usage", {"1"});
    row("unset variable", "B401", "if %MODE%==fast echo fast", {"1"});
    row("quoted sides", "B401", "if \"%~1\"==\"\" goto usage\nif \"%MODE%\"==\"fast\" echo\n:usage", {});
    // The dot stays when the parameter is empty, so the comparison always has a left side.
    row("dos dot idiom", "B401", "if %1.==. goto usage\n:usage", {});
    row("dos bracket idiom", "B401", "if [%1]==[] goto usage\n:usage", {});
    // The tilde takes the quotes off, so an argument with a blank in it breaks the comparison in
    // spite of the brackets. In the row above, %1 keeps its quotes.
    row("brackets on a dequoted parameter", "B401", "if [%~1]==[] goto usage\n:usage", {"1"});
    row("errorlevel is never empty", "B401", "if %errorlevel%==0 echo ok\nif %ERRORLEVEL% NEQ 0 exit /b", {});
    // The file gives MODE a value itself, so it is not treated as possibly empty, unlike the same
    // test in "unset variable".
    row("variable set in the file", "B401", "set MODE=fast\nif %MODE%==fast echo fast", {});
    // IF ERRORLEVEL n holds for n and for all higher codes, so with 0 a failure such as 1 passes
    // the test as well.
    row("errorlevel 0", "B402", "if errorlevel 0 echo x\nif not errorlevel 0 echo y", {"1", "2"});
    row("errorlevel 1", "B402", "if errorlevel 1 goto x\nif not errorlevel 1 echo ok\n:x", {});
    // The percent form is put in when the block is read, before COPY has run, so it cannot show
    // COPY's result.
    row("errorlevel in block", "B403", "if exist x (\ncopy x y\nif %errorlevel%==1 echo failed\n)", {"3"});
    row("errorlevel at the top level", "B403", "copy x y\nif %errorlevel% neq 0 echo failed", {});
    row("errorlevel in block, delayed", "B403",
        "setlocal enabledelayedexpansion\nif exist x (\ncopy x y\nif !errorlevel!==1 echo failed\n)", {});
    // Flow.
    row("goto in a for body", "B501", "for %%f in (*) do (\nif exist %%f goto found\n)\n:found", {"2"});
    // Leaving an IF block by GOTO cuts no loop short, unlike the FOR body in the row above.
    row("goto in an if block", "B501", "if errorlevel 1 (\necho failed\ngoto end\n)\n:end", {});
    row("after goto", "B502", "goto end\necho never\n:end", {"2"});
    row("after exit", "B502", "exit /b 0\n\nrem comment\necho never", {"4"});
    row("after a conditional goto", "B502", "if errorlevel 1 goto end\necho runs\n:end", {});
    // The macro in front may hold a condition, so the GOTO is not sure to run and the next line
    // may be reached.
    row("goto behind a macro", "B502", "%IF_DEBUG% goto :show\necho runs\n:show", {});
    row("label after goto", "B502", "goto end\n:end\necho runs", {});
    // The label :a makes the lines after GOTO :EOF reachable again, through the CALL.
    row("goto :eof before routines", "B502", "call :a\ngoto :eof\n:a\necho a\ngoto :eof", {});
    // Without /B, EXIT ends the whole cmd session instead of returning to the caller.
    row("exit in a called routine", "B503", "call :quit\ngoto :eof\n:quit\nexit", {"4"});
    row("exit /b in a called routine", "B503", "call :quit\ngoto :eof\n:quit\nexit /b 1", {});
    // The same EXIT is fine here, because :quit is reached by GOTO and not as a routine.
    row("exit in a section no call reaches", "B503", "goto quit\n:quit\nexit", {});
    // Returning undoes what was set since SETLOCAL, so the caller never sees the value put into
    // the variable it named.
    row("result lost at endlocal", "B504", "call :get r\ngoto :eof\n:get\nsetlocal\nset \"%~1=v\"\ngoto :eof", {"5"});
    // cmd expands the whole line before ENDLOCAL runs, so %v% is already replaced by its value and
    // the SET then works outside the local scope.
    row("result kept past endlocal", "B504",
        "call :get r\ngoto :eof\n:get\nsetlocal\nset v=1\nendlocal & set \"%~1=%v%\"\ngoto :eof", {});
    row("result without setlocal", "B504", "call :get r\ngoto :eof\n:get\nset \"%~1=v\"\ngoto :eof", {});
}

void TestDiagnostics::rules()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(foundOf(text, code), expected);
}

void TestDiagnostics::messagesNameTheThing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("goto at the top") << "goto fial" << "GOTO fial: there is no label :fial - the batch file stops here";
    // The same jump as in the row above, but in a section that CALL reaches: there a missing label
    // ends the routine only, and the message has to say so.
    QTest::newRow("goto in a routine")
        << "call :sub\ngoto :eof\n:sub\ngoto fial"
        << "GOTO fial: there is no label :fial - the routine :sub ends here and the batch file goes back to its caller";
    QTest::newRow("call") << "call :setup"
                          << "CALL :setup: there is no label :setup - an error is printed and the batch file goes on "
                             "with the next line";
    QTest::newRow("set") << "set NAME = World"
                         << "SET NAME = ... sets the variable \"NAME \", blank included, and %NAME% stays empty: write "
                            "SET NAME=World";
    QTest::newRow("tenth") << "echo %12" << "%12 is %1 followed by 2: only %0 to %9 name parameters, SHIFT reaches the rest";
    QTest::newRow("for") << "for %i in (a) do echo"
                         << "%i is the command line's form of a FOR variable: in a batch file write %%i";
}

void TestDiagnostics::messagesNameTheThing()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const std::vector<language::Diagnostic> d = language::checkText(crlf(text));
    // Has to come before back(), which must not be called on an empty list.
    QVERIFY(!d.empty());
    // Takes the last problem in line order, so a text with several must have the one it is about
    // at the end.
    QCOMPARE(d.back().message, message);
}

void TestDiagnostics::quickFixes_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("mended");
    QTest::newRow("set blanks") << "set NAME = World" << "set NAME=World";
    QTest::newRow("set blank before") << "set  x =1" << "set  x=1";
    QTest::newRow("if quotes") << "if %1==help goto usage" << "if \"%1\"==\"help\" goto usage";
    // The number on the right gets quotes as well, since both sides must be quoted alike to
    // compare equal.
    QTest::newRow("if quotes, EQU") << "if %1 EQU 3 echo" << "if \"%1\" EQU \"3\" echo";
    QTest::newRow("for percent") << "for %a in (*.txt) do echo" << "for %%a in (*.txt) do echo";
}

void TestDiagnostics::quickFixes()
{
    QFETCH(QString, line);
    QFETCH(QString, mended);
    // The :usage label is added so that the rows with "goto usage" do not also report a missing
    // label.
    const std::vector<language::Diagnostic> d = language::checkText(line + QStringLiteral("\r\n:usage"));
    // Takes the first problem that carries a fix, so a row's line should offer a single one.
    const auto it = std::find_if(d.begin(), d.end(), [](const language::Diagnostic& x) { return x.fix.has_value(); });
    QVERIFY(it != d.end());
    QCOMPARE(applied(line, *it->fix), mended);
    // Mended, the line gives no more problem of that rule.
    const std::vector<language::Diagnostic> after = language::checkText(mended + QStringLiteral("\r\n:usage"));
    // Only the mended rule has to be silent; other rules may still report on the new line.
    QVERIFY(std::none_of(after.begin(), after.end(), [&](const language::Diagnostic& x) { return x.rule == it->rule; }));
}

void TestDiagnostics::ignoredOnALine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("same line") << "set x = 1 & rem quillan: ignore B303" << QStringList{};
    QTest::newRow("line above") << "rem quillan: ignore B303\nset x = 1" << QStringList{};
    QTest::newRow(":: form, several") << ":: quillan: ignore B101, B303\nset x = 1 & goto nowhere" << QStringList{};
    QTest::newRow("another code") << "rem quillan: ignore B101\nset x = 1" << QStringList{"2 B303"};
    QTest::newRow("two lines below") << "rem quillan: ignore B303\necho\nset x = 1" << QStringList{"3 B303"};
    // The words count only in a remark, so the same words as ECHO text change nothing.
    QTest::newRow("not in echo text") << "echo quillan: ignore B303\nset x = 1" << QStringList{"2 B303"};
}

void TestDiagnostics::ignoredOnALine()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(found(text), expected);
}

void TestDiagnostics::rulesTurnedOff()
{
    const QString text = QStringLiteral("set x = 1\ngoto nowhere");
    language::RuleSet rules;
    rules.setOn(language::Rule::SetWithBlanks, false);
    QCOMPARE(found(text, rules), QStringList{"2 B101"});
    // Adds to the same set, in which SetWithBlanks is still off, so both problems of the text are
    // now silenced.
    rules.setOn(language::Rule::MissingGotoLabel, false);
    QCOMPARE(found(text, rules), QStringList{});
}

void TestDiagnostics::settingRoundTrip()
{
    language::RuleSet rules;
    rules.setOn(language::Rule::GotoInBlock, false);
    rules.setOn(language::Rule::BangWithoutDelayed, false);
    // The codes come out in rising order, although B501 was turned off first.
    QCOMPARE(rules.toSetting(), QStringLiteral("B302 B501"));
    // Reading is more lenient than writing: lower case and commas are accepted, and the unknown
    // X999 is skipped.
    QVERIFY(language::RuleSet::fromSetting(QStringLiteral("b302,B501 X999")) == rules);
    QVERIFY(language::RuleSet::fromSetting(QString()) == language::RuleSet());
}

void TestDiagnostics::everyRuleHasAnOwnCodeAndTopic()
{
    QSet<QString> codes;
    QSet<int> topics;
    for (const language::RuleInfo& r : language::rules()) {
        QVERIFY(!codes.contains(QLatin1String(r.code)));
        QVERIFY(!topics.contains(r.helpTopic));
        codes.insert(QLatin1String(r.code));
        topics.insert(r.helpTopic);
        QCOMPARE(language::ruleInfo(r.rule).code, r.code);
        // The lookup goes from code back to rule and must accept lower case too.
        QCOMPARE(language::ruleForCode(QString::fromLatin1(r.code).toLower()), std::optional<language::Rule>(r.rule));
    }
    // RuleCount is kept apart from the table, so a new rule must raise both.
    QCOMPARE(language::rules().size(), language::RuleCount);
}

void TestDiagnostics::everyRuleHasAHelpPage()
{
    // F1 on a problem shows its rule's topic: each is in the help file, titled with its code, and
    // the overview links to each.
    QFile help(QStringLiteral(QUILLAN_SOURCE_DIR "/resources/Quillan.Hlp"));
    QVERIFY(help.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(help.readAll());
    // The line break in front ties the match to the start of a line, and the blank behind the
    // number keeps a topic from matching a longer one that begins with the same digits.
    QVERIFY(text.contains(QStringLiteral("\n@topic %1 ").arg(language::RulesTopic)));
    for (const language::RuleInfo& r : language::rules()) {
        QVERIFY2(text.contains(QStringLiteral("\n@topic %1 %2 ").arg(r.helpTopic).arg(QLatin1String(r.code))), r.code);
        QVERIFY2(text.contains(QStringLiteral("{{%1|%2}}").arg(r.helpTopic).arg(QLatin1String(r.code))), r.code);
    }
}

void TestDiagnostics::compilerForm()
{
    const std::vector<language::Diagnostic> d = language::checkText(QStringLiteral("@echo off\r\n  goto fial"));
    // The jump is the sole problem expected, and its place in the output, 2:8, counts from 1: two
    // blanks and "goto " take seven characters before the label.
    QCOMPARE(d.size(), std::size_t(1));
    QCOMPARE(language::compilerLine(QStringLiteral("a.bat"), d[0]),
             QStringLiteral("a.bat:2:8: error B101: GOTO fial: there is no label :fial - the batch file stops here"));
}

void TestDiagnostics::sortedByLineAndColumn()
{
    // Label problems come from a pass after the lines': the list is still in line order.
    const std::vector<language::Diagnostic> d =
        language::checkText(crlf(QStringLiteral("goto a\nset x = 1\ngoto b & set y = 2\necho %10")));
    QStringList order;
    for (const auto& x : d)
        order << QStringLiteral("%1:%2").arg(x.line + 1).arg(x.column + 1);
    QCOMPARE(order, (QStringList{"1:6", "2:1", "2:5", "3:6", "3:14", "4:6"}));
}

void TestDiagnostics::lineEndsOfEveryKind()
{
    // CR LF, LF alone (cmd ends a line there too) and the widget's paragraph separator.
    for (const QString& sep : {QStringLiteral("\r\n"), QStringLiteral("\n"), QString(QChar(0x2029))}) {
        const std::vector<language::Diagnostic> d = language::checkText(QStringLiteral("echo\%1goto x").arg(sep));
        QCOMPARE(d.size(), std::size_t(1));
        QCOMPARE(d[0].line, 1);
        QCOMPARE(d[0].column, 5);
    }
}

void TestDiagnostics::corpus_data()
{
    QTest::addColumn<QString>("file");
    const QDir dir(QStringLiteral(QUILLAN_SOURCE_DIR "/tests/files/batch"));
    // Each .bat or .cmd file in the folder becomes a row, so adding a file there adds a test
    // without a change here.
    for (const QString& f : dir.entryList({QStringLiteral("*.bat"), QStringLiteral("*.cmd")}, QDir::Files))
        QTest::newRow(qPrintable(f)) << dir.filePath(f);
}

void TestDiagnostics::corpus()
{
    // A file with a list beside it holds exactly those problems; the others hold no error and no
    // warning. Notes are not counted.
    QFETCH(QString, file);
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // Latin-1 turns every byte into one character, so a file in any code page can be read without
    // losing a position.
    const QString text = QString::fromLatin1(in.readAll());
    QStringList reported;
    for (const language::Diagnostic& d : language::checkText(text))
        if (d.severity() != language::Severity::Note)
            reported << QStringLiteral("%1 %2").arg(d.line + 1).arg(QLatin1String(d.code()));
    QStringList expected;
    // The list's name is the whole file name with .expected added, as in a.bat.expected. It is
    // split at LF and read without text conversion, so CR LF ends would leave a CR on each entry
    // and break the comparison.
    QFile list(file + QStringLiteral(".expected"));
    if (list.open(QIODevice::ReadOnly))
        expected = QString::fromLatin1(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Compares the order too, so the list must follow the order in which checkText reports.
    QCOMPARE(reported, expected);
}

// Starts without a GUI application, so the tests in this class must not create windows or widgets.
QTEST_GUILESS_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"

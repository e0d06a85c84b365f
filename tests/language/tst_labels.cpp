// SPDX-License-Identifier: GPL-3.0-or-later
// Labels and jumps as the interpreter reads them, over the idioms real batch files use; the
// index kept current by line edits; the check of jumps against labels.
#include "language/labels.h"
#include "language/targetcheck.h"

#include <QtTest>

namespace {

// "GOTO x", "CALL :sub", "GOTO :EOF", "GOTO %1 (skipped)": one jump as a test reads it.
QString shown(const language::Jump& j)
{
    // Turns a jump into the short text the tables below are written in. The target keeps the
    // letter case of the batch line.
    QString s = j.kind == language::Jump::Goto ? QStringLiteral("GOTO") : QStringLiteral("CALL");
    // A jump without a target is still a jump; it reads as the bare command.
    if (j.target.isEmpty())
        return s;
    // The colon is shown for every CALL, but for a GOTO only with the built-in :eof. So "goto
    // :end" and "goto end" both read "GOTO end", while "goto :eof" and "goto eof" stay apart, as
    // the second needs a real label.
    s += (j.eof || j.kind == language::Jump::Call) ? QStringLiteral(" :") : QStringLiteral(" ");
    s += j.target;
    if (j.computed)
        s += QStringLiteral(" (skipped)");
    return s;
}

QStringList shownJumps(const language::LineFacts& f)
{
    QStringList out;
    for (const auto& j : f.jumps)
        out << shown(j);
    return out;
}

QString crlf(const char* text)
{
    // Lets the tables use "\n" and still test the line ends of batch files. The text must not hold
    // "\r\n" already, or the "\r" would be doubled.
    return QString::fromLatin1(text).replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

QStringList described(const std::vector<language::Problem>& problems)
{
    QStringList out;
    for (const auto& p : problems)
        out << language::describe(p);
    return out;
}

} // namespace

// The tests go from the small to the whole: scanLine on single lines, then LabelIndex over a text
// with the checks for missing and repeated labels, then the ranking of names, and last the index
// after line edits against one built afresh.
class TestLabels : public QObject {
    Q_OBJECT
private slots:
    void line_data();
    void line();
    void jumpColumn();
    void check_data();
    void check();
    void everyProblem();
    void bannersAreNoDuplicates();
    void rankLabels_data();
    void rankLabels();
    void editsKeepTheIndexCurrent_data();
    void editsKeepTheIndexCurrent();
};

void TestLabels::line_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("label");
    // Names that a jump may also find on this line, besides the label itself; the check accepts
    // either.
    QTest::addColumn<QStringList>("looseNames");
    QTest::addColumn<QStringList>("jumps");
    const QStringList none;

    // Labels
    QTest::newRow("label") << ":start" << "start" << none << none;
    QTest::newRow("label, indented") << "   \t:loop" << "loop" << none << none;
    QTest::newRow("label with trailing text") << ":done  rem all finished" << "done" << none << none;
    // The line can be read in two ways, as "x;y" or as "x". The first is the label, the second is
    // kept as a loose name, so that a jump to either finds it.
    QTest::newRow("label with ; after its name") << ":x;y" << "x;y" << QStringList{"x"} << none;
    QTest::newRow("label ends at :") << ":x:y" << "x" << none << none;
    QTest::newRow("label ends at +") << ":build+test" << "build" << none << none;
    QTest::newRow("label ends at (") << ":menu(1)" << "menu" << none << none;
    QTest::newRow("label ends at \"") << ":q\"uoted" << "q" << none << none;
    // Lines made of signs such as # and - are decoration and give no label, however long they are.
    // A single digit, as in ":1" below, is enough for one.
    QTest::newRow("banner :#") << ":#" << "" << none << none;
    QTest::newRow("banner :####") << ":######## routines ########" << "" << none << none;
    QTest::newRow("banner :#----#") << ":#----#" << "" << none << none;
    QTest::newRow("banner :----") << ":----------" << "" << none << none;
    QTest::newRow("label of a digit") << ":1" << "1" << none << none;
    // The name would end before it begins, at the "(", so there is no label.
    QTest::newRow("colon then (") << ":(x)" << "" << none << none;
    // A blank after the colon leaves the label empty but keeps the word as a loose name: "goto
    // later" would not be reported as missing.
    QTest::newRow("colon, blank, name") << ": later" << "" << QStringList{"later"} << none;
    QTest::newRow(":: comment") << ":: goto nowhere" << "" << none << none;
    QTest::newRow(":: comment, no blank") << "::comment" << "" << none << none;
    // A line that starts as a label is never searched for jumps, so the "goto b" behind the "&"
    // does not count.
    QTest::newRow("label line never runs") << ":a & goto b" << "a" << none << none;
    QTest::newRow("lone colon") << ":" << "" << none << none;

    // GOTO
    QTest::newRow("goto") << "goto end" << "" << none << QStringList{"GOTO end"};
    QTest::newRow("goto :label") << "goto :end" << "" << none << QStringList{"GOTO end"};
    QTest::newRow("GOTO in capitals") << "GOTO End" << "" << none << QStringList{"GOTO End"};
    QTest::newRow("goto:label") << "goto:end" << "" << none << QStringList{"GOTO end"};
    QTest::newRow("@goto") << "@goto end" << "" << none << QStringList{"GOTO end"};
    QTest::newRow("goto with words after") << "goto end now please" << "" << none << QStringList{"GOTO end"};
    QTest::newRow("goto :eof") << "goto :eof" << "" << none << QStringList{"GOTO :eof"};
    QTest::newRow("goto :EOF") << "GOTO :EOF" << "" << none << QStringList{"GOTO :EOF"};
    // Only the form with the colon is the built-in end of file. Without it "eof" is an ordinary
    // name that needs its label.
    QTest::newRow("goto eof without colon is a label") << "goto eof" << "" << none << QStringList{"GOTO eof"};
    // Kept as a jump with an empty target, so that the check can report it.
    QTest::newRow("goto, no target") << "goto" << "" << none << QStringList{"GOTO"};
    // A target with a variable in it is known only at run time. It is recorded but marked, and the
    // check leaves it out.
    QTest::newRow("goto %1") << "goto %1" << "" << none << QStringList{"GOTO %1 (skipped)"};
    QTest::newRow("goto :%var%") << "goto :%next%" << "" << none << QStringList{"GOTO %next% (skipped)"};
    QTest::newRow("goto part_%var%") << "goto step_%n%" << "" << none << QStringList{"GOTO step_%n% (skipped)"};
    QTest::newRow("goto !var!") << "goto !target!" << "" << none << QStringList{"GOTO !target! (skipped)"};
    QTest::newRow("goto \"quoted\"") << "goto \"a b\"" << "" << none << QStringList{"GOTO \"a b\" (skipped)"};
    // The target ends at the first blank, so the redirection is not part of the name.
    QTest::newRow("goto with redirection") << "goto end >nul 2>&1" << "" << none << QStringList{"GOTO end"};
    QTest::newRow("goto/? is help") << "goto/?" << "" << none << none;
    QTest::newRow("gotox is another command") << "gotox end" << "" << none << none;
    QTest::newRow("indented goto") << "    goto end" << "" << none << QStringList{"GOTO end"};

    // CALL
    QTest::newRow("call :sub") << "call :sub" << "" << none << QStringList{"CALL :sub"};
    QTest::newRow("call :sub %1") << "call :sub %1 \"two words\"" << "" << none << QStringList{"CALL :sub"};
    QTest::newRow("call:sub") << "call:sub arg" << "" << none << QStringList{"CALL :sub"};
    QTest::newRow("call \"file.bat\"") << "call \"other file.bat\" x" << "" << none << none;
    QTest::newRow("call file.bat") << "call other.bat" << "" << none << none;
    // Without a colon CALL starts a program, so this is no jump, not even a computed one; ":%1" in
    // the next row is.
    QTest::newRow("call %1") << "call %1" << "" << none << none;
    QTest::newRow("call :%1") << "call :%1" << "" << none << QStringList{"CALL :%1 (skipped)"};
    QTest::newRow("call :eof") << "call :eof" << "" << none << QStringList{"CALL :eof"};
    // The second colon is dropped, so this call looks for the label :sub.
    QTest::newRow("call ::label") << "call ::sub" << "" << none << QStringList{"CALL :sub"};
    // A variable in front may expand to nothing or to a prefix, so the word after it is still read
    // as a command.
    QTest::newRow("macro prefix, goto") << "%IF_VERBOSE% goto :Echo" << "" << none << QStringList{"GOTO Echo"};
    QTest::newRow("macro prefix, call") << "%EXEC% call :x arg" << "" << none << QStringList{"CALL :x"};
    QTest::newRow("delayed macro prefix") << "!RUN! goto next" << "" << none << QStringList{"GOTO next"};
    QTest::newRow("parameter is a command, not a prefix") << "%1 goto x" << "" << none << none;
    // One line alone cannot show the target, so it gives no jump here. The index joins such lines;
    // see the caret rows in check_data.
    QTest::newRow("goto ^: the target is on the next line") << "goto ^" << "" << none << none;
    // The part before the caret is only a piece of the name, so the jump is marked as skipped.
    QTest::newRow("goto part^: the rest is on the next line") << "goto jo^" << "" << none
                                                              << QStringList{"GOTO jo (skipped)"};
    // The signs ; , and = separate words for the interpreter just as a blank does.
    QTest::newRow("goto;end") << "goto;end" << "" << none << QStringList{"GOTO end"};
    QTest::newRow("goto,end") << "goto,end" << "" << none << QStringList{"GOTO end"};
    QTest::newRow("goto=end") << "goto=end" << "" << none << QStringList{"GOTO end"};
    // The colon followed by a blank ends the target before its first letter, so the word "name" is
    // ignored.
    QTest::newRow("goto : name names none") << "goto : name" << "" << none << QStringList{"GOTO"};
    QTest::newRow("(goto end)") << "(goto end)" << "" << none << QStringList{"GOTO end"};
    QTest::newRow("(call :sub)") << "(call :sub)" << "" << none << QStringList{"CALL :sub"};
    QTest::newRow("vertical tab first") << "\vgoto end" << "" << none << QStringList{"GOTO end"};
    // The first command calls a program and gives nothing; the scan must go on behind the "&&" to
    // find the jump.
    QTest::newRow("call, program then goto") << "call setup.bat && goto next" << "" << none << QStringList{"GOTO next"};

    // IF
    QTest::newRow("if errorlevel") << "if errorlevel 1 goto failed" << "" << none << QStringList{"GOTO failed"};
    QTest::newRow("if not errorlevel") << "IF NOT ERRORLEVEL 1 GOTO ok" << "" << none << QStringList{"GOTO ok"};
    QTest::newRow("if errorlevel = n (DOS)") << "IF ERRORLEVEL = 1 GOTO x" << "" << none << QStringList{"GOTO x"};
    // The level is joined to the word by "==" with no blank between, and the command still starts
    // after the 2.
    QTest::newRow("if errorlevel==n") << "if errorlevel==2 goto two" << "" << none << QStringList{"GOTO two"};
    // The "=" inside !par:-v=! belongs to the variable. Taken as part of the comparison, it would
    // put the start of the command in the wrong place.
    QTest::newRow("if with !x:a=b! on the right") << "if \"\"==!par:-v=! (goto x)" << "" << none
                                                  << QStringList{"GOTO x"};
    // The same on the left side: the "=" in %opt:/=% comes before the real "==".
    QTest::newRow("if with %x:a=b% on the left") << "if %opt:/=%==help goto help" << "" << none
                                                 << QStringList{"GOTO help"};
    QTest::newRow("if %1==%2") << "if %1==%2 goto same" << "" << none << QStringList{"GOTO same"};
    // Both branches are read, whichever would run, and their jumps come in the order of the line.
    QTest::newRow("if errorlevel ( ) else ( )") << "if errorlevel 1 (goto fail) else (goto ok)" << "" << none
                                                << QStringList{"GOTO fail", "GOTO ok"};
    QTest::newRow("if ==") << "if \"%1\"==\"\" goto usage" << "" << none << QStringList{"GOTO usage"};
    QTest::newRow("if == with blanks") << "if \"%1\" == \"x\" goto x" << "" << none << QStringList{"GOTO x"};
    QTest::newRow("if /i") << "if /i \"%1\"==\"/h\" goto help" << "" << none << QStringList{"GOTO help"};
    // The compared word "go" ends at the blank; only what follows it is the command.
    QTest::newRow("if unquoted ==") << "if %1==go goto go" << "" << none << QStringList{"GOTO go"};
    // The quoted "goto" is a value being compared, and must not be read as a command.
    QTest::newRow("if compares with goto") << "if \"%1\"==\"goto\" goto there" << "" << none << QStringList{"GOTO there"};
    QTest::newRow("if exist") << "if exist \"c:\\a b\\x.txt\" goto found" << "" << none << QStringList{"GOTO found"};
    QTest::newRow("if not exist") << "if not exist out\\nul goto make" << "" << none << QStringList{"GOTO make"};
    QTest::newRow("if defined") << "if defined DEBUG goto trace" << "" << none << QStringList{"GOTO trace"};
    QTest::newRow("if neq") << "if %errorlevel% neq 0 goto :fail" << "" << none << QStringList{"GOTO fail"};
    QTest::newRow("if geq") << "if %n% GEQ 10 goto done" << "" << none << QStringList{"GOTO done"};
    QTest::newRow("if then call") << "if \"%1\"==\"\" call :usage" << "" << none << QStringList{"CALL :usage"};
    QTest::newRow("if ( ) else ( )") << "if exist x (goto yes) else (goto no)" << "" << none
                                     << QStringList{"GOTO yes", "GOTO no"};
    QTest::newRow("if ( ) else goto") << "if %a%==1 (echo one) else goto other" << "" << none
                                      << QStringList{"GOTO other"};
    // The block's commands are on later lines, so this line has no jump of its own.
    QTest::newRow("if opening a block") << "if errorlevel 1 (" << "" << none << none;
    QTest::newRow("if in capitals, GOTO target case kept") << "IF ERRORLEVEL 2 GOTO Two" << "" << none
                                                          << QStringList{"GOTO Two"};

    // Separators and blocks
    QTest::newRow("&& goto") << "copy a b && goto ok" << "" << none << QStringList{"GOTO ok"};
    QTest::newRow("|| goto") << "find \"x\" file.txt || goto missing" << "" << none << QStringList{"GOTO missing"};
    QTest::newRow("& goto") << "echo done & goto end" << "" << none << QStringList{"GOTO end"};
    QTest::newRow("two jumps") << "call :a & goto b" << "" << none << QStringList{"CALL :a", "GOTO b"};
    // The "&" ends the target even without a blank before it.
    QTest::newRow("goto ends at &") << "goto end&echo never" << "" << none << QStringList{"GOTO end"};
    QTest::newRow("block on one line") << "(echo x & goto y)" << "" << none << QStringList{"GOTO y"};
    // The ")" closes a block opened on an earlier line and is not part of the name, although no
    // "(" is on this line.
    QTest::newRow("goto in a block") << "  goto inner)" << "" << none << QStringList{"GOTO inner"};
    QTest::newRow(") else goto") << ") else goto other" << "" << none << QStringList{"GOTO other"};
    QTest::newRow(") else (") << ") else (" << "" << none << none;
    QTest::newRow("echo ) in a block ends it") << "(echo (x) & goto y)" << "" << none << QStringList{"GOTO y"};
    // The "&" belongs to the redirection, so "goto x" is still an argument of DIR. Splitting there
    // would invent a jump.
    QTest::newRow("2>&1 is no separator") << "dir 2>&1 goto x" << "" << none << none;

    // FOR
    QTest::newRow("for do goto") << "for %%f in (*.txt) do goto found" << "" << none << QStringList{"GOTO found"};
    // The commas and quotes of the options and the bracketed list are passed over; only the
    // command after DO is scanned, and the arguments behind the label are dropped.
    QTest::newRow("for /f do call") << "for /f \"tokens=1,2 delims=,\" %%a in (list.txt) do call :each %%a %%b"
                                    << "" << none << QStringList{"CALL :each"};
    QTest::newRow("for /l do (call)") << "for /l %%i in (1,1,5) do (call :step %%i)" << "" << none
                                      << QStringList{"CALL :step"};
    // The words in the brackets are the values of the loop, not commands.
    QTest::newRow("for set with goto in it") << "for %%w in (goto call) do echo %%w" << "" << none << none;

    // Text that says goto but does not jump
    QTest::newRow("rem") << "rem goto nowhere" << "" << none << none;
    // REM takes the whole rest of the line, so here, unlike after ECHO, the "&" starts no new
    // command.
    QTest::newRow("REM with & after") << "REM see below & goto nowhere" << "" << none << none;
    QTest::newRow("@rem") << "@rem goto nowhere" << "" << none << none;
    QTest::newRow("echo goto") << "echo goto nowhere" << "" << none << none;
    QTest::newRow("echo. goto") << "echo.goto nowhere" << "" << none << none;
    // Quotes protect the "&", and so does the caret in the next row, so both stay text for ECHO.
    QTest::newRow("echo quoted &") << "echo \"press & goto nowhere\"" << "" << none << none;
    QTest::newRow("echo escaped &") << "echo a ^& goto nowhere" << "" << none << none;
    // The first "goto" is text to print, the second stands behind a real separator. Only the
    // second counts.
    QTest::newRow("echo then real goto") << "echo use goto to jump & goto real" << "" << none << QStringList{"GOTO real"};
    QTest::newRow("set value") << "set next=goto later" << "" << none << none;
    QTest::newRow("set /p prompt") << "set /p answer=call :me? " << "" << none << none;
    QTest::newRow("word containing goto") << "echo nogoto here" << "" << none << none;
    // After the "&" the "::" begins a comment, and the rest of the line is not scanned.
    QTest::newRow(":: after &") << "echo x & :: goto nowhere" << "" << none << none;
}

void TestLabels::line()
{
    QFETCH(QString, line);
    QFETCH(QString, label);
    QFETCH(QStringList, looseNames);
    QFETCH(QStringList, jumps);
    const language::LineFacts facts = language::scanLine(line);
    QCOMPARE(facts.label, label);
    QCOMPARE(QStringList(facts.looseNames), looseNames);
    QCOMPARE(shownJumps(facts), jumps);
}

// In this line the "goto" starts at column 18, so its target stands at 23, counting the colon as
// its first character. The second "goto" names nothing, so its own start, 31, is given.
void TestLabels::jumpColumn()
{
    // The column points at the target, for a jump to the place; at the command when there is none.
    const auto facts = language::scanLine(QStringLiteral("  if errorlevel 1 goto :fail & goto"));
    QCOMPARE(facts.jumps.size(), std::size_t(2));
    QCOMPARE(facts.jumps[0].column, 23);
    QCOMPARE(facts.jumps[1].column, 31);
}

void TestLabels::check_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("missing");

    QTest::newRow("all found, case ignored")
        << crlf("@echo off\nif \"%1\"==\"\" goto Usage\ncall :SUB %1\ngoto :eof\n:usage\necho usage\ngoto :EOF\n:sub\nexit /b")
        << QStringList();
    QTest::newRow("typo in a goto")
        << crlf("goto fial\n:fail\necho failed")
        << QStringList{"Line 1: GOTO fial - there is no label :fial"};
    QTest::newRow("missing call target")
        << crlf("call :helper a b\nexit /b")
        << QStringList{"Line 1: CALL :helper - there is no label :helper"};
    // The end of file is built in for GOTO only; CALL :eof needs a label of that name.
    QTest::newRow("call :eof needs a label")
        << crlf("call :eof")
        << QStringList{"Line 1: CALL :eof - there is no label :eof"};
    QTest::newRow("goto eof without colon needs a label")
        << crlf("goto eof")
        << QStringList{"Line 1: GOTO eof - there is no label :eof"};
    // A GOTO without a target has a message of its own, and is among the problems that hold up a
    // run.
    QTest::newRow("goto names nothing")
        << crlf("echo x\ngoto\n")
        << QStringList{"Line 2: GOTO names no label"};
    QTest::newRow("variables are not checked")
        << crlf("goto %1\ngoto :%target%\ncall :%~1\ngoto !next!")
        << QStringList();
    QTest::newRow("label with trailing text found")
        << crlf("goto done\n:done  rem the end")
        << QStringList();
    QTest::newRow(":: comment is no label")
        << crlf("goto x\n::x")
        << QStringList{"Line 1: GOTO x - there is no label :x"};
    // Found through the loose name, although ": x" gives no label.
    QTest::newRow("label after colon and blank found")
        << crlf("goto x\n: x")
        << QStringList();
    // The "x;" of the first jump is matched to :x, and y is found as the loose name of ":y;z".
    // Being lenient here avoids reporting jumps that may work.
    QTest::newRow("either reading of ; is accepted")
        << crlf("goto x;\ngoto y\n:x\n:y;z")
        << QStringList();
    QTest::newRow("REM and ECHO do not jump")
        << crlf("rem goto a\necho goto b\n:: goto c")
        << QStringList();
    QTest::newRow("block over lines")
        << crlf("if errorlevel 1 (\n   echo failed\n   goto failed\n) else (\n   goto passed\n)\n:passed")
        << QStringList{"Line 3: GOTO failed - there is no label :failed"};
    QTest::newRow("call ::label finds :label")
        << crlf("call ::sub\nexit /b\n:sub\nexit /b")
        << QStringList();
    QTest::newRow("DOS errorlevel form still checked")
        << crlf("IF ERRORLEVEL = 1 GOTO erorr\n:error")
        << QStringList{"Line 1: GOTO erorr - there is no label :erorr"};
    QTest::newRow("behind a macro, still checked")
        << crlf("%LOG% goto :gone")
        << QStringList{"Line 1: GOTO gone - there is no label :gone"};
    // The sign-only line gives neither a label nor a loose name, so a jump to it is reported.
    QTest::newRow("a banner is not the label a jump names")
        << crlf("goto ----\n:----")
        << QStringList{"Line 1: GOTO ---- - there is no label :----"};
    QTest::newRow("caret-continued target")
        << crlf("goto ^\njoined\n:joined")
        << QStringList();
    QTest::newRow("caret-continued target, missing")
        << crlf("goto ^\njoined\n:other")
        << QStringList{"Line 2: GOTO joined - there is no label :joined"};
    QTest::newRow("several, in line order")
        << crlf("goto b\ncall :a\n:c\ngoto c")
        << QStringList{"Line 1: GOTO b - there is no label :b", "Line 2: CALL :a - there is no label :a"};
}

void TestLabels::check()
{
    QFETCH(QString, text);
    QFETCH(QStringList, missing);
    language::LabelIndex index;
    index.setText(text);
    QCOMPARE(described(language::missingTargets(index)), missing);
}

// Compares the two checks on one text. :again and :Again are the same name, so the second is
// reported with the line of the first, and "goto again" counts as found.
void TestLabels::everyProblem()
{
    language::LabelIndex index;
    index.setText(crlf(":again\ngoto nowhere\n:Again\ngoto again"));
    QCOMPARE(described(language::allProblems(index)),
             (QStringList{"Line 2: GOTO nowhere - there is no label :nowhere",
                          "Line 3: label :Again is defined again (first on line 1)"}));
    // A duplicate does not stop a run: only missing targets do.
    QCOMPARE(language::missingTargets(index).size(), std::size_t(1));
}

// The sign-only lines are each written twice, yet none is reported as repeated, because they never
// become labels. Only :main is left in the index.
void TestLabels::bannersAreNoDuplicates()
{
    language::LabelIndex index;
    index.setText(crlf(":#\n:########\n:#----#\n:----\n:main\n:#\n:########\n:#----#\n:----\ngoto main"));
    QCOMPARE(described(language::allProblems(index)), QStringList());
    QCOMPARE(index.labels().size(), std::size_t(1));
}

void TestLabels::rankLabels_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("nothing typed: all, in order")
        << "" << QStringList{"Echo.Eval2DebugOut", "goto_end", "go", "Ago", "GO2"};
    // "go" is the name itself. "goto_end" and "GO2" begin with it; "Echo.Eval2DebugOut" has it
    // inside as "gO", and "Ago" at its end. Within each group the order of the text stays.
    QTest::newRow("the name itself first, then its beginnings, then the rest")
        << "go" << QStringList{"go", "goto_end", "GO2", "Echo.Eval2DebugOut", "Ago"};
    QTest::newRow("letter case ignored") << "GO2" << QStringList{"GO2"};
    QTest::newRow("nothing matches") << "zz" << QStringList();
}

void TestLabels::rankLabels()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    std::vector<language::Label> labels;
    int line = 0;
    for (const char* name : {"Echo.Eval2DebugOut", "goto_end", "go", "Ago", "GO2"})
        labels.push_back({QString::fromLatin1(name), line++});
    QStringList got;
    // The result holds positions in the list of labels, not labels, so each is looked up again.
    for (std::size_t k : language::rankLabels(labels, typed))
        got << labels[k].name;
    QCOMPARE(got, listed);
}

void TestLabels::editsKeepTheIndexCurrent_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("added");

    QTest::newRow("retype one line") << 1 << 1 << QStringList{":middle2"};
    QTest::newRow("insert lines before labels") << 0 << 0 << QStringList{"echo a", ":new", "goto new"};
    QTest::newRow("delete a label line") << 2 << 1 << QStringList();
    QTest::newRow("replace several by one") << 1 << 3 << QStringList{"goto end"};
    // 5 is the number of lines, one past the last, and is a valid place to insert.
    QTest::newRow("append at the end") << 5 << 0 << QStringList{":tail", "call :tail"};
    // An emptied text is still one empty line, so all five lines are replaced by one and not by
    // none.
    QTest::newRow("empty the text") << 0 << 5 << QStringList{""};
}

// Makes the same edit twice, in the index by replaceLines and in a plain list of lines. An index
// built from that list then says what the edited one must hold.
void TestLabels::editsKeepTheIndexCurrent()
{
    QFETCH(int, first);
    QFETCH(int, removed);
    QFETCH(QStringList, added);
    QStringList lines{":top", ":middle", "goto top", "echo x", ":end"};
    language::LabelIndex edited;
    edited.setLines(lines);
    edited.replaceLines(first, removed, added);

    QStringList after = lines;
    after.remove(first, removed);
    // Each line goes in one place further on, which keeps the added lines in their order.
    for (int k = 0; k < added.size(); ++k)
        after.insert(first + k, added[k]);
    language::LabelIndex fresh;
    fresh.setLines(after);

    QCOMPARE(edited.lineCount(), fresh.lineCount());
    const auto a = edited.labels();
    const auto b = fresh.labels();
    // A difference in size ends the test here, before the loop could read past the end of the
    // shorter list; the jumps below are handled the same way.
    QCOMPARE(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        QCOMPARE(a[k].name, b[k].name);
        QCOMPARE(a[k].line, b[k].line);
    }
    const auto ja = edited.jumps();
    const auto jb = fresh.jumps();
    QCOMPARE(ja.size(), jb.size());
    for (std::size_t k = 0; k < ja.size(); ++k) {
        // The short text covers the kind, the target and the skipped mark. It leaves out the line,
        // which is compared separately.
        QCOMPARE(shown(ja[k]), shown(jb[k]));
        QCOMPARE(ja[k].line, jb[k].line);
    }
}

// Only text is handled here, so no application object is needed.
QTEST_APPLESS_MAIN(TestLabels)
#include "tst_labels.moc"

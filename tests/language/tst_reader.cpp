// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of batch lines over tables of lines. A line's expected colours show the line with
// every coloured token in brackets, its colour class first (K keyword, L label, C comment,
// V variable, S string, O operator, @ the echo-off prefix), so that both the spans and the plain
// text between them are checked. Texts of several lines show how the state carries.
#include "language/reader.h"
#include "language/words.h"

#include <QtTest>

#include <random>

using language::Token;
using language::TokenKind;

namespace {

// Tests the batch reader at two levels. Single lines go through readLine, tokensOf, factsOf and
// expectedAt, and their results are flattened to strings so that a table row can state them whole.
// The Script tests hold several lines, where the LineState left by one line decides how the next
// is read. Edits are proved by comparing the summary of an edited Script with that of one given
// the final text, and laziness by counting calls of the line source. A change to one of the string
// forms must go together with the rows that expect it.
QString render(const QString& line, const std::vector<Token>& tokens)
{
    QString out;
    int at = 0;
    for (const Token& t : tokens) {
        // A token without a colour is passed over and at stays put, so its characters come out as
        // plain text before the next bracket. Such a token may overlap others, because the range
        // check below does not see it.
        const std::optional<TokenKind> style = language::styleOf(t);
        if (!style)
            continue;
        // Coloured tokens must come in order, not overlap, not be empty and end within the line. A
        // breach returns a text that no row expects, so the row fails and shows the offending
        // range.
        if (t.start < at || t.length <= 0 || t.start + t.length > line.size())
            return QStringLiteral("<bad token at %1+%2>").arg(t.start).arg(t.length);
        out += line.mid(at, t.start - at);
        const char* kind = "?";
        switch (*style) {
        case TokenKind::Keyword: kind = "K"; break;
        case TokenKind::Label: kind = "L"; break;
        case TokenKind::Comment: kind = "C"; break;
        case TokenKind::Variable: kind = "V"; break;
        case TokenKind::String: kind = "S"; break;
        case TokenKind::Operator: kind = "O"; break;
        case TokenKind::EchoOff: kind = "@"; break;
        default: break;
        }
        // For "@echo off" the tokens at 0+1, 1+4 and 6+3 give [@:@], [K:echo], then the blank
        // between 5 and 6, then [K:off].
        out += QLatin1Char('[') + QLatin1String(kind) + QLatin1Char(':') + line.mid(t.start, t.length)
            + QLatin1Char(']');
        at = t.start + t.length;
    }
    return out + line.mid(at);
}

// Each line read in the state the line before left.
QString renderText(const QString& text)
{
    QStringList out;
    language::LineState state;
    std::vector<Token> tokens;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // The same vector is handed in for each line, so readLine has to replace its content.
        // Tokens left from the line before would be drawn into this one.
        state = language::readLine(line, state, &tokens, nullptr);
        out << render(line, tokens);
    }
    return out.join(QLatin1Char('\n'));
}

QStringList shownJumps(const std::vector<language::Jump>& jumps)
{
    QStringList out;
    for (const auto& j : jumps)
        out << QStringLiteral("%1 %2@%3:%4%5")
                   .arg(j.kind == language::Jump::Goto ? "GOTO" : "CALL", j.eof ? QStringLiteral(":EOF") : j.target)
                   .arg(j.line)
                   .arg(j.column)
                   .arg(j.computed ? " computed" : "");
    return out;
}

// One block as "line:column-line:column" of its two parentheses, with " set" for the list of a
// FOR. The close of an unclosed block means nothing here, so tests of those ask closed() instead.
QStringList shownBlocks(const std::vector<language::Block>& blocks)
{
    QStringList out;
    for (const auto& b : blocks)
        out << QStringLiteral("%1:%2-%3:%4%5")
                   .arg(b.open.line)
                   .arg(b.open.column)
                   .arg(b.close.line)
                   .arg(b.close.column)
                   .arg(b.forSet ? " set" : "");
    return out;
}

// The Script's view of a text, for comparing an edited Script with one read afresh.
QString summary(const language::Script& s)
{
    QStringList out;
    out << QString::number(s.lineCount());
    for (int k = 0; k < s.lineCount(); ++k) {
        // The state after each line is part of the summary, not just the labels, jumps and blocks,
        // so an edit that stops reading too early shows even where no jump or block differs. A new
        // field that carries from line to line has to be added here to be compared.
        const language::LineState st = s.stateAfter(k);
        out << QStringLiteral("%1/%2/%3/%4/%5/%6").arg(st.depth).arg(st.kinds).arg(int(st.delayed)).arg(int(st.carry))
                   .arg(st.pendingAny ? int(st.pending) : -1)
                   .arg(st.inForSet);
    }
    for (const auto& l : s.labels())
        out << QStringLiteral(":%1@%2").arg(l.name).arg(l.line);
    out << shownJumps(s.jumps()) << shownBlocks(s.blocks());
    return out.join(QLatin1Char(' '));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table of
// the slot it is named after, so the two names must change together.
class TestReader : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void texts_data();
    void texts();
    void tokenDetails();
    void facts_data();
    void facts();
    void calledTargets_data();
    void calledTargets();
    void expected_data();
    void expected();
    void openQuotesAndForBodies();
    void wordTableIsSorted();
    void costGrowsWithTheLine_data();
    void costGrowsWithTheLine();
    void scriptJumpsAndBlocks();
    void partners();
    void labelsAlikeInEight();
    void sections();
    void delayedExpansionIsWhatTheTextSays();
    void suppression();
    void editsMatchAFreshReading_data();
    void editsMatchAFreshReading();
    void anEditReadsOnOnlyWhileTheStateChanges_data();
    void anEditReadsOnOnlyWhileTheStateChanges();
    void manyEditsMatchAFreshReading();
    void readsOnlyWhatIsAskedFor();
    void aSectionReadsToTheNextLabel();
    void aKeystrokeAtTheEndReadsOneLine();
};

void TestReader::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    // The rows go through fromUtf8 because some hold characters outside ASCII. Columns are then
    // counted in UTF-16 units, not bytes.
    auto row = [](const char* name, const char* line, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(line) << QString::fromUtf8(expected);
    };
    row("empty", "", "");
    row("echo off with prefix", "@echo off", "[@:@][K:echo] [K:off]");
    row("prefixes and blanks", "   @@  ECHO On", "   [@:@@]  [K:ECHO] [K:On]");
    // The arguments of echo are plain text: command words and quotes get no colour there, while
    // variables and operators outside quotes still do, as the next rows show.
    row("echo text is plain", "echo if for goto \"x\" rem", "[K:echo] if for goto \"x\" rem");
    row("echo with redirection", "echo Hello, world > out.txt", "[K:echo] Hello, world [O:>] out.txt");
    row("echo quotes keep operators", "echo.\"a > b\" & cls", "[K:echo].\"a > b\" [O:&] [K:cls]");
    row("echo escaped operator", "echo a ^& b", "[K:echo] a ^& b");
    // Compare the first row: off is a keyword when it is the whole argument, and a word of the
    // text when more follows.
    row("echo off among words is text", "echo off we go", "[K:echo] off we go");
    row("rem to the end", "rem a comment & echo x", "[C:rem a comment & echo x]");
    row("rem after a command", "cls & REM done", "[K:cls] [O:&] [C:REM done]");
    row("double colon comment", ":: note", "[C::: note]");
    row("banner", ":#######", "[C::#######]");
    row("banner with words", ":#---- helpers ----#", "[C::#---- helpers ----#]");
    row("label", ":start", "[L::start]");
    row("label with trailing words", ":end of it", "[L::end] [C:of it]");
    // A parenthesis ends the label's name just as a blank does, and the rest of the line counts as
    // a comment.
    row("label ends at (", ":menu(1)", "[L::menu][C:(1)]");
    row("goto label", "goto :eof", "[K:goto] [L::eof]");
    row("goto bare label", "GoTo end", "[K:GoTo] [L:end]");
    // The characters ; , and = separate a command from its argument as a blank does, and stay
    // plain themselves.
    row("goto;end", "goto;end", "[K:goto];[L:end]");
    row("goto,end", "goto,end", "[K:goto],[L:end]");
    row("goto=end", "goto=end", "[K:goto]=[L:end]");
    row("goto computed", "GOTO %CONFIG%", "[K:GOTO] [V:%CONFIG%]");
    // A target with a variable in it is no fixed label, so its literal part stays plain and the
    // variable alone is coloured.
    row("goto partly computed", "goto choice-%N%", "[K:goto] choice-[V:%N%]");
    row("goto a parameter", "goto %1", "[K:goto] [V:%1]");
    // Coloured spans may not overlap, so a quoted string is cut round the variable inside it and
    // shows as two S pieces, here one quote each.
    row("call label", "call :sub %1 \"%~2\"", "[K:call] [L::sub] [V:%1] [S:\"][V:%~2][S:\"]");
    row("call a program", "call other.bat x", "[K:call] other.bat x");
    row("call a command", "call set X=1", "[K:call] [K:set] X=1");
    row("parameters", "copy %1 %9 %*", "[K:copy] [V:%1] [V:%9] [V:%*]");
    row("modifiers", "set HERE=%~dp0bin", "[K:set] HERE=[V:%~dp0]bin");
    row("path search modifier", "echo %~$PATH:1", "[K:echo] [V:%~$PATH:1]");
    // The line is read in the default state, where delayed expansion has not been switched on, so
    // !X! stays text.
    row("variables, no delayed expansion", "echo %PATH% !X! %%i %%~nxf",
        "[K:echo] [V:%PATH%] !X! [V:%%i] [V:%%~nxf]");
    row("substring of a variable", "echo %NAME:~0,5%", "[K:echo] [V:%NAME:~0,5%]");
    row("replace in a variable", "echo %NAME:a=b%", "[K:echo] [V:%NAME:a=b%]");
    // A doubled percent followed by a blank is an escaped sign. Followed by a letter, as in the
    // FOR rows below, it starts a FOR variable.
    row("escaped percent", "echo 50%% done", "[K:echo] 50%% done");
    row("unclosed percent", "echo 100% sure", "[K:echo] 100% sure");
    row("unclosed bang", "echo hi!", "[K:echo] hi!");
    row("for loop", "for %%i in (*.bat) do echo %%i",
        "[K:for] [V:%%i] [K:in] [O:(]*.bat[O:)] [K:do] [K:echo] [V:%%i]");
    row("for /f", "for /f \"tokens=1,2\" %%a in ('dir /b') do @echo %%a",
        "[K:for] [K:/f] [S:\"tokens=1,2\"] [V:%%a] [K:in] [O:(]'dir /b'[O:)] [K:do] [@:@][K:echo] [V:%%a]");
    row("if not exist", "if not exist \"%~1\" goto usage",
        "[K:if] [K:not] [K:exist] [S:\"][V:%~1][S:\"] [K:goto] [L:usage]");
    row("if equals", "if \"%1\"==\"\" goto end", "[K:if] [S:\"][V:%1][S:\"][O:==][S:\"\"] [K:goto] [L:end]");
    row("if compare and else", "if /i %a% EQU b (echo y) else (echo n)",
        "[K:if] [K:/i] [V:%a%] [O:EQU] b [O:(][K:echo] y[O:)] [K:else] [O:(][K:echo] n[O:)]");
    row("if errorlevel", "if errorlevel 1 exit /b 1", "[K:if] [K:errorlevel] 1 [K:exit] [K:/b] 1");
    // The = between ERRORLEVEL and its number is passed over as a separator and not coloured as a
    // comparison.
    row("if errorlevel = n (DOS)", "IF ERRORLEVEL = 1 GOTO x", "[K:IF] [K:ERRORLEVEL] = 1 [K:GOTO] [L:x]");
    row("if ( goto ) else ( goto )", "if errorlevel 1 (goto fail) else (goto ok)",
        "[K:if] [K:errorlevel] 1 [O:(][K:goto] [L:fail][O:)] [K:else] [O:(][K:goto] [L:ok][O:)]");
    // The open block makes the ) an operator that also ends the target. With no block open, as in
    // the echo a) row further down, the same character is text.
    row("(goto end)", "(goto end)", "[O:(][K:goto] [L:end][O:)]");
    row("(call :sub)", "(call :sub)", "[O:(][K:call] [L::sub][O:)]");
    row("vertical tab first", "\vgoto end", "\v[K:goto] [L:end]");
    row("block opened", "if defined X (", "[K:if] [K:defined] X [O:(]");
    row("parenthesis without a block", "echo a)", "[K:echo] a)");
    // A redirection to another handle is one span, 2>&1. One to a file colours the handle and the
    // sign and leaves the file name plain, as in 2>nul below.
    row("pipes and redirection", "dir | find \"x\" >> log.txt 2>&1",
        "[K:dir] [O:|] find [S:\"x\"] [O:>>] log.txt [O:2>&1]");
    row("conditional chains", "copy a b && echo ok || echo bad",
        "[K:copy] a b [O:&&] [K:echo] ok [O:||] [K:echo] bad");
    row("redirection first", "> out.txt echo hi", "[O:>] out.txt [K:echo] hi");
    row("handle first", "2>nul del x.tmp", "[O:2>]nul [K:del] x.tmp");
    row("handle in the arguments", "del x.tmp 2>nul", "[K:del] x.tmp [O:2>]nul");
    // The 2 belongs to the word a2. A digit is a handle only where it stands by itself before the
    // sign.
    row("a digit in a word is no handle", "copy a2>b", "[K:copy] a2[O:>]b");
    row("unclosed string", "find \"abc", "find [S:\"abc]");
    row("command glued to its argument", "cd..", "[K:cd]..");
    // Whole words are compared: remark does not start a comment, though it begins with rem.
    row("not a command", "notepad.exe remark.txt", "notepad.exe remark.txt");
    row("variable as command", "%~dp0tool.exe /x", "[V:%~dp0]tool.exe /x");
    // A variable that stands alone in front may expand to nothing or to a prefix, so the word
    // after it is read as a command. Glued to more text, as in the row before, it is part of the
    // command's name.
    row("macro prefix", "%IF_VERBOSE% goto :Echo", "[V:%IF_VERBOSE%] [K:goto] [L::Echo]");
    // Parentheses in arithmetic belong to the expression and must not open or close a block.
    row("set arithmetic", "set /a x=(1+2)*3", "[K:set] [K:/a] x=(1+2)*3");
    row("setlocal", "SETLOCAL EnableDelayedExpansion", "[K:SETLOCAL] [K:EnableDelayedExpansion]");
    row("DOS commands", "LH /L:1 mouse.com", "[K:LH] /L:1 mouse.com");
    row("loadhigh", "loadhigh doskey", "[K:loadhigh] doskey");
    row("ctty", "CTTY COM1", "[K:CTTY] COM1");
    row("non-ASCII text", "echo Größe ü", "[K:echo] Größe ü");
}

void TestReader::lines()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(render(line, language::tokensOf(line)), expected);
}

void TestReader::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const char* text, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(expected);
    };
    row(") else if at a line's start",
        "if \"%1\"==\"\" (\n  echo none\n) else if /i \"%1\"==\"/f\" (\n  echo f\n)",
        "[K:if] [S:\"][V:%1][S:\"][O:==][S:\"\"] [O:(]\n  [K:echo] none\n"
        "[O:)] [K:else] [K:if] [K:/i] [S:\"][V:%1][S:\"][O:==][S:\"/f\"] [O:(]\n  [K:echo] f\n[O:)]");
    row("a lone ) is its block's", "(\necho a\n)", "[O:(]\n[K:echo] a\n[O:)]");
    // The first ) closes the block and brings the depth back to 0, so the second, after echo b, is
    // plain text.
    row(") ends an echo inside a block", "(\necho a)\necho b)", "[O:(]\n[K:echo] a[O:)]\n[K:echo] b)");
    row("for body over lines", "for %%f in (*.txt) do (\n  type %%f\n)",
        "[K:for] [V:%%f] [K:in] [O:(]*.txt[O:)] [K:do] [O:(]\n  [K:type] [V:%%f]\n[O:)]");
    // The DO still waits for its body when the line ends. That has to carry over, or the next
    // line's ( would not be taken as the loop's.
    row("do at the end of a line", "for %%f in (*) do\n(echo %%f)",
        "[K:for] [V:%%f] [K:in] [O:(]*[O:)] [K:do]\n[O:(][K:echo] [V:%%f][O:)]");
    row("!x! once delayed expansion is on", "echo !x!\nsetlocal enabledelayedexpansion\necho !x!",
        "[K:echo] !x!\n[K:setlocal] [K:enabledelayedexpansion]\n[K:echo] [V:!x!]");
    row("!x! once it is off again", "setlocal EnableDelayedExpansion\nsetlocal DisableDelayedExpansion\necho !x!",
        "[K:setlocal] [K:EnableDelayedExpansion]\n[K:setlocal] [K:DisableDelayedExpansion]\n[K:echo] !x!");
    // The lines between the parentheses are file names, not commands, until the ) brings the
    // reader back to the FOR and its DO.
    row("a FOR's set over lines", "for %%f in (\n  a.txt\n  b.txt\n) do echo %%f",
        "[K:for] [V:%%f] [K:in] [O:(]\n  a.txt\n  b.txt\n[O:)] [K:do] [K:echo] [V:%%f]");
    // The caret joins the lines, so the first word of the next one is the jump's target and not a
    // command.
    row("goto ^ and its target", "goto ^\njoined", "[K:goto] ^\n[L:joined]");
    row("rem ^ goes on", "rem one ^\ntwo\necho x", "[C:rem one ^]\n[C:two]\n[K:echo] x");
    row("caret continues arguments", "copy a ^\n  b", "[K:copy] a ^\n  b");
}

void TestReader::texts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(renderText(text), expected);
}

void TestReader::tokenDetails()
{
    const QString line = QStringLiteral("echo %~dp0 %%~nxf !v:~1,2! %x:a=b% %* 2>&1 >>log goto");
    const std::vector<Token> t = language::tokensOf(line);
    // Gives the first token whose text matches exactly, or null. The pointer goes into t, so t
    // must not change while it is used.
    auto find = [&](const char* text) -> const Token* {
        for (const Token& k : t)
            if (line.mid(k.start, k.length) == QLatin1String(text))
                return &k;
        return nullptr;
    };
    const Token* p = find("%~dp0");
    QVERIFY(p);
    QCOMPARE(p->variable, language::VariableKind::Parameter);
    QCOMPARE(p->edit, language::VariableEdit::Modifiers);
    // The edit and the name are separate ranges within the token: of %~dp0 the edit is ~dp and the
    // name is 0.
    QCOMPARE(line.mid(p->editStart, p->editLength), QStringLiteral("~dp"));
    QCOMPARE(line.mid(p->nameStart, p->nameLength), QStringLiteral("0"));
    const Token* f = find("%%~nxf");
    QVERIFY(f);
    QCOMPARE(f->variable, language::VariableKind::ForVariable);
    QCOMPARE(line.mid(f->nameStart, f->nameLength), QStringLiteral("f"));
    const Token* d = find("!v:~1,2!");
    QVERIFY(d);
    QCOMPARE(d->variable, language::VariableKind::Delayed);
    QCOMPARE(d->edit, language::VariableEdit::Substring);
    // The variable is recognised with its name and edit even where delayed expansion is not on,
    // and marked inactive.
    QVERIFY(d->inactive);
    const Token* r = find("%x:a=b%");
    QVERIFY(r);
    QCOMPARE(r->edit, language::VariableEdit::Replace);
    QCOMPARE(line.mid(r->nameStart, r->nameLength), QStringLiteral("x"));
    const Token* all = find("%*");
    QVERIFY(all);
    QCOMPARE(all->variable, language::VariableKind::AllParameters);
    const Token* dup = find("2>&1");
    QVERIFY(dup);
    QCOMPARE(dup->kind, TokenKind::Redirection);
    QCOMPARE(int(dup->handle), 2);
    QCOMPARE(int(dup->toHandle), 1);
    const Token* app = find(">>");
    // A handle of -1 means that none was written before the sign.
    QVERIFY(app && app->append && app->handle == -1);
    QCOMPARE(t.front().kind, TokenKind::Command);

    // The target remains one JumpTarget token although a variable is in it. It is marked computed,
    // so its name is not that of a label.
    const std::vector<Token> g = language::tokensOf(QStringLiteral("goto x%n%"));
    QCOMPARE(g[1].kind, TokenKind::JumpTarget);
    QVERIFY(g[1].computed);
}

// The expected text lists facts by kind, not by their place in the line: sets, ifs, reads,
// controls, jumps, locals, label, comments. In "goto step%n%" the read therefore comes before the
// goto.
void TestReader::facts_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const char* line, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(line) << QString::fromUtf8(expected);
    };
    // The blank before = is part of the name, 'x ' with its blank, which is why the name is quoted
    // in the expected text.
    row("set with blanks around =", "set x = 1", "set 'x '@4 before after");
    row("set plain", "set name=value", "set 'name'@4");
    // The column is that of the name and not of the quote: the quote stands at 4 and the name
    // starts at 5.
    row("set quoted", "set \"name=a b\"", "set 'name'@5 quoted");
    row("set /a", "set /a n+=1", "set 'n'@7 /a");
    row("set /p", "set /p answer=Yes? ", "set 'answer'@7 /p");
    row("reads", "echo %1 %~n2 %%a %x% !y! %z:~1%",
        "read parameter '1'@5 read parameter '2'@8 read for 'a'@13 read env 'x'@17 read delayed 'y'@21 inactive"
        " read env 'z'@25");
    row("read in a for header", "for %%a in (x) do echo %%a", "read for 'a'@4 header read for 'a'@23");
    // With a single percent the FOR's own variable is still read at 4. The one in the body has no
    // closing percent and gives no read.
    row("%a in a batch file's for", "for %a in (x) do echo %a", "read for 'a'@4 header");
    row("for /r with a variable root", "for /r %ROOT% %%f in (*) do echo %%f",
        "read env 'ROOT'@7 read for 'f'@14 header read for 'f'@33");
    row("reads in a computed target", "goto step%n%", "read env 'n'@9 goto step%n%");
    row("if errorlevel", "if errorlevel 2 goto x", "if errorlevel '2' goto x");
    row("if errorlevel = n", "IF ERRORLEVEL = 1 GOTO x", "if errorlevel '1' goto x");
    // The operands are kept as written, brackets and variable included. The %1 inside is also
    // reported as a read of its own, at column 11.
    row("if compare", "if /i not [%1]==[] goto x", "if /i not '[%1]' == '[]' read parameter '1'@11 goto x");
    row("if compare word", "if %n% GEQ 10 echo big", "if '%n%' GEQ '10' read env 'n'@3");
    row("if defined", "if defined X echo y", "if defined 'X'");
    row("goto and exit", "goto :eof & exit & exit /b 2", "goto :eof exit exit /b");
    // The line has no IF, but && makes the jump depend on the copy, so it counts as conditional
    // and shows " if".
    row("goto after &&", "copy a b && goto ok", "goto ok if");
    row("setlocal", "setlocal enableextensions enabledelayedexpansion", "setlocal enabled");
    row("endlocal", "endlocal", "endlocal");
    row("comments", "echo x & rem note", "rem");
    row(":: comment", ":: note", "::");
    row("label", ":main  the start", "label main after-label");
    // The count of commands is shown when a line yields no other fact. The words on both sides of
    // & and | count: echo, echo and find make 3.
    row("commands counted", "echo a & echo b | find \"a\"", "commands 3");
}

void TestReader::facts()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    const language::LineFacts f = language::factsOf(line);
    QStringList out;
    for (const auto& s : f.sets)
        out << QStringLiteral("set '%1'@%2%3%4%5%6%7")
                   .arg(s.name)
                   .arg(s.column)
                   .arg(s.blankBefore ? " before" : "", s.blankAfter ? " after" : "", s.quoted ? " quoted" : "",
                        s.arithmetic ? " /a" : "", s.prompt ? " /p" : "");
    for (const auto& i : f.ifs) {
        QString s = QStringLiteral("if");
        if (i.caseless)
            s += QStringLiteral(" /i");
        if (i.negated)
            s += QStringLiteral(" not");
        switch (i.form) {
        // Forms with one operand keep it in right. The left side and the operator are used by
        // Compare alone.
        case language::IfFact::Errorlevel: s += QStringLiteral(" errorlevel '%1'").arg(i.right); break;
        case language::IfFact::Defined: s += QStringLiteral(" defined '%1'").arg(i.right); break;
        case language::IfFact::Exist: s += QStringLiteral(" exist '%1'").arg(i.right); break;
        case language::IfFact::CmdExtVersion: s += QStringLiteral(" cmdextversion '%1'").arg(i.right); break;
        case language::IfFact::Compare: s += QStringLiteral(" '%1' %2 '%3'").arg(i.left, i.op, i.right); break;
        }
        out << s;
    }
    for (const auto& r : f.reads) {
        const char* kind = "?";
        switch (r.kind) {
        case language::VariableKind::Parameter: kind = "parameter"; break;
        case language::VariableKind::AllParameters: kind = "all"; break;
        case language::VariableKind::ForVariable: kind = "for"; break;
        case language::VariableKind::Environment: kind = "env"; break;
        case language::VariableKind::Delayed: kind = "delayed"; break;
        default: break;
        }
        out << QStringLiteral("read %1 '%2'@%3%4%5")
                   .arg(kind, r.name)
                   .arg(r.column)
                   .arg(r.inactive ? " inactive" : "", r.inForHeader ? " header" : "");
    }
    for (const auto& c : f.controls) {
        switch (c.kind) {
        // Nothing is written here, because the loop over the jumps below shows this goto with its
        // target. Jumps to the end of the file are the reverse: shown here and passed over there.
        case language::ControlFact::Goto: break;
        case language::ControlFact::GotoEof: out << QStringLiteral("goto :eof"); break;
        case language::ControlFact::Exit: out << QStringLiteral("exit"); break;
        case language::ControlFact::ExitB: out << QStringLiteral("exit /b"); break;
        }
    }
    for (const auto& j : f.jumps)
        if (!j.eof)
            out << QStringLiteral("goto %1%2").arg(j.target, j.conditional && f.ifs.empty() ? " if" : "");
    for (const auto& l : f.locals)
        out << (l.setlocal ? QStringLiteral("setlocal") : QStringLiteral("endlocal"))
                + (l.delayed == language::DelayedExpansion::Enabled ? QStringLiteral(" enabled") : QString());
    if (!f.label.isEmpty())
        out << QStringLiteral("label ") + f.label;
    for (const auto& c : f.comments)
        out << (c.kind == language::CommentFact::Rem           ? QStringLiteral("rem")
                    : c.kind == language::CommentFact::DoubleColon ? QStringLiteral("::")
                    : c.kind == language::CommentFact::AfterLabel  ? QStringLiteral("after-label")
                                                                   : QStringLiteral("banner"));
    if (out.isEmpty())
        out << QStringLiteral("commands %1").arg(f.commands);
    QCOMPARE(out.join(QLatin1Char(' ')), expected);
}

// What a CALL or START runs: "KIND 'name'@column+length", its command's column after "by".
void TestReader::calledTargets_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const char* line, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(line) << QString::fromUtf8(expected);
    };
    row("call a file", "CALL file.bat", "file 'file.bat'@5+8 by call@0");
    // Column and length cover the quotes, the name does not: seven characters and two quotes make
    // 9.
    row("quoted, with a blank, arguments after", "CALL \"a b.cmd\" x", "file 'a b.cmd'@5+9 by call@0");
    row("a label", "CALL :label 1 2", "label 'label'@5+6 by call@0");
    row("a label with two colons", "call ::sub", "label 'sub'@5+5 by call@0");
    // The first quoted argument of START is its title, even an empty one, so the program is the
    // word after it at column 9.
    row("start with an empty title", "START \"\" prog", "file 'prog'@9+4 by start@0");
    // The switch /d takes the next word as its folder. Without that rule C:\w would be taken for
    // the program instead of job.cmd at column 27.
    row("start with switches", "start \"T\" /wait /d C:\\w /b job.cmd a", "file 'job.cmd'@27+7 by start@0");
    row("start without a title", "start /min tool.exe", "file 'tool.exe'@11+8 by start@0");
    row("a variable", "call %x%", "file '%x%'@5+3 computed by call@0");
    row("a parameter's folder", "call %~dp0sub.bat", "file '%~dp0sub.bat'@5+12 computed by call@0");
    row("a computed label", "call :%step%", "label '%step%'@5+7 computed by call@0");
    // The ) closes the block and is not part of the file's name, so the length is 5.
    row("inside parentheses", "if a==b (call y.bat)", "file 'y.bat'@14+5 by call@9");
    row("in a block's line", "(call y.bat & call z.bat)", "file 'y.bat'@6+5 by call@1 file 'z.bat'@19+5 by call@14");
    row("after &", "cd x & call y.bat", "file 'y.bat'@12+5 by call@7");
    row("after ||", "copy a b || call :fail", "label 'fail'@17+5 by call@12");
    row("after @", "@call y.bat", "file 'y.bat'@6+5 by call@1");
    row("redirection after", "call y.bat>nul 2>&1", "file 'y.bat'@5+5 by call@0");
    row("redirection before the command", ">log call y.bat", "file 'y.bat'@10+5 by call@5");
    // Redirections may stand between CALL and its file. They are passed over, and y.bat is found
    // at column 15.
    row("redirection before the file", "call >nul 2>&1 y.bat", "file 'y.bat'@15+5 by call@0");
    row("after a FOR's DO", "for %%f in (*.bat) do call %%f", "file '%%f'@27+3 computed by call@22");
    row("a command", "call set x=1", "command 'set'@5+3 by call@0");
    // A command word glued to a dot is still that command, as in "echo.", so this runs echo and no
    // file.
    row("a command with a dot", "call echo.bat", "command 'echo.bat'@5+8 by call@0");
    // The caret is dropped from the name but counted in the length: seven characters in the name,
    // eight in the line.
    row("a caret inside", "call a^&b.bat", "file 'a&b.bat'@5+8 by call@0");
    row("call alone", "call", "");
    row("start alone", "start \"title\"", "");
    row("echoed", "echo call x.bat", "");
    row("in a comment", "rem call x.bat", "");
}

void TestReader::calledTargets()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QStringList out;
    for (const language::CallTarget& c : language::factsOf(line).calls) {
        const char* kind = c.kind == language::CallTarget::Label ? "label"
            : c.kind == language::CallTarget::Command            ? "command"
                                                                 : "file";
        out << QStringLiteral("%1 '%2'@%3+%4%5 by %6@%7")
                   .arg(QLatin1String(kind), c.name)
                   .arg(c.column)
                   .arg(c.length)
                   .arg(c.computed ? " computed" : "", c.by == language::CallTarget::Call ? "call" : "start")
                   .arg(c.commandColumn);
    }
    QCOMPARE(out.join(QLatin1Char(' ')), expected);
}

// What is expected at the caret ("|"): "KIND@start", the text after the caret left unread.
void TestReader::expected_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const char* line, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(line) << QString::fromUtf8(expected);
    };
    row("the line's start", "|", "command@0");
    row("a command word", "ec|ho x", "command@0");
    row("after @", "@cl|", "command@1");
    row("after &", "echo a & ch|", "command@9");
    row("after ||", "copy a b || del|", "command@12");
    row("inside parentheses", "if a==b (ca|", "command@9");
    row("after DO", "for %%a in (x) do sh|", "command@18");
    row("after an IF condition", "if exist a pa|", "command@11");
    row("after ELSE", "if a==b (echo) else ec|", "command@20");
    row("what CALL runs", "call s|", "command@5");
    row("an argument", "echo pa|", "nothing@7");
    row("goto's target", "goto s|", "label@5 goto");
    row("goto's target to come", "goto |", "label@5 goto");
    // The start is where the word to be completed begins, so both colons are left out: "goto " is
    // five characters, the colons take 5 and 6, and the label starts at 7.
    row("goto's target after its colon", "goto ::o|", "label@7 goto");
    row("call's label", "call :st|", "label@6 call");
    // The blank after the target ends it, so no label is expected any more. With no target yet, as
    // in the row two above the colons, the blank starts one.
    row("goto's target done", "goto start |", "nothing@11");
    row("a computed target", "goto %x%|", "nothing@8");
    row("a variable after %", "echo %pa|", "variable@6");
    // A percent with nothing after it may open a variable, so names are expected from column 9.
    // Doubled, as in a row below, it is an escaped sign and nothing is expected.
    row("a lone %", "echo 100%|", "variable@9");
    row("a variable as the command", "%p|", "variable@1");
    row("a variable in a quoted argument", "echo \"%na|", "variable@7");
    row("a variable closed", "echo %name%|", "nothing@11");
    row("a parameter", "echo %1|", "nothing@7");
    row("a FOR variable", "for %%|", "nothing@6");
    row("the percent sign", "echo 100%%|", "nothing@10");
    row("IF's condition", "if ex|", "keyword@3");
    row("IF's condition after /I and NOT", "if /i not de|", "keyword@10");
    row("IF's switch", "if /|", "keyword@3");
    row("FOR's IN", "for %%a i|", "keyword@8");
    row("FOR's DO", "for %%a in (x) d|", "keyword@15");
    row("a label line", ":st|", "nothing@3");
    row("a comment", "rem ec|", "nothing@6");
    // A caret as the last character joins the next line to this one and offers nothing to
    // complete.
    row("after a line that ended in a caret", "echo a ^|", "nothing@8");
}

void TestReader::expected()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    // The last bar is the caret's mark. Rows with || hold earlier bars that belong to the line and
    // must stay.
    const int column = int(line.lastIndexOf(u'|'));
    line.remove(column, 1);
    const language::Expected e = language::expectedAt(line, column);
    const char* kind = "nothing";
    switch (e.kind) {
    case language::Expected::Nothing: break;
    case language::Expected::Command: kind = "command"; break;
    case language::Expected::Label: kind = "label"; break;
    case language::Expected::Variable: kind = "variable"; break;
    case language::Expected::Keyword: kind = "keyword"; break;
    }
    QString got = QStringLiteral("%1@%2").arg(QLatin1String(kind)).arg(e.start);
    // The jump is looked at only when a label is expected. For the other kinds it says nothing.
    if (e.kind == language::Expected::Label)
        got += e.jump == language::Jump::Goto ? QStringLiteral(" goto") : QStringLiteral(" call");
    QCOMPARE(got, expected);
    // The same from the whole line: what follows the caret plays no part.
    QCOMPARE(language::expectedAt(line + QStringLiteral("%x% & more"), column).kind, e.kind);
}

void TestReader::openQuotesAndForBodies()
{
    QCOMPARE(language::factsOf(u"echo \"a & b").openQuote, 5);
    // The column is that of the quote without a partner: the pair at 5 and 7 is closed, so the
    // answer is 9. It is -1 when the quotes pair up, and in a comment.
    QCOMPARE(language::factsOf(u"find \"x\" \"y > z").openQuote, 9);
    QCOMPARE(language::factsOf(u"echo \"a\" & echo \"b\"").openQuote, -1);
    QCOMPARE(language::factsOf(u"rem \"open").openQuote, -1);
    // The same variable is read three times: before the FOR, in its header and in its body. Only
    // the last is inside the body, so the place of the read decides and not the name.
    const auto inLine = language::factsOf(u"echo %%a & for %%a in (x) do echo %%a").reads;
    QCOMPARE(inLine.size(), std::size_t(3));
    QVERIFY(!inLine[0].inForBody);
    QVERIFY(inLine[1].inForHeader && !inLine[1].inForBody);
    QVERIFY(inLine[2].inForBody);
    language::Script s;
    s.setLines({"for %%a in (x) do (", "  echo %%a", ")", "echo %%a"});
    QVERIFY(s.read(1, u"  echo %%a").reads.front().inForBody);
    QVERIFY(!s.read(3, u"echo %%a").reads.front().inForBody);
}

void TestReader::wordTableIsSorted()
{
    int count = 0;
    const language::BatchWord* words = language::batchWords(&count);
    // Strictly ascending by strcmp, so a word entered twice fails as well. A new word has to go in
    // at its place in that order.
    for (int k = 1; k < count; ++k)
        QVERIFY2(std::strcmp(words[k - 1].name, words[k].name) < 0, words[k].name);
    for (int k = 0; k < count; ++k)
        QCOMPARE(language::findBatchWord(QString::fromLatin1(words[k].name).toLower()), &words[k]);
    QVERIFY(!language::findBatchWord(u"ECHOX"));
    QVERIFY(language::findCommand(u"ctty"));
    QVERIFY(!language::findCommand(u"else"));
}

// Lines built to defeat a reader that searches again from every position: the cost must stay
// in proportion to the length (a quadratic one takes seconds here, a linear one microseconds).
void TestReader::costGrowsWithTheLine_data()
{
    QTest::addColumn<QString>("unit");
    QTest::newRow("unclosed percents") << QStringLiteral("% ");
    QTest::newRow("unclosed bangs") << QStringLiteral("! ");
    QTest::newRow("chained commands") << QStringLiteral("&");
    QTest::newRow("quotes and percents") << QStringLiteral("\"%");
    QTest::newRow("blocks") << QStringLiteral("(");
    QTest::newRow("closes") << QStringLiteral(")");
    QTest::newRow("ifs") << QStringLiteral("if a==b ");
}

// No time is measured. A reader whose cost grows too fast shows as a run that crawls, and one that
// recurses per unit may run out of stack. The loop afterwards checks that the tokens stay within
// the line.
void TestReader::costGrowsWithTheLine()
{
    QFETCH(QString, unit);
    const QString line = QStringLiteral("echo ") + unit.repeated(200000);
    std::vector<Token> tokens;
    language::LineFacts facts;
    language::readLine(line, {}, &tokens, &facts);   // must end, without running out of stack
    for (const Token& t : tokens)
        QVERIFY(t.start >= 0 && t.start + t.length <= line.size());
}

void TestReader::scriptJumpsAndBlocks()
{
    language::Script s;
    s.setText(QStringLiteral("@echo off\r\n"
                             "if errorlevel 1 (\r\n"
                             "  goto fail\r\n"
                             ") else (\r\n"
                             "  call ::sub\r\n"
                             ")\r\n"
                             "%LOG% goto eof\r\n"
                             "goto :eof\r\n"
                             ":sub\r\n"
                             "for %%a in (x) do (call :each %%a)\r\n"
                             "exit /b\r\n"
                             ")"));
    QCOMPARE(s.lineCount(), 12);
    QCOMPARE(shownJumps(s.jumps()), (QStringList{"GOTO fail@2:7", "CALL sub@4:7", "GOTO eof@6:11",
                                                 "GOTO :EOF@7:5", "CALL each@9:24"}));
    QCOMPARE(shownBlocks(s.blocks()), (QStringList{"1:16-3:0", "3:7-5:0", "9:11-9:13 set", "9:18-9:33"}));
    QCOMPARE(s.strayCloses().size(), std::size_t(1));
    // The ) on the last line meets depth 0. At the start of a line it is reported as a stray close
    // and not taken as text.
    QCOMPARE(s.strayCloses().front(), (language::Position{11, 0}));
    QCOMPARE(s.blocks()[0].kind, language::BlockKind::IfBody);
    QCOMPARE(s.blocks()[1].kind, language::BlockKind::ElseBody);
    QCOMPARE(s.blocks()[3].kind, language::BlockKind::ForBody);
    QCOMPARE(s.stateBefore(2).depth, 1);
    QCOMPARE(s.stateBefore(6).depth, 0);
    QVERIFY(s.jumps()[0].conditional);
    QVERIFY(!s.jumps()[2].conditional);
    QCOMPARE(s.jumps()[0].depth, 1);
}

void TestReader::partners()
{
    language::Script s;
    s.setLines({"if x==y (", "  (echo a)", ")", "echo b)"});
    QCOMPARE(s.partner({0, 8}), std::optional<language::Position>(language::Position{2, 0}));
    QCOMPARE(s.partner({2, 0}), std::optional<language::Position>(language::Position{0, 8}));
    QCOMPARE(s.partner({1, 2}), std::optional<language::Position>(language::Position{1, 9}));
    // Column 3 is the e of echo. A position that is no parenthesis of a block has no partner.
    QVERIFY(!s.partner({1, 3}));
    QVERIFY(!s.partner({3, 6}));   // plain text at depth 0: no parenthesis of a block
    // The same pairs as the whole text's list, from either end, at every depth.
    language::Script nested;
    nested.setLines({"if a==b (", "  for %%f in (*) do (", "    (echo x) & (echo y)", "  )", ") else (",
                     "  echo z)", ")", "(", "  if x==y (echo) else (echo)", ")"});
    const auto all = nested.blocks();
    QCOMPARE(all.size(), std::size_t(9));
    for (const language::Block& b : all) {
        QVERIFY(b.closed());
        QCOMPARE(nested.partner(b.open), std::optional<language::Position>(b.close));
        QCOMPARE(nested.partner(b.close), std::optional<language::Position>(b.open));
        QCOMPARE(int(nested.blockAt(b.close)->kind), int(b.kind));
    }
    const std::vector<language::Position> strays{language::Position{6, 0}};
    QCOMPARE(nested.strayCloses(), strays);
    QVERIFY(!nested.partner({6, 0}));
    language::Script set;
    set.setLines({"for %%f in (", "  a", ") do (", "  echo %%f", ")"});
    QVERIFY(set.strayCloses().empty());
    QCOMPARE(shownBlocks(set.blocks()), (QStringList{"0:11-2:0 set", "2:5-4:0"}));
    QCOMPARE(set.partner({2, 0}), std::optional<language::Position>(language::Position{0, 11}));
    QCOMPARE(set.partner({0, 11}), std::optional<language::Position>(language::Position{2, 0}));
    QCOMPARE(set.blocks()[1].kind, language::BlockKind::ForBody);
    language::Script open;
    open.setLines({"(", "echo"});
    // An unclosed block has no partner to offer, yet it stays in the list, where closed() tells it
    // apart.
    QVERIFY(!open.partner({0, 0}));
    QCOMPARE(open.blocks().size(), std::size_t(1));
    QVERIFY(!open.blocks().front().closed());
}

void TestReader::labelsAlikeInEight()
{
    language::Script s;
    s.setLines({":PROCESSING1", ":processing2", ":short", ":PROCESSING1", ":longlabel_a", ":LONGLABEL_B", ":other"});
    const auto groups = s.labelsAlikeInEight();
    QCOMPARE(groups.size(), std::size_t(2));
    QCOMPARE(groups[0].size(), std::size_t(3));
    QCOMPARE(groups[0][1].name, QStringLiteral("processing2"));
    QCOMPARE(groups[1][0].name, QStringLiteral("longlabel_a"));
    QCOMPARE(groups[1][1].line, 5);
    language::Script same;
    same.setLines({":abcdefghij", ":ABCDEFGHIJ"});   // one name twice: that is a duplicate, not this
    QVERIFY(same.labelsAlikeInEight().empty());
}

void TestReader::sections()
{
    language::Script s;
    s.setLines({"@echo off", ":main", "call :sub", "goto :eof", ":::: banner", ":sub", "exit /b"});
    const auto all = s.sections();
    QCOMPARE(all.size(), std::size_t(2));
    QCOMPARE(all[0].label.name, QStringLiteral("main"));
    QCOMPARE(all[0].firstLine, 1);
    QCOMPARE(all[0].lastLine, 4);
    QCOMPARE(all[1].lastLine, 6);
    // Lines above the first label belong to no section, so the answer is empty.
    QVERIFY(!s.sectionAt(0));
    QCOMPARE(s.sectionAt(3)->label.name, QStringLiteral("main"));
    QCOMPARE(s.sectionAt(6)->label.name, QStringLiteral("sub"));
}

void TestReader::delayedExpansionIsWhatTheTextSays()
{
    language::Script s;
    s.setLines({"echo !a!", "setlocal EnableDelayedExpansion", "echo !a!", "endlocal", "echo !a!"});
    QVERIFY(s.enablesDelayedExpansion());
    // Before the first SETLOCAL the text has said nothing, which is a value of its own and not the
    // same as switched off.
    QCOMPARE(s.stateBefore(0).delayed, language::DelayedExpansion::Unsaid);
    QCOMPARE(s.stateBefore(2).delayed, language::DelayedExpansion::Enabled);
    QCOMPARE(s.locals().size(), std::size_t(2));
    QVERIFY(s.read(0, u"echo !a!").reads.front().inactive);
    QVERIFY(!s.read(2, u"echo !a!").reads.front().inactive);
    language::Script dos;
    dos.setLines({"echo Hello!", "echo !x!"});
    // Exclamation marks in the text do not count as a sign of delayed expansion. It takes a
    // SETLOCAL that enables it.
    QVERIFY(!dos.enablesDelayedExpansion());
}

void TestReader::suppression()
{
    language::Script s;
    s.setLines({"set x = 1 & rem quillan: ignore Q101, q202", "rem Quillan: IGNORE Q303", "rem nothing"});
    // The comment may follow a command on its line. The words are matched in any case and the
    // codes come back in capitals, q202 as Q202.
    QCOMPARE(s.ignoredCodes(0), (QStringList{"Q101", "Q202"}));
    QCOMPARE(s.ignoredCodes(1), QStringList{"Q303"});
    QVERIFY(s.ignoredCodes(2).isEmpty());
}

void TestReader::editsMatchAFreshReading_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("retype one line") << 1 << 1 << QStringList{":middle2"};
    QTest::newRow("insert lines before labels") << 0 << 0 << QStringList{"echo a", ":new", "goto new"};
    QTest::newRow("delete a label line") << 2 << 1 << QStringList();
    QTest::newRow("replace several by one") << 1 << 3 << QStringList{"goto end"};
    // The first line may equal the line count, here 9, which means adding after the last line.
    QTest::newRow("append at the end") << 9 << 0 << QStringList{":tail", "call :tail"};
    QTest::newRow("empty the text") << 0 << 9 << QStringList{""};
    QTest::newRow("open a block") << 3 << 1 << QStringList{"if x==y ("};
    QTest::newRow("close the block early") << 5 << 1 << QStringList{")"};
    QTest::newRow("remove the block's (") << 4 << 1 << QStringList{"echo none"};
    QTest::newRow("enable delayed expansion") << 0 << 1 << QStringList{"setlocal enabledelayedexpansion"};
    // The caret makes the untouched line below, echo x, the target of the jump, so reading just
    // the edited line would not be enough.
    QTest::newRow("a caret at a line's end") << 2 << 1 << QStringList{"goto ^"};
    QTest::newRow("split the block") << 5 << 1 << QStringList{"  echo a", ") else (", "  goto top"};
}

void TestReader::editsMatchAFreshReading()
{
    QFETCH(int, first);
    QFETCH(int, removed);
    QFETCH(QStringList, added);
    const QStringList lines{":top", ":middle", "goto top", "echo x", "if a==b (", "  goto inner", ")",
                            "echo !x!", ":end"};
    for (const bool withSource : {false, true}) {
        QStringList after = lines;
        after.remove(first, removed);
        for (int k = 0; k < added.size(); ++k)
            after.insert(first + k, added[k]);
        language::Script edited;
        // The source gives the edited text. When replaceLines reads on past the added lines it
        // must see the text as it is after the edit, at the new line numbers.
        if (withSource)
            edited.setLineSource([&after](int line) { return after.value(line); });
        edited.setLines(lines);
        const language::LineRange range = edited.replaceLines(first, removed, added);
        // The count can exceed the lines added, because reading goes on while the state differs
        // from what was there before.
        QVERIFY(range.first == first && range.count >= added.size());
        language::Script fresh;
        fresh.setLines(after);
        QCOMPARE(summary(edited), summary(fresh));
    }
    // Read from the source as asked for, and edited when only part of it was read.
    for (const int readBefore : {0, 3, 6, 9}) {
        QStringList after = lines;
        after.remove(first, removed);
        for (int k = 0; k < added.size(); ++k)
            after.insert(first + k, added[k]);
        const QStringList* current = &lines;
        language::Script edited;
        // The source reads through a pointer, so the text behind it can be switched from old to
        // new just before replaceLines, as an editor's document changes first and reports
        // afterwards.
        edited.setLineSource([&current](int line) { return current->value(line); });
        edited.setUnread(int(lines.size()));
        if (readBefore > 0)
            edited.stateBefore(readBefore);
        // Asking for the state before line n reads exactly n lines. The values 0, 3, 6 and 9 thus
        // leave the text unread, partly read or wholly read when the edit comes.
        QCOMPARE(edited.linesRead(), readBefore);
        current = &after;
        edited.replaceLines(first, removed, added);
        language::Script fresh;
        fresh.setLines(after);
        QCOMPARE(summary(edited), summary(fresh));
    }
}

void TestReader::anEditReadsOnOnlyWhileTheStateChanges_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("count");
    QTest::newRow("a plain edit: its line") << 1 << "echo b" << 1;
    QTest::newRow("an open: down to the first )") << 0 << "(" << 4;
    QTest::newRow("delayed expansion: to the end") << 0 << "setlocal enabledelayedexpansion" << 6;
    QTest::newRow("a caret: one line more") << 1 << "echo b ^" << 2;
}

void TestReader::anEditReadsOnOnlyWhileTheStateChanges()
{
    QFETCH(int, line);
    QFETCH(QString, typed);
    QFETCH(int, count);
    QStringList lines{"echo a", "echo b", "echo c", ")", "echo d", "echo e"};
    language::Script s;
    s.setLineSource([&lines](int k) { return lines.value(k); });
    s.setLines(lines);
    // Changed before replaceLines is told, because lines read beyond the edited one come from this
    // list.
    lines[line] = typed;
    const language::LineRange range = s.replaceLines(line, 1, {typed});
    QCOMPARE(range.first, line);
    QCOMPARE(range.count, count);
}

// Edits drawn from lines that change what carries (blocks, carets, delayed expansion, bodies
// still due), each compared with a Script that reads the edited text afresh.
void TestReader::manyEditsMatchAFreshReading()
{
    const QStringList vocabulary{"(", ")", ") else (", "if a==b (", "goto ^", "rem x ^", "echo a ^",
                                 "setlocal enabledelayedexpansion", "setlocal disabledelayedexpansion",
                                 "for %%a in (x) do", "for %%a in (x) do (", "echo !x! %y%", ":lab", "goto lab",
                                 "call :lab", "", "if x==y", "else (", "  (echo a) & (", "joined",
                                 "for %%f in (", ") do (", "  a.txt"};
    // The fixed seed gives the same edits on each run, so a failure can be repeated. The numbers
    // of this generator are set by the C++ standard. Those of the library's distributions are not,
    // hence the plain remainder in pick.
    std::mt19937 random(2024);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    QStringList lines;
    language::Script edited;
    edited.setLineSource([&lines](int k) { return lines.value(k); });
    edited.setLines(lines);
    for (int step = 0; step < 400; ++step) {
        // One more than the size, so that adding at the end can be drawn too. It also keeps pick
        // from dividing by zero while the text is still empty.
        const int first = pick(int(lines.size()) + 1);
        // At most three lines and never more than are left after first. With first at the end this
        // is pick(1), which gives 0.
        const int removed = pick(std::min(3, int(lines.size()) - first) + 1);
        QStringList added;
        for (int k = pick(4); k > 0; --k)
            added << vocabulary[pick(int(vocabulary.size()))];
        lines.remove(first, removed);
        for (int k = 0; k < added.size(); ++k)
            lines.insert(first + k, added[k]);
        if (step % 50 == 49) {
            // Now and then a fresh start, unread, read partly before the next edit.
            edited.setUnread(int(lines.size()));
            edited.stateBefore(pick(int(lines.size()) + 1));
            continue;
        }
        edited.replaceLines(first, removed, added);
        language::Script fresh;
        fresh.setLines(lines);
        QCOMPARE(summary(edited), summary(fresh));
    }
}

// A text set unread costs nothing until asked for, and then only the lines up to the question.
void TestReader::readsOnlyWhatIsAskedFor()
{
    QStringList lines;
    for (int k = 0; k < 1000; ++k)
        lines << (k == 500 ? QStringLiteral(":middle") : QStringLiteral("echo %1").arg(k));
    int asked = 0;
    language::Script s;
    s.setLineSource([&](int k) {
        ++asked;
        return lines.value(k);
    });
    s.setUnread(int(lines.size()));
    QCOMPARE(asked, 0);
    QCOMPARE(s.lineCount(), 1000);
    s.stateBefore(40);
    QCOMPARE(asked, 40);
    // An edit below what was read reads nothing.
    lines.insert(900, QStringLiteral("goto middle"));
    QCOMPARE(s.replaceLines(900, 0, {lines[900]}).count, 1);
    QCOMPARE(asked, 40);
    QCOMPARE(s.jumps().size(), std::size_t(1));
    QCOMPARE(asked, 1001);
    QCOMPARE(s.labels().front().line, 500);
}

// The section of a line near the top (what the gutter's fold marks ask as they are painted)
// reads to the next label, not the whole text.
void TestReader::aSectionReadsToTheNextLabel()
{
    QStringList lines;
    for (int k = 0; k < 100000; ++k)
        lines << (k % 50 == 0 ? QStringLiteral(":s%1").arg(k) : QStringLiteral("echo %1").arg(k));
    int asked = 0;
    language::Script s;
    s.setLineSource([&](int k) {
        ++asked;
        return lines.value(k);
    });
    s.setUnread(int(lines.size()));
    const std::optional<language::Section> first = s.sectionAt(10);
    QVERIFY(first);
    QCOMPARE(first->firstLine, 0);
    QCOMPARE(first->lastLine, 49);
    QVERIFY2(asked < 1000, qPrintable(QString::number(asked)));
    const std::optional<language::Section> last = s.sectionAt(99990);
    QVERIFY(last);
    QCOMPARE(last->firstLine, 99950);
    // With no label after it, the last section runs to the last line of the text.
    QCOMPARE(last->lastLine, 99999);
    // The search starts below the line given: 99950 is itself a label and is not its own next one.
    // The answer is -1 when none follows.
    QCOMPARE(s.nextLabelLine(99950), -1);
    QCOMPARE(s.nextLabelLine(120), 150);
}

// Typing on the last line of a long text reads that line and nothing else.
void TestReader::aKeystrokeAtTheEndReadsOneLine()
{
    QStringList lines;
    for (int k = 0; k < 20000; ++k)
        lines << (k % 7 == 0 ? QStringLiteral(":l%1").arg(k) : QStringLiteral("if x==y (echo %1) else goto l%1").arg(k));
    int asked = 0;
    language::Script s;
    s.setLineSource([&](int k) {
        ++asked;
        return lines.value(k);
    });
    s.setLines(lines);
    // Set back after the whole text has been read, so that only what the edits ask for is counted.
    asked = 0;
    const int last = int(lines.size()) - 1;
    lines[last] += QStringLiteral("x");
    const language::LineRange range = s.replaceLines(last, 1, {lines[last]});
    QCOMPARE(range.count, 1);
    // The text handed to replaceLines is enough. The last line has no line after it to read on
    // into, so the source is not asked at all.
    QCOMPARE(asked, 0);
    lines.append(QStringLiteral("goto l7"));
    // The list has already grown, so its size less one is the old line count, the place for adding
    // at the end.
    QCOMPARE(s.replaceLines(int(lines.size()) - 1, 0, {lines.back()}).count, 1);
    QCOMPARE(asked, 0);
    QCOMPARE(s.jumps().back().target, QStringLiteral("l7"));
}

// The reader works on strings alone and needs no application object, so this main does without
// one.
QTEST_APPLESS_MAIN(TestReader)
#include "tst_reader.moc"

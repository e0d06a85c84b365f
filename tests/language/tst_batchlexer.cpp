// SPDX-License-Identifier: GPL-3.0-or-later
// The batch lexer over a table of lines: each expected result shows the line with every token
// in brackets, its kind first (K keyword, L label, C comment, V variable, S string, O operator,
// @ the echo-off prefix), so that both the spans and the plain text between them are checked.
#include "language/batchlexer.h"

#include <QtTest>

using language::Token;
using language::TokenKind;

namespace {

// Checks language::lexLine by turning its tokens back into marked-up text and comparing strings.
// lines() takes each line and its expected rendering from lines_data(), lexes the line and passes
// the result through render(), which copies the gaps between tokens from the source line. A token
// that overlaps the one before it, is empty or runs past the end makes render() return an error
// string, so bad spans fail the comparison too. The second pair of methods repeats a short unit
// many times and checks the span bounds in the long result.
QString render(const QString& line, const std::vector<Token>& tokens)
{
    QString out;
    int at = 0;
    for (const Token& t : tokens) {
        // This has to come before the mid() calls below, where a length of -1 would mean "to the
        // end" and give plausible text. Touching tokens pass, as start may equal at: in "@echo
        // off" the @ ends at 1 and the keyword starts at 1.
        if (t.start < at || t.length <= 0 || t.start + t.length > line.size())
            return QStringLiteral("<bad token at %1+%2>").arg(t.start).arg(t.length);
        out += line.mid(at, t.start - at);
        // A kind added to the enum without a case here shows as ?, which no expected text uses as
        // a kind.
        const char* kind = "?";
        switch (t.kind) {
        case TokenKind::Keyword: kind = "K"; break;
        case TokenKind::Label: kind = "L"; break;
        case TokenKind::Comment: kind = "C"; break;
        case TokenKind::Variable: kind = "V"; break;
        case TokenKind::String: kind = "S"; break;
        case TokenKind::Operator: kind = "O"; break;
        case TokenKind::EchoOff: kind = "@"; break;
        }
        // The colon after the kind is the renderer's own, so the label :start comes out as
        // [L::start] and the comment ":: note" with three colons.
        out += QLatin1Char('[') + QLatin1String(kind) + QLatin1Char(':') + line.mid(t.start, t.length)
            + QLatin1Char(']');
        at = t.start + t.length;
    }
    return out + line.mid(at);
}

} // namespace

class TestBatchLexer : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void costGrowsWithTheLine_data();
    void costGrowsWithTheLine();
};

void TestBatchLexer::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    // Both strings are decoded from UTF-8, so in the row with Größe each letter is one QChar and
    // the spans count characters, not bytes.
    auto row = [](const char* name, const char* line, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(line) << QString::fromUtf8(expected);
    };
    row("empty", "", "");
    row("echo off with prefix", "@echo off", "[@:@][K:echo] [K:off]");
    row("prefixes and blanks", "   @@  ECHO On", "   [@:@@]  [K:ECHO] [K:On]");
    row("echo text is plain", "echo if for goto \"x\" rem", "[K:echo] if for goto \"x\" rem");
    row("echo with redirection", "echo Hello, world > out.txt", "[K:echo] Hello, world [O:>] out.txt");
    // Quotes in ECHO text get no string token, yet they still shield the > inside them; the &
    // after the closing quote ends the command.
    row("echo quotes keep operators", "echo.\"a > b\" & cls", "[K:echo].\"a > b\" [O:&] [K:cls]");
    row("echo escaped operator", "echo a ^& b", "[K:echo] a ^& b");
    // OFF is a keyword when it is all that follows ECHO; here more words come after it, so the
    // whole is text.
    row("echo off among words is text", "echo off we go", "[K:echo] off we go");
    row("rem to the end", "rem a comment & echo x", "[C:rem a comment & echo x]");
    row("rem after a command", "cls & REM done", "[K:cls] [O:&] [C:REM done]");
    row("double colon comment", ":: note", "[C::: note]");
    row("label", ":start", "[L::start]");
    row("label with trailing words", ":end of it", "[L::end] [C:of it]");
    row("goto label", "goto :eof", "[K:goto] [L::eof]");
    row("goto bare label", "GoTo end", "[K:GoTo] [L:end]");
    // A variable splits the string around it: each quote becomes a string token of its own with
    // %~2 between them, as tokens must not overlap.
    row("call label", "call :sub %1 \"%~2\"", "[K:call] [L::sub] [V:%1] [S:\"][V:%~2][S:\"]");
    row("call a program", "call other.bat x", "[K:call] other.bat x");
    row("call a command", "call set X=1", "[K:call] [K:set] X=1");
    row("parameters", "copy %1 %9 %*", "[K:copy] [V:%1] [V:%9] [V:%*]");
    row("modifiers", "set HERE=%~dp0bin", "[K:set] HERE=[V:%~dp0]bin");
    row("path search modifier", "echo %~$PATH:1", "[K:echo] [V:%~$PATH:1]");
    row("variables", "echo %PATH% !X! %%i %%~nxf", "[K:echo] [V:%PATH%] [V:!X!] [V:%%i] [V:%%~nxf]");
    row("substring of a variable", "echo %NAME:~0,5%", "[K:echo] [V:%NAME:~0,5%]");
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
        "[K:if] [K:/i] [V:%a%] [K:EQU] b [O:(][K:echo] y[O:)] [K:else] [O:(][K:echo] n[O:)]");
    // The /b after EXIT is plain text, while /i after IF and /f after FOR are keywords.
    row("if errorlevel", "if errorlevel 1 exit /b 1", "[K:if] [K:errorlevel] 1 [K:exit] /b 1");
    row("block opened", "if defined X (", "[K:if] [K:defined] X [O:(]");
    // A closing parenthesis is an operator when it ends an open block, as in (echo y) above; with
    // none open it belongs to the echoed text.
    row("parenthesis without a block", "echo a)", "[K:echo] a)");
    // 2>&1 is one token: the handle digit and the &1 target belong to the operator.
    row("pipes and redirection", "dir | find \"x\" >> log.txt 2>&1",
        "[K:dir] [O:|] find [S:\"x\"] [O:>>] log.txt [O:2>&1]");
    row("conditional chains", "copy a b && echo ok || echo bad",
        "[K:copy] a b [O:&&] [K:echo] ok [O:||] [K:echo] bad");
    row("redirection first", "> out.txt echo hi", "[O:>] out.txt [K:echo] hi");
    row("unclosed string", "find \"abc", "find [S:\"abc]");
    row("command glued to its argument", "cd..", "[K:cd]..");
    row("not a command", "notepad.exe remark.txt", "notepad.exe remark.txt");
    row("variable as command", "%~dp0tool.exe /x", "[V:%~dp0]tool.exe /x");
    row("set arithmetic", "set /a x=(1+2)*3", "[K:set] /a x=(1+2)*3");
    row("setlocal", "SETLOCAL EnableDelayedExpansion", "[K:SETLOCAL] EnableDelayedExpansion");
    row("non-ASCII text", "echo Größe ü", "[K:echo] Größe ü");
}

void TestBatchLexer::lines()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(render(line, language::lexLine(line)), expected);
}

// Lines built to defeat a lexer that searches again from every position: the cost must stay
// in proportion to the length (a quadratic lexer takes seconds here, a linear one microseconds).
void TestBatchLexer::costGrowsWithTheLine_data()
{
    QTest::addColumn<QString>("unit");
    QTest::newRow("unclosed percents") << QStringLiteral("% ");
    QTest::newRow("unclosed bangs") << QStringLiteral("! ");
    QTest::newRow("chained commands") << QStringLiteral("&");
    QTest::newRow("quotes and percents") << QStringLiteral("\"%");
    QTest::newRow("blocks") << QStringLiteral("(");
}

void TestBatchLexer::costGrowsWithTheLine()
{
    QFETCH(QString, unit);
    // Two-character units give 400005 characters with the five of "echo ", one-character units
    // 200005.
    const QString line = QStringLiteral("echo ") + unit.repeated(200000);
    std::vector<Token> tokens;
    language::lexLine(line, tokens);   // must end, without running out of stack
    for (const Token& t : tokens)
        QVERIFY(t.start >= 0 && t.start + t.length <= line.size());
}

QTEST_APPLESS_MAIN(TestBatchLexer)
#include "tst_batchlexer.moc"

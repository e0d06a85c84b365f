// SPDX-License-Identifier: GPL-3.0-or-later
// B602: the text that the console shows otherwise, because it reads the batch file in another code
// page than the file was saved in. Lines it must mark (with what the console shows), lines it
// must leave alone, CHCP, and the quick fix offered only where the console's page keeps the text.
#include "language/check.h"
#include "language/consoletext.h"
#include "platform/codepages.h"

#include <QtTest>

namespace {

// Runs small batch texts through language::checkText and compares what the ConsoleCodePage rule
// reports, then tests language::shownAs by itself. pages() pairs the document's code page with the
// console's, ours() keeps the problems of that one rule, and found() turns them into strings that
// a table can hold. A slot ending in _data fills the rows, and the slot of the same name without
// the ending runs once for each row. The tests share no state, so each can run alone.
language::CodePages pages(const char* document, const char* console)
{
    language::CodePages p;
    p.document = platform::codePageNamed(document);
    p.console = console;
    // The lambda captures nothing, so it stays valid when p is returned and the locals of this
    // function are gone.
    p.named = [](const std::string& number) -> std::optional<platform::text::CodePage> {
        // The row "chcp to a page not known" depends on this number: the lookup gives no table for
        // it, and the check is then expected to mark nothing after that CHCP.
        if (number == "9999")
            return std::nullopt;   // a page this system has no table for
        return platform::codePageNamed(number);
    };
    return p;
}

// Takes its text by value because replace() edits in place. The text must come with bare LF ends:
// a CR LF already there would turn into CR CR LF.
QString crlf(QString text) { return text.replace(QLatin1String("\n"), QLatin1String("\r\n")); }

std::vector<language::Diagnostic> ours(const QString& text, const language::CodePages& p,
                                       const language::RuleSet& rules = {})
{
    std::vector<language::Diagnostic> out;
    // The vector returned by checkText lives until the loop ends, so its elements can be moved out
    // instead of copied. Other rules may report on the same text; their problems are dropped here.
    for (language::Diagnostic& d : language::checkText(crlf(text), rules, p))
        if (d.rule == language::Rule::ConsoleCodePage)
            out.push_back(std::move(d));
    return out;
}

// "LINE COLUMN LENGTH SHOWN" of each, line and column from 1; SHOWN is what the message quotes.
QStringList found(const QString& text, const language::CodePages& p)
{
    QStringList out;
    for (const language::Diagnostic& d : ours(text, p)) {
        // Finds the pair of backquotes around the shown text. In "cmd shows this as `Gr³▀e`: ..."
        // a is 18 and b is 24, so mid(19, 5) gives Gr³▀e. Shown text that held a backquote itself
        // would be cut at it.
        const qsizetype a = d.message.indexOf(u'`');
        const qsizetype b = d.message.indexOf(u'`', a + 1);
        // The shown text is filled in last, so a percent sign with a digit in it cannot be taken
        // for a place marker by a later arg().
        out << QStringLiteral("%1 %2 %3 %4").arg(d.line + 1).arg(d.column + 1).arg(d.length).arg(d.message.mid(a + 1, b - a - 1));
    }
    return out;
}

} // namespace

// Qt Test calls the private slots as tests, so a new test has to be declared here under private
// slots. turnedOff() has no _data partner and runs once.
class TestConsoleText : public QObject {
    Q_OBJECT
private slots:
    void marked_data();
    void marked();
    void messageNamesThePage_data();
    void messageNamesThePage();
    void quickFixOnlyWhereThePageKeepsTheText_data();
    void quickFixOnlyWhereThePageKeepsTheText();
    void turnedOff();
    void shownAsTheConsoleReadsIt_data();
    void shownAsTheConsoleReadsIt();
};

// The column names and types here must match the QFETCH lines in marked(). An empty expected list
// means that the rule must stay silent.
void TestConsoleText::marked_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("console");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    const auto row = [](const char* name, const char* doc, const char* console, const QString& text, QStringList expected) {
        QTest::newRow(name) << QString::fromLatin1(doc) << QString::fromLatin1(console) << text << expected;
    };
    // What the console shows.
    row("echo", "1252", "850", QStringLiteral("@echo off\necho Grüße"), {QStringLiteral("2 6 5 Gr³▀e")});
    // One mark runs from the first changed word to the last, with the unchanged "und" inside it: 5
    // + 1 + 3 + 1 + 5 = 15 characters. The "ok" after it is left out.
    row("echo of several words", "1252", "850", QStringLiteral("echo Größe und Übung ok"), {QStringLiteral("1 6 15 Gr÷▀e und ▄bung")});
    // The same byte for ü reads as ⁿ in 437 and as ³ in 850, so the message has to follow the
    // console's page and not merely the fact that the pages differ.
    row("echo in a console that reads 437", "1252", "437", QStringLiteral("echo Grüße"), {QStringLiteral("1 6 5 Grⁿ▀e")});
    row("echo.", "1252", "850", QStringLiteral("echo.Grüße"), {QStringLiteral("1 6 5 Gr³▀e")});
    row("echo after IF and before &", "1252", "850", QStringLiteral("if exist x echo Grüße & echo ok"), {QStringLiteral("1 17 5 Gr³▀e")});
    // The mark covers the word größer alone, since "Datei:" and %%f hold nothing that changes. The
    // 34 characters before it put it at column 35.
    row("echo in a FOR body", "1252", "850", QStringLiteral("for %%f in (*) do echo Datei: %%f größer"), {QStringLiteral("1 35 6 gr÷▀er")});
    // Redirecting handle 2 leaves the echo's own output on the screen, so the line still counts.
    // The next two rows also end at the console, by way of the error output and the CON device.
    row("echo with errors to nul", "1252", "850", QStringLiteral("echo Grüße 2>nul"), {QStringLiteral("1 6 5 Gr³▀e")});
    row("echo to the error output", "1252", "850", QStringLiteral("echo Grüße 1>&2"), {QStringLiteral("1 6 5 Gr³▀e")});
    row("echo to con", "1252", "850", QStringLiteral("echo Grüße >con"), {QStringLiteral("1 6 5 Gr³▀e")});
    row("set value", "1252", "850", QStringLiteral("set GREETING=Grüße"), {QStringLiteral("1 14 5 Gr³▀e")});
    // Marks go by whole words, split at blanks, so the closing quote belongs to the word and makes
    // the length 6.
    row("set value quoted", "1252", "850", QStringLiteral("set \"GREETING=Grüße\""), {QStringLiteral("1 15 6 Gr³▀e\"")});
    row("set /p prompt", "1252", "850", QStringLiteral("set /p NAME=Straße? "), {QStringLiteral("1 13 7 Stra▀e?")});
    row("title", "1252", "850", QStringLiteral("title Größe"), {QStringLiteral("1 7 5 Gr÷▀e")});
    // In 850 ü is byte 81 hex, which 1252 gives no character, hence U+FFFD; ß is E1 hex, which
    // 1252 reads as á.
    row("an OEM file in an ANSI console", "850", "1252", QStringLiteral("echo Grüße"), {QStringLiteral("1 6 5 Gr\ufffdáe")});
    // é is byte E9 hex in 1252. Page 932 takes that as the first half of a two-byte character, and
    // no second half follows.
    row("a double-byte console", "1252", "932", QStringLiteral("echo café"), {QStringLiteral("1 6 4 caf\ufffd")});
    // CHCP changes the page for the lines read after its command.
    row("chcp to the file's page", "1252", "850", QStringLiteral("@chcp 1252 >nul\necho Grüße"), {});
    // With no blank before the redirection, the page number must still be read as 1252.
    row("chcp with its output joined", "1252", "850", QStringLiteral("chcp 1252>nul 2>&1\necho Grüße"), {});
    row("chcp after the echo", "1252", "850", QStringLiteral("echo Grüße\nchcp 1252 >nul\necho Grüße"), {QStringLiteral("1 6 5 Gr³▀e")});
    // cmd reads the whole line before it runs the CHCP on it, so the echo text has already been
    // read in 850.
    row("chcp on the same line", "1252", "850", QStringLiteral("chcp 1252 >nul & echo Grüße"), {QStringLiteral("1 23 5 Gr³▀e")});
    row("chcp inside a block counts after it", "1252", "850", QStringLiteral("(\nchcp 1252 >nul\necho Grüße\n)\necho Grüße"),
        {QStringLiteral("3 6 5 Gr³▀e")});
    row("chcp to another page", "1252", "850", QStringLiteral("chcp 437\necho café"), {QStringLiteral("2 6 4 cafΘ")});
    // The pages agree at the start, so the check cannot stop at that: the CHCP makes them differ.
    // é is byte 82 hex in 437, which 1252 shows as a low quotation mark.
    row("chcp from an agreeing page", "437", "437", QStringLiteral("chcp 1252 >nul\necho café"), {QStringLiteral("2 6 4 caf\u201a")});
    // The single bytes for ü and ß form no valid UTF-8 sequence, so each becomes U+FFFD, and the e
    // after them survives.
    row("chcp to UTF-8", "1252", "850", QStringLiteral("chcp 65001 >nul\necho Grüße"), {QStringLiteral("2 6 5 Gr\ufffd\ufffde")});
    // Left alone.
    row("ASCII only", "1252", "850", QStringLiteral("@echo off\necho Hello & set x=1\ntitle Setup"), {});
    row("pages agree", "850", "850", QStringLiteral("echo Grüße"), {});
    row("console page not known", "1252", "", QStringLiteral("echo Grüße"), {});
    // The pages differ, but é has the same byte in 437 and 850. What counts is whether the shown
    // text changes, not whether the page numbers do.
    row("same character in both pages", "437", "850", QStringLiteral("echo café"), {});
    // Text sent to a file never passes through the console's display. The three lines cover the
    // forms >, >> and 1>.
    row("echo into a file", "1252", "850", QStringLiteral("echo Grüße > out.txt\necho Grüße>>log.txt\necho Grüße 1>x"), {});
    row("echo into a pipe", "1252", "850", QStringLiteral("echo Grüße | find \"G\""), {});
    row("comments and other commands", "1252", "850", QStringLiteral("rem Grüße\n:: Grüße\ncopy Bücher.txt x\n:Größe"), {});
    // Only the value of a SET is judged, here the plain 1, and names between percent or
    // exclamation marks in an ECHO are passed over.
    row("a variable's name", "1252", "850", QStringLiteral("set Größe=1\necho %Größe%\necho !Größe!"), {});
    row("set /a", "1252", "850", QStringLiteral("set /a Größe=1"), {});
    // The new page depends on a variable's value at run time, so the lines after it can no longer
    // be judged and are left alone.
    row("chcp with a variable", "1252", "850", QStringLiteral("chcp %PAGE% >nul\necho Grüße"), {});
    row("chcp to a page not known", "1252", "850", QStringLiteral("chcp 9999\necho Grüße"), {});
    row("chcp alone changes nothing", "1252", "850", QStringLiteral("chcp\necho Grüße"), {QStringLiteral("2 6 5 Gr³▀e")});
    row("ignored on the line above", "1252", "850", QStringLiteral("rem quillan: ignore B602\necho Grüße"), {});
    row("ignored with others", "1252", "850", QStringLiteral("echo Grüße & rem quillan: ignore B303, B602"), {});
}

void TestConsoleText::marked()
{
    QFETCH(QString, document);
    QFETCH(QString, console);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // The temporary byte arrays last until the whole comparison has been evaluated, so the
    // pointers from constData() stay valid while pages() uses them.
    QCOMPARE(found(text, pages(document.toLatin1().constData(), console.toLatin1().constData())), expected);
}

void TestConsoleText::messageNamesThePage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("the console's own page")
        << QStringLiteral("echo Grüße") << QStringLiteral("cmd shows this as `Gr³▀e`: the console reads code page 850");
    // The wording differs by command: text for the screen is something cmd "shows", a value stored
    // by SET something it "reads".
    QTest::newRow("a value") << QStringLiteral("set X=Grüße") << QStringLiteral("cmd reads this as `Gr³▀e`: the console reads code page 850");
    QTest::newRow("after CHCP")
        << QStringLiteral("@echo off\nchcp 437 >nul\necho café") << QStringLiteral("cmd shows this as `cafΘ`: the console reads code page 437 (CHCP on line 2)");
    // Four words of ten letters and three blanks make 43 characters, more than the message quotes.
    // The expected message is empty because the test recognises this row by its name and checks
    // the cut instead.
    QTest::newRow("a long text is cut")
        << QStringLiteral("echo ÄÄÄÄÄÄÄÄÄÄ ÄÄÄÄÄÄÄÄÄÄ ÄÄÄÄÄÄÄÄÄÄ ÄÄÄÄÄÄÄÄÄÄ")
        << QString();
}

void TestConsoleText::messageNamesThePage()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const std::vector<language::Diagnostic> d = ours(text, pages("1252", "850"));
    // A failed QCOMPARE leaves the method, so d[0] below is not reached with an empty list.
    QCOMPARE(d.size(), std::size_t(1));
    // Goes by the row's name: a row renamed in the table alone would fall through to the
    // comparison with its empty message.
    if (QTest::currentDataTag() == QByteArray("a long text is cut")) {
        QVERIFY2(d[0].message.contains(QChar(0x2026)), qPrintable(d[0].message));
        // Counted from the opening backquote, 41 means one for the quote itself and 40 characters
        // kept before the ellipsis.
        QCOMPARE(d[0].message.indexOf(QChar(0x2026)) - d[0].message.indexOf(u'`'), 41);
        return;
    }
    QCOMPARE(d[0].message, message);
}

void TestConsoleText::quickFixOnlyWhereThePageKeepsTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("page");   // the fix's page; empty: no fix
    QTest::newRow("every character in 850") << QStringLiteral("echo Grüße\nrem © 2024") << QStringLiteral("850");
    QTest::newRow("a sign 850 lacks, elsewhere in the file") << QStringLiteral("echo Grüße\nrem costs 5 €") << QString();
    // The fix takes the page in force at the marked line, 437 after the CHCP, not the 850 the
    // console began with.
    QTest::newRow("the page CHCP set") << QStringLiteral("chcp 437 >nul\necho café") << QStringLiteral("437");
    QTest::newRow("UTF-8 is no page to save in") << QStringLiteral("chcp 65001 >nul\necho café") << QString();
}

void TestConsoleText::quickFixOnlyWhereThePageKeepsTheText()
{
    QFETCH(QString, text);
    QFETCH(QString, page);
    const std::vector<language::Diagnostic> d = ours(text, pages("1252", "850"));
    QCOMPARE(d.size(), std::size_t(1));
    // Checks both directions: a fix where the row names a page, and none where the page is empty.
    QCOMPARE(d[0].fix.has_value(), !page.isEmpty());
    if (d[0].fix) {
        QCOMPARE(d[0].fix->codePage, page);
        // The fix replaces no characters; its effect lies in codePage, the page the file is to be
        // saved in.
        QCOMPARE(d[0].fix->length, 0);
        QCOMPARE(d[0].fix->title, QStringLiteral("Keep the text, saved in code page %1").arg(page));
    }
}

void TestConsoleText::turnedOff()
{
    language::RuleSet rules;
    rules.setOn(language::Rule::ConsoleCodePage, false);
    QVERIFY(ours(QStringLiteral("echo Grüße"), pages("1252", "850"), rules).empty());
    // The setting lists the codes that are turned off, so the text "B602" must give the same set
    // as the setOn call above.
    QCOMPARE(language::RuleSet::fromSetting(QStringLiteral("B602")), rules);
    // The other rules go on as before, with or without the pages.
    QCOMPARE(language::checkText(QStringLiteral("goto fial"), rules, pages("1252", "850")).size(), std::size_t(1));
}

void TestConsoleText::shownAsTheConsoleReadsIt_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("console");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("storable");
    QTest::newRow("1252 in 850") << "1252" << "850" << QStringLiteral("Grüße") << QStringLiteral("Gr³▀e") << true;
    // The three signs are bytes C9, CD and BB hex in 850, which 1252 reads as É, Í and ».
    QTest::newRow("850 box drawing in 1252") << "850" << "1252" << QStringLiteral("╔═╗") << QStringLiteral("ÉÍ»") << true;
    QTest::newRow("a byte 1252 has no sign for") << "850" << "1252" << QStringLiteral("ü") << QStringLiteral("\ufffd") << true;
    // U+F781 stands for a byte 81 hex that was kept as it was; it goes back to that byte, and 850
    // reads it as ü.
    QTest::newRow("a kept byte of the document") << "932" << "850" << QStringLiteral("\uf781") << QStringLiteral("ü") << true;
    // Text with no bytes in the document's page comes back unchanged, and the flag tells the
    // caller that it could not be stored.
    QTest::newRow("a character the document cannot store") << "1252" << "850" << QStringLiteral("中") << QStringLiteral("中") << false;
    QTest::newRow("UTF-8") << "1252" << "65001" << QStringLiteral("Grüße") << QStringLiteral("Gr\ufffd\ufffde") << true;
}

void TestConsoleText::shownAsTheConsoleReadsIt()
{
    QFETCH(QString, document);
    QFETCH(QString, console);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(bool, storable);
    language::ConsolePage page{console.toStdString(), std::nullopt};
    // UTF-8 is recognised by its page name, so table stays empty for it; each other page gets the
    // table it is read with.
    if (console != QLatin1String(language::Utf8Page))
        page.table = platform::codePageNamed(console.toStdString());
    // Starts as the opposite of the expected value, so the last comparison fails if shownAs does
    // not set it.
    bool ok = !storable;
    QCOMPARE(language::shownAs(text, platform::codePageNamed(document.toStdString()), page, &ok), shown);
    QCOMPARE(ok, storable);
}

// The class with Q_OBJECT stands in a .cpp file, so moc's output for it has to be included below.
QTEST_MAIN(TestConsoleText)
#include "tst_consoletext.moc"

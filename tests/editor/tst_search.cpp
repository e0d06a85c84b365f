// SPDX-License-Identifier: GPL-3.0-or-later
// Find and replace without a window: the rules of a match, the wrap at the end of the text,
// and Replace All on a document as one step of its history.
#include "editor/documentsearch.h"
#include "editor/matchcount.h"
#include "editor/search.h"

#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// Lets the search run on a plain string. It splits at line feeds alone, so a carriage return stays
// in its line; an empty text is one empty line, and a final line feed adds an empty last one.
class StringLines : public editor::Lines {
public:
    explicit StringLines(const QString& text) : m_lines(text.split(QLatin1Char('\n'))) {}
    int count() const override { return int(m_lines.size()); }
    QString line(int index) const override { return m_lines.at(index); }

private:
    QStringList m_lines;
};

// "line,column" or "line,column wrapped", or "none".
QString show(const editor::Match& m)
{
    // A match tests false when nothing was found, and its position then means nothing.
    if (!m)
        return QStringLiteral("none");
    return QStringLiteral("%1,%2%3").arg(m.line).arg(m.column).arg(m.wrapped ? QStringLiteral(" wrapped") : QString());
}

} // namespace

// A Pattern carries the needle and its rules. The find functions apply it to any Lines, replaceIn
// and countIn to one string, replaceAll to a document, and MatchCounter to a document in slices
// from the event loop. The tests check that they agree on what a match is.
class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void find_data();
    void find();
    void longSearchReportsProgress();
    void refused_data();
    void refused();
    void replaceIn_data();
    void replaceIn();
    void replaceAllIsOneStep();
    void replaceAllInSlicesIsOneStep();
    void replaceAllStopped();
    void regexFind_data();
    void regexFind();
    void badExpression();
    void regexReplace_data();
    void regexReplace();
    void regexReplaceAllKeepsStandIns();
    void counterCountsInSlices();
};

void TestSearch::find_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("expected");
    // The defaults are positional: a row that turns the wrap off must first spell out matchCase
    // and wholeWord.
    auto next = [](const char* name, const char* text, const char* needle, int line, int column, const char* expected,
                   bool matchCase = false, bool wholeWord = false, bool wrap = true, bool forward = true) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(needle) << matchCase << wholeWord << forward
                            << line << column << wrap << QString::fromUtf8(expected);
    };
    // Goes through the same row builder with forward off; the backward rows all ignore case and
    // take parts of words.
    auto previous = [&](const char* name, const char* text, const char* needle, int line, int column,
                        const char* expected, bool wrap = true) {
        next(name, text, needle, line, column, expected, false, false, wrap, false);
    };
    next("at the caret", "abc abc", "abc", 0, 0, "0,0");
    next("after the caret", "abc abc", "abc", 0, 1, "0,4");
    next("on a later line", "x\ny abc", "abc", 0, 0, "1,2");
    // With the first "aa" selected the caret is at 2, and the match at 1, which overlaps the
    // selection, is left out.
    next("overlapping: after the one selected", "aaaa", "aa", 0, 2, "0,2");
    // A match may start at the caret itself, whatever other matches it overlaps.
    next("overlapping: from inside one", "aaaa", "aa", 0, 1, "0,1");
    next("wraps to the top", "abc\nxyz", "abc", 1, 0, "0,0 wrapped");
    next("no wrap asked", "abc\nxyz", "abc", 1, 0, "none", false, false, false);
    // The caret is inside the match at 2, so the way down misses it. After the wrap the search
    // must look far enough past the caret to see the whole word, not stop at column 3.
    next("across the wrap point", "xxabc", "abc", 0, 3, "0,2 wrapped");
    next("the only match, passed", "abc", "abc", 0, 3, "0,0 wrapped");
    next("nothing anywhere", "abc\ndef", "xyz", 1, 1, "none");
    next("case ignored", "ECHO echo", "echo", 0, 0, "0,0");
    next("case kept", "ECHO echo", "echo", 0, 0, "0,5", true);
    // "GRÖSSE" and the space take columns 0 to 6, so the match in its exact case starts at 7.
    next("case kept, non-ASCII", "GRÖSSE größe", "größe", 0, 0, "0,7", true);
    next("case ignored, non-ASCII", "GRÖßE", "größe", 0, 0, "0,0");
    next("whole word", "echoes echo", "echo", 0, 0, "0,7", false, true);
    next("whole word: underscore is part of a word", "my_echo echo", "echo", 0, 0, "0,8", false, true);
    // In "%10" the "%1" at column 2 is followed by a digit, a word character, so it is no whole
    // word. The one at 6 is followed by a semicolon and counts.
    next("whole word: a parameter", "x=%10 %1;", "%1", 0, 0, "0,6", false, true);
    // A boundary is asked for only where the needle itself ends in a word character. "%" is none,
    // so the "a" before it does no harm.
    next("whole word: its non-word end is free", "a%1 b", "%1", 0, 0, "0,1", false, true);
    next("whole word: none", "echoes", "echo", 0, 0, "none", false, true);
    // Backward, a match has to end at or before the caret. From column 4 of "abc abc" the second
    // one, columns 4 to 7, is out, and the first is taken.
    previous("before the caret", "abc abc", "abc", 0, 7, "0,4");
    previous("ends at the caret", "abc abc", "abc", 0, 4, "0,0");
    previous("wraps to the end", "abc abc", "abc", 0, 0, "0,4 wrapped");
    previous("no wrap asked", "abc abc", "abc", 0, 0, "none", false);
    // Of the matches at 0, 1 and 2 the last that ends by column 3 is the one at 1.
    previous("overlapping", "aaaa", "aa", 0, 3, "0,1");
    previous("on an earlier line", "abc\nx", "abc", 1, 0, "0,0");
    // The match covers columns 0 to 3 and the caret is at 1, so it is found after the wrap, across
    // the caret.
    previous("across the wrap point", "abcxx", "abc", 0, 1, "0,0 wrapped");
}

void TestSearch::find()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(bool, forward);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(bool, wrap);
    QFETCH(QString, expected);
    const StringLines lines(text);
    const editor::Pattern pattern(needle, {matchCase, wholeWord});
    const editor::Match m = forward ? editor::findNext(lines, pattern, {line, column}, wrap)
                                    : editor::findPrevious(lines, pattern, {line, column}, wrap);
    QCOMPARE(show(m), expected);
    // Plain text matches at its own length; for expressions regexFind checks the length.
    if (m)
        QCOMPARE(m.length, needle.size());
}

void TestSearch::longSearchReportsProgress()
{
    QStringList many(50000, QStringLiteral("cls"));
    // The one match is on the last line, so the search has to pass all the others first.
    many.last() = QStringLiteral("goto end");
    const StringLines lines(many.join(QLatin1Char('\n')));
    const editor::Pattern pattern(QStringLiteral("goto"), {});
    QList<int> seen;
    // Returning true lets the search go on. A wrong total would stop it, and the line check below
    // would fail.
    const editor::Match m = editor::findNext(lines, pattern, {0, 0}, true, [&](int done, int total) {
        seen << done;
        return total == 50000;
    });
    QCOMPARE(m.line, 49999);
    // Reports come after 20000 lines each; the 10000 left over end without one.
    QCOMPARE(seen, (QList<int>{20000, 40000}));
    // Stopped: nothing is found.
    QVERIFY(!editor::findPrevious(lines, pattern, {49999, 0}, true, [](int, int) { return false; }));
}

void TestSearch::refused_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("problem");
    QTest::newRow("empty") << QString() << int(editor::Pattern::Empty);
    QTest::newRow("line feed") << QStringLiteral("a\nb") << int(editor::Pattern::LineBreak);
    QTest::newRow("carriage return") << QStringLiteral("a\r") << int(editor::Pattern::LineBreak);
    QTest::newRow("not a regular expression") << QStringLiteral("(a") << int(editor::Pattern::BadExpression);
}

void TestSearch::refused()
{
    QFETCH(QString, needle);
    QFETCH(int, problem);
    // "(a" is a fault only as a regular expression, so that option is on for its row alone; as
    // plain text it would be valid.
    const editor::Pattern pattern(needle, {false, false, problem == editor::Pattern::BadExpression});
    QCOMPARE(int(pattern.problem()), problem);
    const StringLines lines(QStringLiteral("a\nb\r\n"));
    // Callers may pass a refused pattern on without a check: the searches find nothing, and
    // replaceAll changes nothing and returns 0.
    QVERIFY(!editor::findNext(lines, pattern, {0, 0}, true));
    QVERIFY(!editor::findPrevious(lines, pattern, {1, 0}, true));
    QTextDocument doc(QStringLiteral("a\nb"));
    QCOMPARE(editor::replaceAll(&doc, pattern, QStringLiteral("x")), 0);
    QCOMPARE(doc.toPlainText(), QStringLiteral("a\nb"));
}

void TestSearch::replaceIn_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("matches");
    // "aaaaa" is taken as aa, aa, a: two matches and a letter left over, giving "bba". Each search
    // goes on after the previous match.
    QTest::newRow("overlapping taken left to right") << "aaaaa" << "aa" << false << "b" << "bba" << 2;
    // Were the inserted "aa" searched as well, each replacement would bring new matches and the
    // loop would not end.
    QTest::newRow("the replacement is not searched again") << "a a" << "a" << false << "aa" << "aa aa" << 2;
    QTest::newRow("case ignored") << "Echo ECHO" << "echo" << false << "@" << "@ @" << 2;
    QTest::newRow("whole words only") << "echo echoes" << "echo" << true << "X" << "X echoes" << 1;
    QTest::newRow("replaced by nothing") << "a-b-c" << "-" << false << "" << "abc" << 2;
    QTest::newRow("no match") << "abc" << "x" << false << "y" << "abc" << 0;
}

void TestSearch::replaceIn()
{
    QFETCH(QString, line);
    QFETCH(QString, needle);
    QFETCH(bool, wholeWord);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    QFETCH(int, matches);
    // Starts at a value no count can have, so the row without a match proves that 0 was really
    // written.
    int count = -1;
    QCOMPARE(editor::replaceIn(line, editor::Pattern(needle, {false, wholeWord}), replacement, count), result);
    QCOMPARE(count, matches);
}

void TestSearch::replaceAllIsOneStep()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("echo a\ncls\necho b & echo c"));
    // Case is ignored, so "ECHO" would match again; a count of 3 shows that replaced text was
    // passed over, also with two matches on one line.
    QCOMPARE(editor::replaceAll(&doc, editor::Pattern(QStringLiteral("echo"), {}), QStringLiteral("ECHO")), 3);
    QCOMPARE(doc.toPlainText(), QStringLiteral("ECHO a\ncls\nECHO b & ECHO c"));
    doc.undo();
    QCOMPARE(doc.toPlainText(), QStringLiteral("echo a\ncls\necho b & echo c"));
    // setPlainText clears the history, so nothing left to undo after one undo means that the three
    // changes made a single step.
    QVERIFY(!doc.isUndoAvailable());
}

void TestSearch::replaceAllInSlicesIsOneStep()
{
    QTextDocument doc;
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral("set X%1=1").arg(i);
    doc.setPlainText(lines.join(QLatin1Char('\n')));
    const QString before = doc.toPlainText();
    QList<int> done;
    // The last argument is the slice, in lines. The callback gets control between slices while the
    // edit is still open, yet the document must end with one undo step.
    const int n = editor::replaceAll(
        &doc, editor::Pattern(QStringLiteral("set"), {}), QStringLiteral("SET"),
        [&](int linesDone, int total) {
            done << linesDone;
            return total == 10;
        },
        3);
    QCOMPARE(n, 10);
    // The first report comes one line short of a full slice, then every 3 lines: 2, 5, 8. The rest
    // of the ten lines ends without a report.
    QCOMPARE(done, (QList<int>{2, 5, 8}));
    QVERIFY(!doc.toPlainText().contains(QLatin1String("set")));
    doc.undo();
    QCOMPARE(doc.toPlainText(), before);
    QVERIFY(!doc.isUndoAvailable());
}

void TestSearch::replaceAllStopped()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("a\na\na\na"));
    // With a slice of 2 the first report comes after one line, and false stops the work there.
    // What was replaced stays, is counted, and is undone as one step.
    const int n = editor::replaceAll(&doc, editor::Pattern(QStringLiteral("a"), {}), QStringLiteral("b"),
                                     [](int, int) { return false; }, 2);
    QCOMPARE(n, 1);
    QCOMPARE(doc.toPlainText(), QStringLiteral("b\na\na\na"));
    doc.undo();
    QCOMPARE(doc.toPlainText(), QStringLiteral("a\na\na\na"));
    QVERIFY(!doc.isUndoAvailable());
}

// "line,column+length", with " wrapped", or "none".
void TestSearch::regexFind_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");
    // Case and whole word come last here, as few rows set them; unlike in find_data the wrap is
    // always on.
    auto row = [](const char* name, const char* text, const char* pattern, int line, int column, const char* expected,
                  bool forward = true, bool matchCase = false, bool wholeWord = false) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(pattern) << matchCase << wholeWord
                            << forward << line << column << QString::fromUtf8(expected);
    };
    row("a label", "echo\n:start here", "^:\\w+", 0, 0, "1,0+6");
    // The caret at 6 is past the start of "%1", so "%~dp0" is next: five characters from column 8,
    // without the "x" behind it.
    row("a parameter", "copy %1 %~dp0x", "%~?[a-z]*[0-9]", 0, 6, "0,8+5");
    row("case ignored", "ECHO", "e.h", 0, 0, "0,0+3");
    row("case kept", "ECHO echo", "e.h", 0, 0, "0,5+3", true, true);
    row("whole word", "echoes echo", "ec\\w+", 0, 0, "0,0+6", true, false, true);
    // The "echo" in "xecho" has a letter before it and is refused; the search goes on and takes
    // the word at 6.
    row("whole word: not inside", "xecho echo", "ec\\w+", 0, 0, "0,6+4", true, false, true);
    row("lengths differ", "a aaa", "a+", 0, 1, "0,2+3");
    // Matches lie at 0, 3 and 6. The last ends at 8, past the caret at 7, so the one at 3 is
    // taken.
    row("backward: the last that ends before", "ab ab ab", "ab", 0, 7, "0,3+2", false);
    row("backward: over lines", "set x\necho", "^s\\w+", 1, 2, "0,0+3", false);
    // An empty match leaves the caret where it was, so accepting one at the caret would return the
    // same place on each further search.
    row("an empty match at the caret is passed", "a\nb", "^", 0, 0, "1,0+0");
    row("an empty match later on the line", "ab", "$", 0, 0, "0,2+0");
    row("backward: an empty match at the caret is passed", "a\nb", "^", 1, 0, "0,0+0", false);
    row("wraps", "x1\ny", "\\d", 1, 0, "0,1+1 wrapped");
    row("nothing", "abc", "\\d", 0, 0, "none");
}

void TestSearch::regexFind()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(bool, forward);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, expected);
    const StringLines lines(text);
    const editor::Pattern p(pattern, {matchCase, wholeWord, true});
    QVERIFY(p.isValid());
    const editor::Match m =
        forward ? editor::findNext(lines, p, {line, column}, true) : editor::findPrevious(lines, p, {line, column}, true);
    // The length is part of the result here, as an expression can match more or fewer characters
    // than it has.
    QCOMPARE(m ? QStringLiteral("%1,%2+%3%4").arg(m.line).arg(m.column).arg(m.length).arg(m.wrapped ? " wrapped" : "")
               : QStringLiteral("none"),
             expected);
}

void TestSearch::badExpression()
{
    const editor::Pattern p(QStringLiteral("a(b"), {false, false, true});
    QCOMPARE(p.problem(), editor::Pattern::BadExpression);
    // Just the start and end of the message are compared; the reason between them is left open.
    QVERIFY(p.problemText().startsWith(QLatin1String("\"a(b\" is not a valid regular expression: ")));
    // Counted from 1: the pattern has three characters, so character 4 is the place after its end,
    // where the closing bracket is missing.
    QVERIFY(p.problemText().endsWith(QLatin1String("(at character 4).")));
    // The same text, not as a regular expression, is fine.
    QVERIFY(editor::Pattern(QStringLiteral("a(b"), {}).isValid());
}

void TestSearch::regexReplace_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("matches");
    // Group 1 is "a" and group 2 is "1", so the swapped replacement gives "SET 1=a".
    QTest::newRow("groups") << "set a=1" << "set (\\w+)=(\\d)" << "SET \\2=\\1" << "SET 1=a" << 1;
    QTest::newRow("the whole match") << "ab" << "\\w" << "[\\0]" << "[a][b]" << 2;
    // After the C++ escapes the replacement holds two backslashes, which stand for one in the
    // result.
    QTest::newRow("a backslash") << "a" << "a" << "\\\\" << "\\" << 1;
    QTest::newRow("no such group: empty") << "a" << "a" << "x\\5y" << "xy" << 1;
    // Backslash and "t" stay as two characters; no tab is made of them.
    QTest::newRow("another escape stays") << "a" << "a" << "\\t" << "\\t" << 1;
    QTest::newRow("a line start") << "echo" << "^" << "REM " << "REM echo" << 1;
    // "x*" matches nothing at 0, 1 and 2, the end included: three insertions. The search must step
    // one letter on after an empty match, or it would stay at 0.
    QTest::newRow("empty matches between letters") << "ab" << "x*" << "-" << "-a-b-" << 3;
}

void TestSearch::regexReplace()
{
    QFETCH(QString, line);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    QFETCH(int, matches);
    int count = -1;
    const editor::Pattern p(pattern, {false, false, true});
    QCOMPARE(editor::replaceIn(line, p, replacement, count), result);
    QCOMPARE(count, matches);
    // Counting and replacing have to agree, empty matches included.
    QCOMPARE(editor::countIn(line, p), matches);
}

void TestSearch::regexReplaceAllKeepsStandIns()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("set a=1\nset bb=22"));
    // The groups are filled in anew for each match: "a=1" becomes "1=a" and "bb=22" becomes
    // "22=bb". "^" matches at the start of each line, not just of the document.
    const int n = editor::replaceAll(&doc, editor::Pattern(QStringLiteral("^set (\\w+)=(\\d+)"), {false, false, true}),
                                     QStringLiteral("set \\2=\\1"));
    QCOMPARE(n, 2);
    QCOMPARE(doc.toPlainText(), QStringLiteral("set 1=a\nset 22=bb"));
    doc.undo();
    QCOMPARE(doc.toPlainText(), QStringLiteral("set a=1\nset bb=22"));
}

void TestSearch::counterCountsInSlices()
{
    QTextDocument doc;
    doc.setPlainText(QStringList(1000, QStringLiteral("echo %1 %2")).join(QLatin1Char('\n')));
    // Declared after the document, so it is destroyed before the document it watches.
    editor::MatchCounter counter(&doc);
    counter.setSliceLines(300);
    QSignalSpy progress(&counter, &editor::MatchCounter::progress);
    QSignalSpy finished(&counter, &editor::MatchCounter::finished);
    counter.start(editor::Pattern(QStringLiteral("%\\d"), {false, false, true}));
    // start returns before the count is done; the slices run from the event loop, which this wait
    // keeps turning.
    QVERIFY(finished.wait(5000));
    // 1000 lines with two matches each. Taking the entry out leaves the spy empty for the next
    // count.
    QCOMPARE(finished.takeFirst().at(0).toLongLong(), 2000);
    // Slices of 300 report at 300, 600 and 900; the last 100 lines end in finished instead.
    QCOMPARE(progress.size(), 3);
    QCOMPARE(progress.at(0).at(0).toInt(), 300);
    // An edit during a count starts it again, on the new text.
    progress.clear();
    counter.start(editor::Pattern(QStringLiteral("%1"), {}));
    // A new cursor stands at the start of the document. The edit comes before the event loop has
    // run again, and adds one match to the 1000.
    QTextCursor(&doc).insertText(QStringLiteral("%1 "));
    QVERIFY(finished.wait(5000));
    // A first result of 1000 would mean that the count begun before the edit had still been
    // delivered.
    QCOMPARE(finished.takeFirst().at(0).toLongLong(), 1001);
    // Stopped: no result comes.
    counter.start(editor::Pattern(QStringLiteral("%1"), {}));
    counter.stop();
    // The wait gives a slice still pending the chance to run, so silence shows that stop cancelled
    // it.
    QVERIFY(!finished.wait(100));
    QVERIFY(!counter.isCounting());
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"

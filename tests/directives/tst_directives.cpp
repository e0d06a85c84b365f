// SPDX-License-Identifier: GPL-3.0-or-later
// The line list and the directive reader and writer, on texts.
#include "directives/batchoptions.h"
#include "directives/stringlist.h"
#include "tests/directives/writebylist.h"

#include <QtTest>

using directives::StringList;
using directives::StringListError;

namespace {

// Item counts from 1, so the loop runs from 1 up to and including Count. It goes through the
// public calls alone, so a test that compares with it also checks that Count and Item agree.
QStringList itemsOf(const StringList& l)
{
    QStringList out;
    for (qsizetype k = 1; k <= l.Count(); ++k)
        out << l.Item(k);
    return out;
}

// Runs f, which must fail with the range error and leave the list as it was.
template <typename F>
void expectRangeError(StringList& l, F f)
{
    // The snapshot is a copy of the items, taken before f runs, so that the last comparison can
    // show a half-done change.
    const QStringList before = itemsOf(l);
    try {
        f();
        // QFAIL records the failure and returns from this helper only. The test that called it
        // goes on with its next line.
        QFAIL("no error");
    } catch (const StringListError& e) {
        // The four operations in rangeErrors share this number and this text, so the error does
        // not tell which of them failed.
        QCOMPARE(e.Number(), 1);
        QCOMPARE(e.Description(), QStringLiteral("Invalid StringList LetItem index"));
    }
    // Reached only after the expected error. A call that throws must not have added, dropped or
    // changed an item first.
    QCOMPARE(itemsOf(l), before);
}

// The line break as a delimiter of two characters. A CR or an LF alone does not match it and stays
// inside its line.
const QString CRLF = QStringLiteral("\r\n");

} // namespace

// Qt Test finds the private slots by itself and runs a slot named with _data first, to fill the
// rows for the slot of the same name. Each test builds its own list or text, so the tests share no
// state and can run alone or in any order.
class TestDirectives : public QObject {
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void newListAndDelimiterChange();
    void findLeft_data();
    void findLeft();
    void add_data();
    void add();
    void addToEmptyListSplits();
    void insert_data();
    void insert();
    void removeAndItem();
    void rangeErrors_data();
    void rangeErrors();
    void selfOverlappingDelimiter_data();
    void selfOverlappingDelimiter();
    void beyondSixteenBits();
    void keepsItsOwnCopies();

    void read_data();
    void read();
    void readLeavesFoundAloneWhenMissing();
    void flags_data();
    void flags();

    void write_data();
    void write();
    void writeLargeTextsChangeOnlyDirectiveLines();
    void writeAgreesWithTheLineList_data();
    void writeAgreesWithTheLineList();
    void writeThenReadUsageWithBreak();
};

// ---------------------------------------------------------------- StringList

void TestDirectives::split_data()
{
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    const QString bar = QStringLiteral("|");
    // The one text that breaks the rule of one item more than there are delimiters: the empty text
    // gives no item at all, where a lone delimiter gives two empty ones.
    QTest::newRow("empty") << bar << QString() << QStringList();
    QTest::newRow("one item") << bar << "abc" << QStringList{"abc"};
    QTest::newRow("two") << bar << "a|b" << QStringList{"a", "b"};
    // Two delimiters make three items. The empty last one is what lets the joined text end in its
    // delimiter again.
    QTest::newRow("final delimiter") << bar << "a|b|" << QStringList{"a", "b", ""};
    QTest::newRow("lone delimiter") << bar << "|" << QStringList{"", ""};
    QTest::newRow("leading delimiter") << bar << "|abc" << QStringList{"", "abc"};
    QTest::newRow("empty middle") << bar << "a||b" << QStringList{"a", "", "b"};
    QTest::newRow("CR LF, final break") << CRLF << "one\r\ntwo\r\n" << QStringList{"one", "two", ""};
    QTest::newRow("CR LF, lone CR and LF stay") << CRLF << "a\rb\nc\r\nd" << QStringList{"a\rb\nc", "d"};
    // The delimiter is matched exactly, so "x" does not cut at "X". FindLeft, in contrast, ignores
    // case.
    QTest::newRow("case counts") << "x" << "aXb" << QStringList{"aXb"};
    QTest::newRow("long non-overlapping delimiter") << "<ab>" << "1<ab>2<ab><ab>" << QStringList{"1", "2", "", ""};
}

// The delimiter is set before the value, because a text is cut by the delimiter in force when it
// is given. The last check is the round trip: joining the items must give the text back unchanged.
void TestDirectives::split()
{
    QFETCH(QString, delimiter);
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    StringList l;
    l.setDelimiter(delimiter);
    l.setValue(text);
    QCOMPARE(l.Count(), items.size());
    QCOMPARE(itemsOf(l), items);
    QCOMPARE(l.Value(), text);
}

// Changing the delimiter does not cut the items again, it only changes how they are joined. "a|b"
// stays two items and then reads "a,b".
void TestDirectives::newListAndDelimiterChange()
{
    StringList l;
    QCOMPARE(l.Delimiter(), QStringLiteral("|"));
    QCOMPARE(l.Count(), 0);
    QCOMPARE(l.Value(), QString());
    l.setValue(QStringLiteral("a|b"));
    l.setDelimiter(QStringLiteral(","));
    QCOMPARE(l.Count(), 2);
    QCOMPARE(l.Value(), QStringLiteral("a,b"));
    QCOMPARE(l.Delimiter(), QStringLiteral(","));
}

void TestDirectives::findLeft_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("target");
    QTest::addColumn<qsizetype>("found");
    const QStringList lines{"@echo off", "REM Title Demo", "rem title second"};
    QTest::newRow("prefix, any case") << lines << "rem title " << qsizetype(2);
    QTest::newRow("whole item") << lines << "@ECHO OFF" << qsizetype(1);
    QTest::newRow("longer than every item") << lines << "REM Title Demo and more" << qsizetype(0);
    QTest::newRow("not at the start") << lines << "Title" << qsizetype(0);
    // An empty target is a prefix of whatever item comes first, so it gives 1. With no items there
    // is nothing to match and the answer is 0.
    QTest::newRow("empty target") << lines << QString() << qsizetype(1);
    QTest::newRow("empty target, empty list") << QStringList() << QString() << qsizetype(0);
    // An item shorter than the target cannot start with it, so the empty first item is passed over
    // and the answer is 2.
    QTest::newRow("empty item skipped") << QStringList{"", "x"} << "X" << qsizetype(2);
    QTest::newRow("accented letters") << QStringList{"été"} << "ÉT" << qsizetype(1);
    // Upper-casing keeps lengths: a sharp s does not become "SS".
    QTest::newRow("sharp s") << QStringList{"straße"} << "STRASS" << qsizetype(0);
}

void TestDirectives::findLeft()
{
    QFETCH(QStringList, items);
    QFETCH(QString, target);
    QFETCH(qsizetype, found);
    StringList l;
    l.setDelimiter(CRLF);
    // Joining no items gives the empty text, which the list takes as no items, so the empty list
    // row really tests an empty list. The items "" and "x" join to a break and an x, which is cut
    // back into two.
    l.setValue(items.join(CRLF));
    QCOMPARE(l.FindLeft(target), found);
}

void TestDirectives::add_data()
{
    QTest::addColumn<std::optional<qsizetype>>("pos");
    QTest::addColumn<std::optional<bool>>("before");
    QTest::addColumn<QStringList>("items");
    const std::optional<qsizetype> none;
    const std::optional<bool> noBefore;
    // Without a word on the side, Add puts the new item after the position. Insert does the
    // opposite and goes before it.
    QTest::newRow("pos 1") << std::optional<qsizetype>(1) << noBefore << QStringList{"a", "x", "b"};
    QTest::newRow("no pos") << none << noBefore << QStringList{"a", "b", "x"};
    QTest::newRow("no pos, before ignored") << none << std::optional<bool>(true) << QStringList{"a", "b", "x"};
    QTest::newRow("pos 1 before") << std::optional<qsizetype>(1) << std::optional<bool>(true)
                                  << QStringList{"x", "a", "b"};
    // After position 0 means the front, the same place as before position 1.
    QTest::newRow("pos 0") << std::optional<qsizetype>(0) << noBefore << QStringList{"x", "a", "b"};
    QTest::newRow("pos 2 after") << std::optional<qsizetype>(2) << std::optional<bool>(false)
                                 << QStringList{"a", "b", "x"};
    // Position 3 is one past the last of two items, so before it is the end of the list.
    QTest::newRow("pos 3 before") << std::optional<qsizetype>(3) << std::optional<bool>(true)
                                  << QStringList{"a", "b", "x"};
    // Outside the list: the nearer end.
    QTest::newRow("pos far below") << std::optional<qsizetype>(-5) << noBefore << QStringList{"x", "a", "b"};
    // Add takes any position and moves it to the nearer end: -5 acts as the front and 40 as the
    // end. Item, setItem, Remove and Insert fail on such an index instead.
    QTest::newRow("pos far above") << std::optional<qsizetype>(40) << noBefore << QStringList{"a", "b", "x"};
}

void TestDirectives::add()
{
    QFETCH(std::optional<qsizetype>, pos);
    QFETCH(std::optional<bool>, before);
    QFETCH(QStringList, items);
    StringList l;
    l.setValue(QStringLiteral("a|b"));
    l.Add(QStringLiteral("x"), pos, before);
    QCOMPARE(itemsOf(l), items);
}

void TestDirectives::addToEmptyListSplits()
{
    StringList l;
    // Adding an empty text to an empty list leaves it empty, because the text is cut as setValue
    // would cut it and that gives no items.
    l.Add(QString(), 1);
    QCOMPARE(l.Count(), 0);
    // On an empty list the position and the side do not matter: 7 is far outside, yet the two
    // pieces simply become items 1 and 2.
    l.Add(QStringLiteral("p|q"), 7, true);
    QCOMPARE(itemsOf(l), (QStringList{"p", "q"}));
    // Only an empty list splits: later adds keep the delimiter inside the item.
    l.Add(QStringLiteral("r|s"));
    QCOMPARE(itemsOf(l), (QStringList{"p", "q", "r|s"}));
}

void TestDirectives::insert_data()
{
    QTest::addColumn<qsizetype>("index");
    QTest::addColumn<std::optional<bool>>("before");
    QTest::addColumn<QStringList>("items");
    // Insert takes the index by reference and leaves it on the new item. Placed after item 2, the
    // new item is number 3 and the index moves from 2 to 3; placed before it, the new item takes
    // number 2 and the index stays.
    QTest::addColumn<qsizetype>("indexAfter");
    QTest::newRow("default before") << qsizetype(2) << std::optional<bool>() << QStringList{"a", "x", "b", "c"}
                                    << qsizetype(2);
    QTest::newRow("after") << qsizetype(2) << std::optional<bool>(false) << QStringList{"a", "b", "x", "c"}
                           << qsizetype(3);
    QTest::newRow("after the last") << qsizetype(3) << std::optional<bool>(false)
                                    << QStringList{"a", "b", "c", "x"} << qsizetype(4);
    QTest::newRow("before the first") << qsizetype(1) << std::optional<bool>(true)
                                      << QStringList{"x", "a", "b", "c"} << qsizetype(1);
}

void TestDirectives::insert()
{
    QFETCH(qsizetype, index);
    QFETCH(std::optional<bool>, before);
    QFETCH(QStringList, items);
    QFETCH(qsizetype, indexAfter);
    StringList l;
    l.setValue(QStringLiteral("a|b|c"));
    l.Insert(index, QStringLiteral("x"), before);
    QCOMPARE(itemsOf(l), items);
    // Here index is the caller's variable as Insert left it, no longer the value fetched from the
    // row.
    QCOMPARE(index, indexAfter);
}

void TestDirectives::removeAndItem()
{
    StringList l;
    l.setValue(QStringLiteral("a|b|c"));
    l.setItem(2, QStringLiteral("B"));
    QCOMPARE(l.Item(2), QStringLiteral("B"));
    // The items behind a removed one move down by one: B becomes item 1 and c item 2. That is why
    // the next two calls remove 2 and then 1; the other way round, index 2 would be out of range.
    l.Remove(1);
    QCOMPARE(itemsOf(l), (QStringList{"B", "c"}));
    l.Remove(2);
    l.Remove(1);
    QCOMPARE(l.Count(), 0);
    QCOMPARE(l.Value(), QString());

    // One empty item joins to the empty text.
    l.setValue(QStringLiteral("x"));
    // The item is emptied with setItem because setValue with an empty text would leave no item.
    // Value is empty in both cases, so only Count tells a list of one empty item from an empty
    // list.
    l.setItem(1, QString());
    QCOMPARE(l.Count(), 1);
    QCOMPARE(l.Value(), QString());
}

void TestDirectives::rangeErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qsizetype>("index");
    // Four operations with four indexes each make 16 rows. With two items the valid indexes are 1
    // and 2, so 0, 3 and -1 lie just outside; on the empty list even 1 does.
    for (const char* op : {"Item", "setItem", "Remove", "Insert"}) {
        QTest::addRow("%s 0", op) << "a|b" << op << qsizetype(0);
        QTest::addRow("%s count+1", op) << "a|b" << op << qsizetype(3);
        QTest::addRow("%s negative", op) << "a|b" << op << qsizetype(-1);
        QTest::addRow("%s on empty list", op) << "" << op << qsizetype(1);
    }
}

void TestDirectives::rangeErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, operation);
    QFETCH(qsizetype, index);
    StringList l;
    l.setValue(text);
    // Insert needs a variable it can change. The copy keeps index as it was, so the two can be
    // compared after the failure.
    qsizetype var = index;
    expectRangeError(l, [&] {
        if (operation == QLatin1String("Item"))
            (void)l.Item(index);
        else if (operation == QLatin1String("setItem"))
            l.setItem(index, QStringLiteral("x"));
        else if (operation == QLatin1String("Remove"))
            l.Remove(index);
        else
            l.Insert(var, QStringLiteral("x"), false);
    });
    QCOMPARE(var, index);   // a failed Insert does not move the caller's index
}

void TestDirectives::selfOverlappingDelimiter_data()
{
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    // The first pair of bars is cut and the search goes on behind it, so the third bar has no
    // partner left and belongs to the next item.
    QTest::newRow("three bars") << "||" << "a|||b" << QStringList{"a", "|b"};
    QTest::newRow("only bars, odd") << "||" << "|||" << QStringList{"", "|"};
    QTest::newRow("only bars, even") << "||" << "||||" << QStringList{"", "", ""};
    // The delimiter stands at offsets 1 and 3 of the text, but the two share a letter. The cut at
    // 1 uses offsets 1 to 3, the search resumes at 4, and "bay" is left whole.
    QTest::newRow("aba") << "aba" << "xababay" << QStringList{"x", "bay"};
    QTest::newRow("ends inside an occurrence") << "aa" << "baaa" << QStringList{"b", "a"};
}

// Non-overlapping occurrences from the left are cut; the pieces always join back to the text.
void TestDirectives::selfOverlappingDelimiter()
{
    QFETCH(QString, delimiter);
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    StringList l;
    l.setDelimiter(delimiter);
    l.setValue(text);
    QCOMPARE(itemsOf(l), items);
    QCOMPARE(l.Value(), text);
}

void TestDirectives::beyondSixteenBits()
{
    // 100,000 items, and a delimiter beyond the 32767th character: nothing cut or wrapped.
    QStringList lines;
    for (int i = 0; i < 100000; ++i)
        lines << QString::number(i);
    // The joined text has 688,888 characters: 488,890 digits and 99,999 breaks of two. Both the
    // number of items and the offsets in the text go past what 16 bits hold.
    const QString text = lines.join(CRLF);
    StringList l;
    l.setDelimiter(CRLF);
    l.setValue(text);
    QCOMPARE(l.Count(), qsizetype(100000));
    QCOMPARE(l.Item(100000), QStringLiteral("99999"));
    // Item n holds the number n-1, so "99998" is item 99999.
    QCOMPARE(l.FindLeft(QStringLiteral("99998")), qsizetype(99999));
    QCOMPARE(l.Value(), text);

    const QString longLine(100000, QLatin1Char('x'));
    l.setValue(longLine + CRLF + QStringLiteral("tail"));
    QCOMPARE(l.Count(), qsizetype(2));
    QCOMPARE(l.Item(1).size(), qsizetype(100000));
    QCOMPARE(l.Item(2), QStringLiteral("tail"));
}

void TestDirectives::keepsItsOwnCopies()
{
    // Texts that only refer to someone else's characters, changed after they were given.
    QChar buffer[] = {u'a', u'|', u'b'};
    StringList l;
    // fromRawData makes a string that points into the buffer without copying it. The list must
    // copy the characters, or the writes to both buffers further down would show in its items.
    l.setValue(QString::fromRawData(buffer, 3));
    QChar other[] = {u'x', u'y'};
    l.Add(QString::fromRawData(other, 2), 1);
    buffer[0] = u'!';
    other[0] = u'!';
    QCOMPARE(l.Value(), QStringLiteral("a|xy|b"));

    // Many texts of its own, and a caller's text changed after the split.
    QString text = QStringLiteral("first|last");
    l.setValue(text);
    text[0] = u'F';
    for (int i = 0; i < 2000; ++i) {
        // Set anew in each round, since Insert may move it. Going in before item 2 keeps it at 2
        // and pushes the earlier numbers down, so the newest stands first: 1999 at item 2, and 0
        // at item 2001, just before "last".
        qsizetype at = 2;
        l.Insert(at, QString::number(i));
        l.setItem(1, QStringLiteral("first%1").arg(i));
    }
    QCOMPARE(l.Count(), qsizetype(2002));
    QCOMPARE(l.Item(1), QStringLiteral("first1999"));
    QCOMPARE(l.Item(2), QStringLiteral("1999"));
    QCOMPARE(l.Item(2001), QStringLiteral("0"));
    QCOMPARE(l.Item(2002), QStringLiteral("last"));
}

// ---------------------------------------------------------------- the reader

void TestDirectives::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("value");
    const QString title = directives::TitleTag;
    // The value starts right behind the tag, whose final blank is part of it, and ends before the
    // first CR, LF or tab, or at the end of the text.
    QTest::newRow("at line start") << "@echo off\r\nREM TITLE Demo\r\n" << title << "Demo";
    QTest::newRow("any case, value as written") << "rem title old Value" << title << "old Value";
    QTest::newRow("blanks belong to the value") << "REM TITLE  X \r\n" << title << " X ";
    QTest::newRow("up to a tab") << "REM TITLE a\tb" << title << "a";
    QTest::newRow("up to a lone LF") << "REM TITLE a\nb" << title << "a";
    QTest::newRow("to the end") << "x\r\nREM TITLE last" << title << "last";
    // The reader finds a tag anywhere in the text. The writer looks at the start of lines only, as
    // its own rows show.
    QTest::newRow("not at line start") << "@REM TITLE Old\r\n" << title << "Old";
    QTest::newRow("inside a command") << "ECHO REM PAUSE YES\r\n" << directives::PauseTag << "YES";
    QTest::newRow("first occurrence") << "REM TITLE one\r\nREM TITLE two" << title << "one";
    // A directive with nothing behind it still counts as found. The search stops there and does
    // not go on to the second title.
    QTest::newRow("empty value") << "REM TITLE \r\nREM TITLE two" << title << "";
    QTest::newRow("high characters kept") << "REM TITLE ÄÖü €" << title << "ÄÖü €";
    // A sharp s before the tag must not shift where the value is cut.
    QTest::newRow("sharp s before tag") << "ßß REM TITLE Demo" << title << "Demo";
    QTest::newRow("tag in any case") << "REM TITLE x" << "rem Title " << "x";
    QTest::newRow("tag starts with a non-letter") << "x @rem y" << "@REM " << "y";
    // Case is compared by upper-casing single characters, so a letter outside ASCII can match an
    // ASCII one when that is its capital.
    QTest::newRow("a long s upper-cases to S") << "a ſet v" << "SET " << "v";
    QTest::newRow("a dotless i upper-cases to I") << "ıf 1" << "IF " << "1";
    // The search must go on after a near miss: "rEM;" agrees for three letters and fails on the
    // fourth character, and the match is the later "Rem ".
    QTest::newRow("candidates of both cases") << "r R rEM; Rem x" << "REM " << "x";
}

void TestDirectives::read()
{
    QFETCH(QString, text);
    QFETCH(QString, tag);
    QFETCH(QString, value);
    bool found = false;
    QCOMPARE(directives::ReadBatchOption(text, tag, found), value);
    QVERIFY(found);
}

// The reader sets found on a hit and does not clear it on a miss, so a caller has to give it a
// starting value. Both starting values are tried, as a reader that always wrote false would pass
// with only one.
void TestDirectives::readLeavesFoundAloneWhenMissing()
{
    for (bool before : {false, true}) {
        bool found = before;
        // Without its final blank the tag is not there.
        QCOMPARE(directives::ReadBatchOption(QStringLiteral("REM TITLE\r\nx"), directives::TitleTag, found),
                 QString());
        QCOMPARE(found, before);
    }
    // Beyond the 32767th character, and a value longer than that.
    const QString pad(40000, QLatin1Char('.'));
    const QString value(50000, QLatin1Char('v'));
    bool found = false;
    // The tag starts at offset 40,002 and the value at 40,012, with 50,000 characters up to the
    // break.
    QCOMPARE(directives::ReadBatchOption(pad + QStringLiteral("\r\nrem usage ") + value + CRLF, directives::UsageTag,
                                         found),
             value);
    QVERIFY(found);
}

void TestDirectives::flags_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("on");
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("YES") << "YES" << true;
    QTest::newRow("Yes") << "Yes" << true;
    // The word must match whole, in any case, and is not trimmed. As the reader keeps blanks in
    // the value, a blank behind YES in the text turns the flag off.
    QTest::newRow("trailing blank") << "YES " << false;
    QTest::newRow("leading blank") << " YES" << false;
    QTest::newRow("Y") << "Y" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("No") << "No" << false;
}

void TestDirectives::flags()
{
    QFETCH(QString, value);
    QFETCH(bool, on);
    QCOMPARE(directives::isOn(value), on);
}

// ---------------------------------------------------------------- the writer

void TestDirectives::write_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("usage");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("uppercase");
    QTest::addColumn<QString>("result");
    // Empty values and cleared flags add no lines when the text has none for them.
    QTest::newRow("empty, nothing set") << "" << "" << "" << false << false << "";
    QTest::newRow("empty, all set") << "" << "Demo" << "demo file" << true << true
                                    << "REM Uppercase Yes\r\nREM Title Demo\r\nREM Usage demo file\r\nREM Pause Yes";
    QTest::newRow("new lines go second") << "@ECHO OFF\r\necho hi\r\n" << "Demo" << "" << true << false
                                         << "@ECHO OFF\r\nREM Title Demo\r\nREM Pause Yes\r\necho hi\r\n";
    QTest::newRow("replaced at its place, any case") << "a\r\nb\r\nrem TITLE old\r\nc" << "new" << "" << false
                                                     << false << "a\r\nb\r\nREM Title new\r\nc";
    // An empty title takes the line out together with its break. The second title line then stays
    // as it was, in its own case.
    QTest::newRow("emptied title removes the first line only")
        << "a\r\nRem Title one\r\nx\r\nREM TITLE two" << "" << "" << false << false << "a\r\nx\r\nREM TITLE two";
    // A cleared flag whose line exists is written as No, while an emptied title removes its line.
    QTest::newRow("cleared flags become No") << "a\r\nrem pause yes\r\nREM UPPERCASE YES" << "" << "" << false
                                             << false << "a\r\nREM Pause No\r\nREM Uppercase No";
    QTest::newRow("nothing changed still rewrites case") << "rem pause yes" << "" << "" << true << false
                                                         << "REM Pause Yes";
    QTest::newRow("tag without its blank is not a directive")
        << "a\r\nREM TITLE" << "T" << "" << false << false << "a\r\nREM Title T\r\nREM TITLE";
    // The @ keeps the line from starting with the tag, so it is left alone and a new line goes in
    // below the first.
    QTest::newRow("not at line start is not seen") << "@REM TITLE Old\r\nb" << "New" << "" << false << false
                                                   << "@REM TITLE Old\r\nREM Title New\r\nb";
    QTest::newRow("blank before REM is not seen") << " REM Pause Yes" << "" << "" << true << false
                                                  << " REM Pause Yes\r\nREM Pause Yes";
    QTest::newRow("usage with a break") << "a" << "" << "one\r\ntwo" << false << false
                                        << "a\r\nREM Usage one\r\ntwo";
    // The text counts as two lines, "a" and an empty one. The title goes between them, which keeps
    // the break at the end.
    QTest::newRow("final break kept") << "a\r\n" << "T" << "" << false << false << "a\r\nREM Title T\r\n";
    QTest::newRow("only a break") << "\r\n" << "T" << "" << false << false << "\r\nREM Title T\r\n";
    QTest::newRow("lone CR and LF stay inside lines") << "a\rb\nc\r\nREM Usage u" << "" << "v" << false << false
                                                      << "a\rb\nc\r\nREM Usage v";
    QTest::newRow("removing the only line") << "REM Title x" << "" << "" << false << false << "";
}

void TestDirectives::write()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, usage);
    QFETCH(bool, pause);
    QFETCH(bool, uppercase);
    QFETCH(QString, result);
    QCOMPARE(directives::WriteBatchOptions(text, title, usage, pause, uppercase), result);
}

void TestDirectives::writeLargeTextsChangeOnlyDirectiveLines()
{
    QStringList lines;
    for (int i = 0; i < 100000; ++i)
        lines << QStringLiteral("echo %1").arg(i);
    lines[70000] = QStringLiteral("rem usage old");
    // The empty last item makes the joined text end in a break, which the writer has to keep.
    lines << QString();
    const QString text = lines.join(CRLF);

    QStringList expected = lines;
    // The usage line is set before the title is inserted. The insert moves it to 70001, so in the
    // other order index 70000 would hit the wrong line.
    expected[70000] = QStringLiteral("REM Usage new");
    expected.insert(1, QStringLiteral("REM Title T"));
    QCOMPARE(directives::WriteBatchOptions(text, QStringLiteral("T"), QStringLiteral("new"), false, false),
             expected.join(CRLF));

    // One line of 100,000 characters, with the directive after it.
    const QString longLine(100000, QLatin1Char('x'));
    QCOMPARE(directives::WriteBatchOptions(longLine + QStringLiteral("\r\nRem Pause no"), QString(), QString(), true,
                                           false),
             longLine + QStringLiteral("\r\nREM Pause Yes"));
}

// Texts made of lines that are, or nearly are, directive lines, in every order, against the
// writer told by its list of lines; and the same text read in pieces of whole lines.
void TestDirectives::writeAgreesWithTheLineList_data()
{
    QTest::addColumn<QString>("text");
    const QStringList shapes = {QString(), QStringLiteral("@echo off"), QStringLiteral("rem title a"),
                                QStringLiteral("REM TITLE b"), QStringLiteral("Rem Usage u"), QStringLiteral("rem usage "),
                                QStringLiteral("rem pause yes"), QStringLiteral("REM PAUSE NO"),
                                QStringLiteral("rem uppercase yes"), QStringLiteral("REM Title"), QStringLiteral(" rem title x"),
                                QStringLiteral("a\rb"), QStringLiteral("c\nrem title y"), QStringLiteral("REM Title T")};
    // A fixed seed gives the same texts on each run, so a failing row can be run again by its
    // number.
    quint32 seed = 12345;
    const auto next = [&seed](quint32 below) {
        // Unsigned arithmetic wraps at 32 bits by definition, which this generator relies on. The
        // upper half is used because the low bits of such a generator repeat after few steps.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    for (int row = 0; row < 400; ++row) {
        QStringList lines;
        // From 0 to 6 lines. No lines at all gives the empty text.
        const int count = int(next(7));
        for (int k = 0; k < count; ++k)
            lines << shapes[qsizetype(next(quint32(shapes.size())))];
        QTest::addRow("%d", row) << lines.join(CRLF);
    }
    QTest::addRow("empty") << QString();
    QTest::addRow("only a break") << CRLF;
}

void TestDirectives::writeAgreesWithTheLineList()
{
    QFETCH(QString, text);
    struct Values {
        QString title, usage;
        bool pause, uppercase;
    };
    const Values values[] = {{QString(), QString(), false, false},    {QStringLiteral("T"), QString(), true, false},
                             {QString(), QStringLiteral("u"), false, true}, {QStringLiteral("T"), QStringLiteral("u"), true, true},
                             {QStringLiteral("new"), QStringLiteral("one\r\ntwo"), false, false},
                             {QString(), QStringLiteral("x\r\nRem Title y"), true, false},
                             // Added to an empty text, the usage is cut at its break, and the
                             // title then finds the line after it.
                             {QString(), QStringLiteral("x\r\nRem Title y"), false, false},
                             {QStringLiteral("T"), QStringLiteral("x\r\nRem Title y"), false, false}};
    for (const Values& v : values) {
        // The plain writer that works on a list of lines sets the expected result. The direct
        // writer and the list of changes are both held against it.
        const QString expected = tests::writeByList(text, v.title, v.usage, v.pause, v.uppercase);
        QCOMPARE(directives::WriteBatchOptions(text, v.title, v.usage, v.pause, v.uppercase), expected);

        // Read a line at a time, the changes made to the text give the same.
        directives::DirectiveLines lines;
        for (qsizetype at = 0; at < text.size();) {
            // A negative answer means no further break. For "a", a break and "b", the first piece
            // ends at offset 3 and the second at 4, the end of the text.
            const qsizetype end = editor::nextBreak(text, at);
            const qsizetype stop = end < 0 ? text.size() : end + 2;
            // Each piece carries its own break, so a CR LF pair is not split over two reads. An
            // empty text leads to no read at all.
            lines.read(QStringView(text).mid(at, stop - at));
            at = stop;
        }
        // The count must also hold for a text that ends in a break, where the empty last line is
        // not passed as a piece of its own.
        QCOMPARE(lines.count(), editor::lineCount(text));
        const std::vector<editor::LineChange> changes =
            directives::batchOptionChanges(lines, v.title, v.usage, v.pause, v.uppercase);
        QCOMPARE(editor::changeLines(text, changes), expected);
        // The changes are empty exactly when the text would stay the same, so an empty list can be
        // taken as nothing to do.
        QCOMPARE(changes.empty(), expected == text);
    }
}

void TestDirectives::writeThenReadUsageWithBreak()
{
    const QString written = directives::WriteBatchOptions(QStringLiteral("a"), QString(), QStringLiteral("one\r\ntwo"),
                                                          false, false);
    bool found = false;
    // The break inside the usage is written as it is, so "two" becomes a line of its own. The
    // reader stops at the CR and gives back only the first part.
    QCOMPARE(directives::ReadBatchOption(written, directives::UsageTag, found), QStringLiteral("one"));
}

// No application object is made: these tests work on strings alone and need no event loop.
QTEST_APPLESS_MAIN(TestDirectives)
#include "tst_directives.moc"

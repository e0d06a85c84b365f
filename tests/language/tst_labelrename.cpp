// SPDX-License-Identifier: GPL-3.0-or-later
// Rename Label and Find References on texts: the label the caret names, the spans a new name
// replaces (the text after the rename), the jumps listed, and the names refused.
#include "language/labelrename.h"

#include <QtTest>

using namespace language;

// Most tests here read the one sample below through scriptOf and name places in it by line and
// column, both from 0. labelAt answers for a caret position, renameSpans gives the pieces to
// replace, referencesOf lists the jumps, and renameRefusal gives the message for a bad name, or an
// empty one.
class TestLabelRename : public QObject {
    Q_OBJECT
private slots:
    void labelAtCaret_data();
    void labelAtCaret();
    void rename_data();
    void rename();
    void references();
    void refusals_data();
    void refusals();
};

namespace {

const QString Text = QStringLiteral(
    "@echo off\n"                       // 0
    ":Loop\n"                           // 1
    "goto loop\n"                       // 2
    "if x==y GOTO :LOOP\n"              // 3
    "call :loop arg & goto next\n"      // 4
    "goto %where%\n"                    // 5
    "echo goto loop\n"                  // 6
    "rem goto loop\n"                   // 7
    ":next\n"                           // 8
    "goto :eof\n"                       // 9
    "(goto loop)\n");                   // 10

Script scriptOf(const QString& text)
{
    Script s;
    s.setText(text, u"\n");
    return s;
}

// The text with every span replaced, from the last to the first.
QString renamed(const QString& text, const std::vector<TextEdit>& spans, const QString& name)
{
    QStringList lines = text.split(u'\n');
    // Going backwards keeps the columns of the spans still to come valid: "again" is one letter
    // longer than "loop", so a replacement moves all that follows it on the line. This needs the
    // spans in ascending order.
    for (auto it = spans.rbegin(); it != spans.rend(); ++it)
        lines[it->line].replace(it->column, it->length, name);
    return lines.join(u'\n');
}

} // namespace

void TestLabelRename::labelAtCaret_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    // The name comes back as the label line spells it, "Loop", even with the caret on "loop" or
    // "LOOP".
    QTest::addColumn<QString>("expected");   // empty: none
    QTest::addColumn<bool>("defined");
    QTest::newRow("on the label") << 1 << 3 << "Loop" << true;
    QTest::newRow("on its colon") << 1 << 0 << "Loop" << true;
    QTest::newRow("on a goto's target") << 2 << 6 << "Loop" << true;
    // The target covers columns 5 to 8; column 9, just behind its last letter, still counts, as a
    // caret stands between characters.
    QTest::newRow("at a target's end") << 2 << 9 << "Loop" << true;
    QTest::newRow("goto colon target") << 3 << 15 << "Loop" << true;
    QTest::newRow("call target") << 4 << 7 << "Loop" << true;
    // Column 23 is inside "next", which starts at 22 behind the "&"; the call earlier on the line
    // must not be taken for it.
    QTest::newRow("second jump of a line") << 4 << 23 << "next" << true;
    QTest::newRow("on the command word") << 2 << 1 << "" << false;
    QTest::newRow("computed") << 5 << 7 << "" << false;
    QTest::newRow("echo text") << 6 << 11 << "" << false;
    QTest::newRow("goto eof") << 9 << 7 << "" << false;
    QTest::newRow("no such label") << 0 << 0 << "" << false;
}

void TestLabelRename::labelAtCaret()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, expected);
    QFETCH(bool, defined);
    const Script s = scriptOf(Text);
    const auto at = labelAt(s, line, Text.split(u'\n')[line], column);
    // No result is turned into an empty name, which is what the rows without a label expect; their
    // value for "defined" is then not compared.
    QCOMPARE(at ? at->name : QString(), expected);
    if (at)
        QCOMPARE(at->defined, defined);
}

void TestLabelRename::rename_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    // The colon is not part of a span: "GOTO :LOOP" becomes "GOTO :again", while "goto loop" gets
    // no colon. The computed jump, the echo text and the remark stay as they are.
    QTest::newRow("every jump, case ignored") << Text << "Loop"
        << QStringLiteral("@echo off\n:again\ngoto again\nif x==y GOTO :again\ncall :again arg & goto next\n"
                          "goto %where%\necho goto loop\nrem goto loop\n:next\ngoto :eof\n(goto again)\n");
    QTest::newRow("the other label alone") << Text << "NEXT"
        << QStringLiteral("@echo off\n:Loop\ngoto loop\nif x==y GOTO :LOOP\ncall :loop arg & goto again\n"
                          "goto %where%\necho goto loop\nrem goto loop\n:again\ngoto :eof\n(goto loop)\n");
    QTest::newRow("label with a comment after") << QStringLiteral(":a rem x\ngoto a") << "a"
                                                << QStringLiteral(":again rem x\ngoto again");
    QTest::newRow("call of another case") << QStringLiteral(":Sub\ncall :SUB 1") << "sub"
                                          << QStringLiteral(":again\ncall :again 1");
    // Names match as a whole, so renaming "a" leaves ":ab" and the jump to it alone.
    QTest::newRow("a longer name left") << QStringLiteral(":a\n:ab\ngoto ab\ngoto a") << "a"
                                        << QStringLiteral(":again\n:ab\ngoto ab\ngoto again");
}

void TestLabelRename::rename()
{
    QFETCH(QString, text);
    QFETCH(QString, label);
    QFETCH(QString, expected);
    const Script s = scriptOf(text);
    const QStringList lines = text.split(u'\n');
    // The lines are fetched by number through the callback; value() gives an empty string for a
    // number outside the list.
    const auto spans = renameSpans(s, label, [&](int n) { return lines.value(n); });
    QCOMPARE(renamed(text, spans, QStringLiteral("again")), expected);
}

void TestLabelRename::references()
{
    const Script s = scriptOf(Text);
    QList<int> lines;
    for (const Jump& j : referencesOf(s, u"LOOP"))
        lines << j.line;
    QCOMPARE(lines, (QList<int>{2, 3, 4, 10}));
    QVERIFY(referencesOf(s, u"missing").empty());
}

void TestLabelRename::refusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");   // empty: taken
    const QString bad = QStringLiteral("A label's name cannot hold a blank or any of + : & | < > ( ) \".");
    QTest::newRow("fine") << "again" << "";
    // Changing only the letter case is allowed, because the one label it matches is the label
    // being renamed.
    QTest::newRow("its own name in other letters") << "LOOP" << "";
    QTest::newRow("empty") << "" << "Type a name for the label.";
    QTest::newRow("blank") << "a b" << bad;
    QTest::newRow("tab") << "a\tb" << bad;
    // One row for each refused character, placed between two letters: "+" is tried as "a+b".
    for (const char* c : {"+", ":", "&", "|", "<", ">", "(", ")", "\""})
        QTest::addRow("with %s", c) << QStringLiteral("a%1b").arg(QLatin1String(c)) << bad;
    // The message quotes the label as the text spells it, ":next", not as it was typed.
    QTest::newRow("another label") << "Next" << "There is already a label :next in this batch file.";
}

void TestLabelRename::refusals()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QCOMPARE(renameRefusal(scriptOf(Text), u"Loop", name), message);
}

// These tests work on text alone, so no application object is made.
QTEST_APPLESS_MAIN(TestLabelRename)
#include "tst_labelrename.moc"

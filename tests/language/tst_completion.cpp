// SPDX-License-Identifier: GPL-3.0-or-later
// Completion's places and choices: a text, the caret in it ("|"), and what the list offers.
#include "language/completion.h"

#include <QtTest>

using namespace language;

// Checks completion in two steps: where the caret stands and what is offered there. choices()
// appends a row's line to the fixed script in Text, loads the whole into a Script, asks
// completionPlace() for the kind of place, then passes that place with the script's labels and
// variables to completionChoices(). insertedText() tests completionText() on its own, with a
// hand-made place. Since Text supplies the label and variable names, a change to it alters the
// expected lists.
class TestCompletion : public QObject {
    Q_OBJECT
private slots:
    void choices_data();
    void choices();
    void insertedText_data();
    void insertedText();
};

namespace {

// The second :start repeats a label, and NAME repeats name in other capitals; each is offered
// once, in the spelling that comes first.
const QString Text = QStringLiteral(
    "@echo off\r\n"
    "set name=x\r\n"
    "set \"Path2=y\"\r\n"
    "set /a count=1\r\n"
    "set NAME=again\r\n"
    ":start\r\n"
    ":Stop\r\n"
    ":other\r\n"
    ":start\r\n");

struct Caret {
    QString text;
    int line = 0;
    int column = 0;
};

// The text with its line "|" marks put at the end.
Caret withLine(const QString& marked)
{
    Caret c;
    const int bar = int(marked.indexOf(u'|'));
    QString line = marked;
    line.remove(bar, 1);
    c.text = Text + line;
    // Nine line ends come before the added line, so its index, counted from 0, is 9.
    c.line = int(Text.count(QStringLiteral("\r\n")));
    c.column = bar;
    return c;
}

} // namespace

void TestCompletion::choices_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("expected");
    const int L = CompletionPlace::Labels, C = CompletionPlace::Commands, V = CompletionPlace::Variables,
              N = CompletionPlace::None;
    QTest::newRow("goto blank") << "goto |" << L << QStringList{"start", "Stop", "other"};
    QTest::newRow("goto letter") << "goto s|" << L << QStringList{"start", "Stop"};
    QTest::newRow("goto case ignored") << "GOTO ST|" << L << QStringList{"start", "Stop"};
    // Names that begin with the typed letters come first, then those that merely hold them: other
    // before Stop, though Stop is earlier in the script.
    QTest::newRow("goto colon") << "goto :o|" << L << QStringList{"other", "Stop"};
    QTest::newRow("goto holds") << "goto th|" << L << QStringList{"other"};
    QTest::newRow("call colon") << "call :|" << L << QStringList{"start", "Stop", "other"};
    QTest::newRow("call colon letter") << "call :st|" << L << QStringList{"start", "Stop"};
    QTest::newRow("goto after if") << "if x==y goto s|" << L << QStringList{"start", "Stop"};
    QTest::newRow("goto in block") << "(goto ot|" << L << QStringList{"other"};
    QTest::newRow("goto whole name") << "goto other|" << L << QStringList{};
    // Commands match at their start only: cls holds an s too but is not offered.
    QTest::newRow("call: a command") << "call s|" << C << QStringList{"set", "setlocal", "shift", "start"};
    QTest::newRow("goto computed") << "goto %x%|" << N << QStringList{};
    QTest::newRow("goto done") << "goto start |" << N << QStringList{};
    QTest::newRow("command typed in full") << "goto|" << C << QStringList{};
    // A complete command offers nothing, not even SETLOCAL, which begins with it.
    QTest::newRow("command typed in full, longer ones") << "set|" << C << QStringList{};
    QTest::newRow("command") << "ec|" << C << QStringList{"echo"};
    // The choice follows the capitals of what was typed.
    QTest::newRow("command upper") << "SETL|" << C << QStringList{"SETLOCAL"};
    QTest::newRow("command after @") << "@cl|" << C << QStringList{"cls"};
    QTest::newRow("command after &") << "echo a & ch|" << C << QStringList{"chcp", "chdir"};
    QTest::newRow("command after do") << "for %%a in (x) do sh|" << C << QStringList{"shift"};
    QTest::newRow("command after if") << "if exist a pa|" << C << QStringList{"path", "pause"};
    QTest::newRow("argument") << "echo pa|" << N << QStringList{};
    QTest::newRow("if condition") << "if ex|" << N << QStringList{};
    QTest::newRow("label line") << ":st|" << N << QStringList{};
    QTest::newRow("comment") << "rem ec|" << N << QStringList{};
    QTest::newRow("nothing typed") << "|" << N << QStringList{};
    QTest::newRow("percent alone") << "echo 100%|" << V << QStringList{};
    // Variables too must begin with the typed letters: name and Path2 hold an a, yet neither is
    // listed.
    QTest::newRow("percent") << "echo %a|" << V << QStringList{};
    QTest::newRow("percent, case ignored") << "echo x%C|" << V << QStringList{"count"};
    QTest::newRow("percent letter") << "echo %N|" << V << QStringList{"name"};
    QTest::newRow("percent in command") << "%p|" << V << QStringList{"Path2"};
    QTest::newRow("after a closed variable") << "echo %name%|" << N << QStringList{};
    QTest::newRow("for variable") << "for %%|" << N << QStringList{};
}

void TestCompletion::choices()
{
    QFETCH(QString, line);
    QFETCH(int, kind);
    QFETCH(QStringList, expected);
    const Caret c = withLine(line);
    Script script;
    script.setText(c.text);
    const QStringList lines = c.text.split(QStringLiteral("\r\n"));
    const CompletionPlace place = completionPlace(lines[c.line], c.column, script.stateBefore(c.line));
    QCOMPARE(int(place.kind), kind);
    // Rows without a place end here, so their empty list is not compared.
    if (place.kind == CompletionPlace::None)
        return;
    // In "goto s|" the typed s starts at 5 and ends at the caret, column 6.
    QCOMPARE(place.start + place.typed.size(), c.column);
    // value() returns an empty string for an index out of range, where operator[] requires a valid
    // one.
    const QStringList variables = setVariables(script, [&](int n) { return lines.value(n); });
    const QStringList got = completionChoices(place, script.labels(), variables);
    QCOMPARE(got, expected);
}

void TestCompletion::insertedText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("expected");
    QTest::newRow("variable closed") << int(CompletionPlace::Variables) << "" << "name%";
    // The percent already right of the caret closes the variable, so none is added.
    QTest::newRow("variable closed already") << int(CompletionPlace::Variables) << "%x" << "name";
    QTest::newRow("label") << int(CompletionPlace::Labels) << "" << "name";
}

void TestCompletion::insertedText()
{
    QFETCH(int, kind);
    QFETCH(QString, after);
    QFETCH(QString, expected);
    CompletionPlace place;
    place.kind = CompletionPlace::Kind(kind);
    QCOMPARE(completionText(place, QStringLiteral("name"), after), expected);
}

QTEST_APPLESS_MAIN(TestCompletion)
#include "tst_completion.moc"

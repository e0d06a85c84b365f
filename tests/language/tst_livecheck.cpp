// SPDX-License-Identifier: GPL-3.0-or-later
// The check as you type, on its own thread: what it finds is applied when it arrives, and what
// it found for a text that has changed since is dropped.
#include "language/check.h"
#include "language/ui/livecheck.h"

#include <QPlainTextDocumentLayout>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <memory>

using language::LiveCheck;

class TestLiveCheck : public QObject {
    Q_OBJECT
private slots:
    void resultsArriveAndAreApplied_data();
    void resultsArriveAndAreApplied();
    void staleResultsAreDropped_data();
    void staleResultsAreDropped();
    void newColoursDoNotStopTheCheck();
    void rulesOfALongTextAreCheckedInTheBackground();
    void goneWhileChecking();
};

namespace {

// Lines with problems: a jump to no label on every second line, a name of characters outside
// the Basic Multilingual Plane (each two UTF-16 units) so that the slices of the copy cut
// between the two halves somewhere.
QString problemLines(int lines, const QString& extra = QString())
{
    QStringList out;
    for (int k = 0; k < lines; ++k)
        out << (k % 2 ? QStringLiteral("goto nowhere\U0001F600%1").arg(k) : QStringLiteral("echo \U0001F600 %1").arg(k));
    out << extra;
    return out.join(u'\n');
}

// A document laid out as the editor lays it out: only then does it report its changes.
class Document : public QTextDocument {
public:
    Document() { setDocumentLayout(new QPlainTextDocumentLayout(this)); }
};

QStringList described(const std::vector<language::Diagnostic>& found)
{
    QStringList out;
    for (const language::Diagnostic& d : found)
        out << QStringLiteral("%1:%2+%3 %4").arg(d.line).arg(d.column).arg(d.length).arg(language::describe(d));
    return out;
}

QStringList fresh(const QTextDocument& document, const language::RuleSet& rules = {})
{
    return described(language::checkText(document.toRawText(), rules));
}

// The characters of a text of some lines, a whole number of slices and more.
constexpr int ManySlices = LiveCheck::SliceChars / 4;   // lines of about 16 characters

} // namespace

void TestLiveCheck::resultsArriveAndAreApplied_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("a few lines, copied at once") << 5;
    QTest::newRow("copied over several turns of the event loop") << ManySlices;
}

void TestLiveCheck::resultsArriveAndAreApplied()
{
    QFETCH(int, lines);
    Document document;
    document.setPlainText(problemLines(lines));
    QVERIFY(document.characterCount() > (lines > 5 ? 2 * LiveCheck::SliceChars : 0));
    LiveCheck check(&document);
    QSignalSpy checked(&check, &LiveCheck::checked);
    QVERIFY(!check.upToDate());
    check.checkSoon();
    QVERIFY(check.running());
    QVERIFY(checked.wait(20000));
    QCOMPARE(checked.size(), 1);
    QVERIFY(check.upToDate());
    QVERIFY(!check.running());
    QCOMPARE(described(check.diagnostics()), fresh(document));
    QVERIFY(!check.diagnostics().empty());
}

void TestLiveCheck::staleResultsAreDropped_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("sameLength");   // the edit replaces as many characters as it takes
    QTest::newRow("changed while the thread checks") << 5 << false;
    QTest::newRow("changed while the text is copied") << ManySlices << false;
    QTest::newRow("a character typed over another") << 5 << true;
}

void TestLiveCheck::staleResultsAreDropped()
{
    QFETCH(int, lines);
    QFETCH(bool, sameLength);
    Document document;
    // The last line mended before the check is done: a label put in, or a letter of the
    // target typed over to name the label that is there.
    document.setPlainText(problemLines(lines, sameLength ? QStringLiteral("goto fail\n:fall") : QStringLiteral("goto fail")));
    const QStringList before = fresh(document);
    LiveCheck check(&document);
    QSignalSpy checked(&check, &LiveCheck::checked);
    check.checkSoon();
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    if (sameLength) {
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::Up);
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 2);
        cursor.insertText(QStringLiteral("ll"));
    } else {
        cursor.insertText(QStringLiteral("\n:fail"));
    }
    QVERIFY(fresh(document) != before);
    QVERIFY(!check.upToDate());
    // Only the check of the text as it is now is applied, after the pause.
    QVERIFY(checked.wait(20000));
    QCOMPARE(checked.size(), 1);
    QVERIFY(check.upToDate());
    QCOMPARE(described(check.diagnostics()), fresh(document));
}

void TestLiveCheck::newColoursDoNotStopTheCheck()
{
    Document document;
    document.setPlainText(problemLines(ManySlices));
    LiveCheck check(&document);
    QSignalSpy checked(&check, &LiveCheck::checked);
    check.checkSoon();
    // What the editor does when it colours lines: the same characters, to be laid out again.
    document.markContentsDirty(0, 100);
    QVERIFY(check.running());
    QVERIFY(checked.wait(20000));
    QVERIFY(check.upToDate());
    QCOMPARE(described(check.diagnostics()), fresh(document));
}

void TestLiveCheck::rulesOfALongTextAreCheckedInTheBackground()
{
    Document document;
    document.setPlainText(problemLines(LiveCheck::MostLinesAtOnce + 2));
    LiveCheck check(&document);
    QSignalSpy checked(&check, &LiveCheck::checked);
    language::RuleSet rules;
    rules.setOn(language::Rule::MissingGotoLabel, false);
    check.setRules(rules);
    QVERIFY(!check.upToDate());
    QVERIFY(check.running());
    QVERIFY(checked.wait(20000));
    QVERIFY(check.upToDate());
    QCOMPARE(described(check.diagnostics()), fresh(document, rules));
    QVERIFY(fresh(document, rules) != fresh(document));
}

void TestLiveCheck::goneWhileChecking()
{
    Document document;
    document.setPlainText(problemLines(ManySlices));
    auto check = std::make_unique<LiveCheck>(&document);
    check->checkSoon();
    for (int k = 0; k < 8; ++k)
        QCoreApplication::processEvents();   // the slices of the copy; the thread then checks
    // Gone while its thread checks (or just after): nothing arrives at an object that is gone.
    check.reset();
    QTest::qWait(50);
}

QTEST_MAIN(TestLiveCheck)
#include "tst_livecheck.moc"

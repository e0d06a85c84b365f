// SPDX-License-Identifier: GPL-3.0-or-later
// The help file: the reader of our format, and Quillan.Hlp itself, which must answer every
// context number the program asks for.
#include "app/frmAbout.h"
#include "app/frmBatEditor.h"
#include "directives/frmOptions.h"
#include "editor/frmFind.h"
#include "editor/frmGoToLine.h"
#include "run/frmParams.h"
#include "tests/fakes/windowfixture.h"
#include "tools/helpviewer/helpfile.h"

#include <QAction>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// The macro has to be a string literal, since the compiler joins it with the rest of the path.
// This names the file in the source tree, not the copy beside the program.
QString sourceHelpFile() { return QStringLiteral(QUILLAN_SOURCE_DIR "/resources/Quillan.Hlp"); }

// Every help number carried by an object or any of its children.
void collectNumbers(const QObject* root, QSet<int>& numbers)
{
    // The root is put in by hand because findChildren returns only what lies below it, at any
    // depth.
    QList<const QObject*> objects{root};
    for (const QObject* o : root->findChildren<QObject*>())
        objects << o;
    // A property an object does not have converts to 0 and is dropped by the test for n > 0. The
    // set keeps a number shared by several objects once.
    for (const QObject* o : objects)
        for (const char* property : {"HelpContextID", "WhatsThisHelpID"})
            if (const int n = o->property(property).toInt(); n > 0)
                numbers.insert(n);
}

} // namespace

// The tests up to onlyFromTheFoldersGiven use small texts and temporary folders to fix the rules
// of the reader. The rest read the Quillan.Hlp of the source tree and hold it against the numbers
// the program uses, so a failure there may lie in the help text or in a form.
class TestHelpFile : public QObject {
    Q_OBJECT
private slots:
    void parseProblems_data();
    void parseProblems();
    void index();
    void bodyMarkup_data();
    void bodyMarkup();
    void loadFailures();
    void onlyOrdinaryFilesOfBoundedSize_data();
    void onlyOrdinaryFilesOfBoundedSize();
    void onlyFromTheFoldersGiven_data();
    void onlyFromTheFoldersGiven();

    void theHelpFileReadsCleanly();
    void everyNumberTheProgramUsesHasATopic_data();
    void everyNumberTheProgramUsesHasATopic();
    void everyNumberOnTheFormsHasATopic();
};

void TestHelpFile::parseProblems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");   // a part of the first problem; empty: none
    // The numbers of the topics that must be there after parsing, also when a problem is reported:
    // a flaw in one place does not cost the rest of the file.
    QTest::addColumn<QList<int>>("topics");
    const QString head = QStringLiteral("QUILLAN HELP 1\nTitle: T\n\n");
    QTest::newRow("clean") << head + "@topic 1 One\nbody\n@topic 2 Two\n" << "" << QList<int>{1, 2};
    // Without the signature line nothing is taken from the text, although it holds a well-formed
    // topic.
    QTest::newRow("no signature") << "Title: T\n@topic 1 One\n" << "does not begin" << QList<int>{};
    QTest::newRow("empty") << "" << "empty" << QList<int>{};
    QTest::newRow("topic twice, first counts") << head + "@topic 1 One\n@topic 1 Again\n" << "written twice"
                                               << QList<int>{1};
    // The topic with the unusable number is dropped and reading goes on with topic 2.
    QTest::newRow("bad number") << head + "@topic x One\n@topic 2 Two\n" << "positive number" << QList<int>{2};
    // A topic without a title is reported and still kept.
    QTest::newRow("no title") << head + "@topic 3\n" << "no title" << QList<int>{3};
    QTest::newRow("link to nowhere") << head + "@topic 1 One\nsee {{7|seven}}\n" << "topic 7, which is missing"
                                     << QList<int>{1};
    QTest::newRow("missing contents topic") << "QUILLAN HELP 1\nContents: 4\n@topic 1 One\n" << "contents topic 4"
                                            << QList<int>{1};
    QTest::newRow("unknown header") << "QUILLAN HELP 1\nColour: red\n@topic 1 One\n" << "unknown header"
                                    << QList<int>{1};
    // The carriage return must not stick to the value: "Contents: 1" has to give the number 1 here
    // too, without a problem.
    QTest::newRow("CR LF lines") << "QUILLAN HELP 1\r\nContents: 1\r\n@topic 1 One\r\nbody\r\n" << ""
                                 << QList<int>{1};
}

void TestHelpFile::parseProblems()
{
    QFETCH(QString, text);
    QFETCH(QString, problem);
    QFETCH(QList<int>, topics);
    const help::HelpFile file = help::parse(text);
    // Only the first problem is compared, so the order in which the parser reports matters when a
    // text has more than one. The whole list is printed on failure.
    if (problem.isEmpty())
        QVERIFY2(file.problems.isEmpty(), qPrintable(file.problems.join(u'\n')));
    else
        QVERIFY2(!file.problems.isEmpty() && file.problems.first().contains(problem),
                 qPrintable(file.problems.join(u'\n')));
    QCOMPARE(file.topics.keys(), topics);
}

void TestHelpFile::index()
{
    // Five keywords in two topics give four entries. They are split at the semicolons, and the
    // spaces around them are not part of the words.
    const help::HelpFile file = help::parse(QStringLiteral(
        "QUILLAN HELP 1\n@topic 1 One\n@keywords save; Open\n@topic 2 Two\n@keywords SAVE; save as; alpha\n"));
    QStringList words;
    for (const help::Keyword& k : file.index)
        words << k.text;
    // Sorted without regard to case; one entry for "save" and "SAVE", holding both topics.
    QCOMPARE(words, (QStringList{"alpha", "Open", "save", "save as"}));
    // Entry 2 is "save", spelled as it was first met.
    QCOMPARE(file.index[2].topics, (std::vector<int>{1, 2}));
    // The search gives the first entry that begins with the text, whatever the case. "SA" finds
    // "save" at 2; "save a" passes over it and finds "save as" at 3.
    QCOMPARE(file.findKeyword(QStringLiteral("SA")), 2);
    QCOMPARE(file.findKeyword(QStringLiteral("save a")), 3);
    QCOMPARE(file.findKeyword(QStringLiteral("o")), 1);
    // Every word begins with the empty text, so the first entry is the answer. Without a match the
    // answer is -1, as in the next line.
    QCOMPARE(file.findKeyword(QString()), 0);
    QCOMPARE(file.findKeyword(QStringLiteral("zz")), -1);
}

void TestHelpFile::bodyMarkup_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("html");
    // A single line break joins two lines with a space; an empty line begins a new paragraph.
    QTest::newRow("paragraphs") << "one\ntwo\n\nthree" << "<p>one two</p><p>three</p>";
    QTest::newRow("link") << "see {{102|Open}} now" << "<p>see <a href=\"topic:102\">Open</a> now</p>";
    QTest::newRow("escaped") << "a < b & \"c\"" << "<p>a &lt; b &amp; &quot;c&quot;</p>";
    // The first starred line closes the paragraph before it, and the first line without a star
    // closes the list.
    QTest::newRow("bullets") << "Intro\n* a\n* b\nafter" << "<p>Intro</p><ul><li>a</li><li>b</li></ul><p>after</p>";
    // The two spaces that mark an example line are taken off. Line breaks are kept inside the
    // block, and its text is escaped like any other.
    QTest::newRow("example lines") << "Like this:\n  REM Title <x>\n  @echo off\nend"
                                   << "<p>Like this:</p><pre>REM Title &lt;x&gt;\n@echo off</pre><p>end</p>";
}

void TestHelpFile::bodyMarkup()
{
    QFETCH(QString, body);
    QFETCH(QString, html);
    // Topic 102 is there for the link of one row to lead to. Topic 1 comes last, so the body
    // appended after it becomes its text.
    const help::HelpFile file =
        help::parse(QStringLiteral("QUILLAN HELP 1\n@topic 102 Open\n@topic 1 T\n") + body + u'\n');
    QCOMPARE(help::bodyHtml(*file.topic(1)), html);
}

void TestHelpFile::loadFailures()
{
    QTemporaryDir dir;
    help::HelpFile file;
    QString error;
    QVERIFY(!help::load(dir.filePath(QStringLiteral("missing.hlp")), file, error));
    QVERIFY2(error.contains(QLatin1String("Cannot open the help file")) && error.contains(QLatin1String("missing.hlp")),
             qPrintable(error));
    QFile other(dir.filePath(QStringLiteral("other.hlp")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("?_\x03\x00 a file of another kind");
    // Closing writes out what is still buffered, so that load finds the bytes when it opens the
    // file by name.
    other.close();
    // This file can be opened, so the failure must come from its contents and carry a different
    // message from the missing one.
    QVERIFY(!help::load(other.fileName(), file, error));
    QVERIFY2(error.contains(QLatin1String("not a help file")), qPrintable(error));
}

void TestHelpFile::onlyOrdinaryFilesOfBoundedSize_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");   // empty: read
    QTest::newRow("a help file") << "help file" << QString();
    QTest::newRow("a folder") << "folder" << "it is a folder";
    // A file of exactly the largest size is still read. It fails for its contents, which shows
    // that the size alone did not stop it.
    QTest::newRow("as large as a help file may be") << "at the bound" << "not a help file";
    QTest::newRow("larger than that") << "over the bound" << "more than the 16 MB";
#ifdef Q_OS_UNIX
    // Opening such a pipe for reading normally waits until a writer comes, so a loader that did
    // not look at the kind first would hang the test.
    QTest::newRow("a pipe without a writer") << "pipe" << "it is not an ordinary file";
    // The link has to be followed to see what it leads to: a device that delivers zeros without
    // end.
    QTest::newRow("a link to /dev/zero") << "link to /dev/zero" << "it is not an ordinary file";
#endif
}

// Whatever a program names, the viewer neither waits on a pipe nor reads a device or a huge file
// without end: it says which file and why.
void TestHelpFile::onlyOrdinaryFilesOfBoundedSize()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quillan.Hlp"));
    if (kind == QLatin1String("help file")) {
        QVERIFY(QFile::copy(sourceHelpFile(), path));
    } else if (kind == QLatin1String("folder")) {
        // The folder itself gets the name of the help file.
        QVERIFY(QDir().mkpath(path));
    } else if (kind.endsWith(QLatin1String("bound"))) {
        // Sparse where the system has them: its size costs no disk.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Growing an empty file fills it with zeros. The row "over the bound" adds one byte to the
        // limit, the smallest size that must be refused.
        QVERIFY(f.resize(help::MaxFileSize + (kind.startsWith(QLatin1String("over")) ? 1 : 0)));
#ifdef Q_OS_UNIX
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
#endif
    }
    help::HelpFile file;
    QString error;
    const bool loaded = help::load(path, file, error);
    QCOMPARE(loaded, cause.isEmpty());
    if (!loaded) {
        // The message has to name both the cause and the path, so that the user can tell which
        // file was meant.
        QVERIFY2(error.contains(cause) && error.contains(path), qPrintable(error));
    }
}

void TestHelpFile::onlyFromTheFoldersGiven_data()
{
    QTest::addColumn<QString>("file");   // in the test's folder, which holds "given" and "other"
    QTest::addColumn<bool>("inside");
    QTest::newRow("in the folder") << "given/Quillan.Hlp" << true;
    QTest::newRow("below it") << "given/help/Quillan.Hlp" << true;
    // The place decides, not whether the file exists, so a missing name in the folder counts as
    // inside.
    QTest::newRow("not there yet") << "given/missing.hlp" << true;
    QTest::newRow("another folder") << "other/Quillan.Hlp" << false;
    // As plain text this path begins with the folder given. It leaves the folder only once the
    // ".." is worked out.
    QTest::newRow("out through ..") << "given/../other/Quillan.Hlp" << false;
    // "given2" begins with the letters of "given", so comparing text without regard to the end of
    // the folder's name would let it in.
    QTest::newRow("a folder that begins alike") << "given2/Quillan.Hlp" << false;
    QTest::newRow("a relative name") << "Quillan.Hlp" << false;
#ifdef Q_OS_UNIX
    // The link lies inside, but the file it leads to is in "other", and that is what counts.
    QTest::newRow("out through a link") << "given/link.hlp" << false;
    QTest::newRow("/dev/zero") << "/dev/zero" << false;
#endif
}

void TestHelpFile::onlyFromTheFoldersGiven()
{
    QFETCH(QString, file);
    QFETCH(bool, inside);
    QTemporaryDir dir;
    // The files stay empty, since only their place matters. The folder is made first because
    // opening a file for writing does not create it.
    for (const char* name : {"given/help/Quillan.Hlp", "given/Quillan.Hlp", "other/Quillan.Hlp", "given2/Quillan.Hlp"}) {
        const QString p = dir.filePath(QLatin1String(name));
        QVERIFY(QDir().mkpath(QFileInfo(p).path()));
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
#ifdef Q_OS_UNIX
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("other/Quillan.Hlp")), dir.filePath(QStringLiteral("given/link.hlp"))));
#endif
    // An absolute name and the bare relative one are passed as they stand; the others are put
    // below the temporary folder.
    const QString path = file.startsWith(u'/') || file == QLatin1String("Quillan.Hlp") ? file : dir.filePath(file);
    QCOMPARE(help::liesIn(path, {dir.filePath(QStringLiteral("given"))}), inside);
}

void TestHelpFile::theHelpFileReadsCleanly()
{
    help::HelpFile file;
    QString error;
    QVERIFY2(help::load(sourceHelpFile(), file, error), qPrintable(error));
    QVERIFY2(file.problems.isEmpty(), qPrintable(file.problems.join(u'\n')));
    QCOMPARE(file.contents, 1);
    QCOMPARE(file.title, QStringLiteral("Quillan Help"));
    // The index has something for every topic a menu or the editor leads to.
    QSet<int> indexed;
    // The keywords are turned round into the set of topics they lead to, so that a topic left out
    // of the index is found below and named.
    for (const help::Keyword& k : file.index)
        for (int id : k.topics)
            indexed.insert(id);
    for (int id : file.topics.keys())
        QVERIFY2(indexed.contains(id), qPrintable(QStringLiteral("topic %1 has no keyword").arg(id)));
#ifndef _WIN32
    // The copy beside the program is the same file.
    QFile source(sourceHelpFile()), built(QStringLiteral(QUILLAN_BIN_DIR "/Quillan.Hlp"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QVERIFY2(built.open(QIODevice::ReadOnly), "Quillan.Hlp is not beside the program");
    // Compared byte by byte, so a copy left over from an older help file does not pass.
    QCOMPARE(built.readAll(), source.readAll());
#endif
}

void TestHelpFile::everyNumberTheProgramUsesHasATopic_data()
{
    QTest::addColumn<int>("id");
    // This list is kept by hand. A new number used by the program has to be added here, unless it
    // sits on a form that everyNumberOnTheFormsHasATopic examines.
    const int numbers[] = {1,    100,  101,  102,  103,  104,  105,  201,  202,  203,  204,  205,
                           206,  301,  302,  303,  400,  401,  404,  500,  600,  2000, 2010, 2015,
                           2020, 2030, 2040, 3000, 5000, 5010, 5020, 5030, 5040, 5050, 9999, 900,  910,  911,  920,  940,  950,
                           6000, 6010, 6020, 6030, 6040, 6050, 6060, 6070, 6080, 6090, 6100, 6110, 6120};
    for (int n : numbers)
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

void TestHelpFile::everyNumberTheProgramUsesHasATopic()
{
    QFETCH(int, id);
    // Read once and shared by all the rows. The result of load is not looked at here: if it fails,
    // the topics are missing and the check of the pointer below fails.
    static const help::HelpFile file = [] {
        help::HelpFile f;
        QString error;
        help::load(sourceHelpFile(), f, error);
        return f;
    }();
    const help::Topic* topic = file.topic(id);
    QVERIFY(topic);
    QVERIFY(!topic->title.isEmpty());
    // More than 40 characters of plain text are asked for, so a topic with a title and hardly a
    // word below it does not pass.
    QVERIFY(help::plainText(*topic).size() > 40);
}

void TestHelpFile::everyNumberOnTheFormsHasATopic()
{
    // Read off the forms themselves, so that a number added to a form later is caught too.
    fakes::WindowFixture f(QString(), false);
    frmBatEditor& window = *f.window;
    app::frmAbout about(f.services, &window);
    directives::frmOptions options(&window);
    run::frmParams params(&window);
    editor::frmGoToLine goTo(1, 10, &window);
    editor::frmFind find(&window);
    QSet<int> numbers;
    // The casts give the entries one common type, which a list in braces needs for the loop.
    for (const QObject* form : {static_cast<QObject*>(&window), static_cast<QObject*>(&about),
                                static_cast<QObject*>(&options), static_cast<QObject*>(&params),
                                static_cast<QObject*>(&goTo), static_cast<QObject*>(&find)})
        collectNumbers(form, numbers);
    // The find form is gathered a second time after start, in case its numbers change with it. The
    // set then holds those of both states.
    find.start(true, QString());
    collectNumbers(&find, numbers);
    // Known numbers that must have turned up. Without this, a search that found nothing would let
    // the loop below pass without checking anything.
    QVERIFY(numbers.contains(500) && numbers.contains(404) && numbers.contains(600) && numbers.contains(5050)
            && numbers.contains(2040));

    help::HelpFile file;
    QString error;
    QVERIFY2(help::load(sourceHelpFile(), file, error), qPrintable(error));
    for (int n : numbers)
        QVERIFY2(file.topic(n), qPrintable(QStringLiteral("no topic %1 in Quillan.Hlp").arg(n)));
}

// The forms are real widgets, so the tests run under a full application object.
QTEST_MAIN(TestHelpFile)
#include "tst_helpfile.moc"

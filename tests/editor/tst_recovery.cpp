// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery file: its form keeps every text exact, a damaged one is refused with the cause,
// the writer's file and folder are the user's alone, and a file whose writer runs is not one
// that waits.
#include "editor/recovery.h"
#include "platform/privatefiles.h"
#include "tests/fakes/fakes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#ifndef _WIN32
#include <sys/stat.h>
#endif

Q_DECLARE_METATYPE(editor::Form)

namespace {

// Writer and waitingFiles take std::string paths with the platform's own separators, while Qt's
// paths use forward slashes.
std::string native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// Hidden files are listed so that a leftover with a leading dot is noticed too. The order by name
// is relied on where files are picked by index. A missing folder gives an empty list.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// Follows a state through its stages: encode and decode work on bytes alone, a Writer puts those
// bytes into a folder after save and flush, and waitingFiles, read and discard deal with what an
// ended writer left there. The folder's place is tested apart, from a made-up environment.
class TestRecovery : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void damagedFileIsRefused_data();
    void damagedFileIsRefused();
    void writerKeepsOneFileAndRemovesIt();
    void runningWriterIsNotWaiting();
    void folderFromEnvironment_data();
    void folderFromEnvironment();
#ifndef _WIN32
    void fileAndFolderAreOwnerOnly();
#endif
};

// The encoding column names the form expected for the body: the code page if it can hold the whole
// text, else UTF-8, else UTF-16 for text that UTF-8 can't carry either.
void TestRecovery::roundTrip_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("encoding");
    const QString named = QStringLiteral("C:\\BAT\\GO.BAT");
    QTest::newRow("1252") << "1252" << QStringLiteral("echo caf\u00e9\r\n") << named << QByteArray("codepage");
    QTest::newRow("850 box") << "850" << QStringLiteral("echo \u2554\u2550\u2557\r\necho \u00e9") << named
                             << QByteArray("codepage");
    QTest::newRow("932") << "932" << QStringLiteral("echo \u65e5\u672c\r\n") << named << QByteArray("codepage");
    // Page 437 has neither the euro sign nor the Japanese character, so the body falls back to
    // UTF-8.
    QTest::newRow("not in the page") << "437" << QStringLiteral("echo \u20ac and \u65e5\r\n") << named
                                     << QByteArray("utf-8");
    // Half of a surrogate pair has no valid UTF-8 form and would come back as a replacement
    // character; UTF-16 keeps the unit as it is.
    QTest::newRow("lone surrogate") << "1252" << QStringLiteral("echo ") + QChar(0xD800) + QStringLiteral("x")
                                    << named << QByteArray("utf-16le");
    // Mixed line ends have to come back exactly as they were, not made uniform.
    QTest::newRow("LF inside a line") << "1252" << QStringLiteral("a\nb\r\nc\n") << named << QByteArray("codepage");
    QTest::newRow("CR only") << "1252" << QStringLiteral("a\rb\rc\r") << named << QByteArray("codepage");
    // Neither character may end the text early: the body's length can't depend on a terminator.
    QTest::newRow("NUL and ^Z") << "437" << QStringLiteral("a") + QChar(0) + QStringLiteral("b\x1a") << named
                                << QByteArray("codepage");
    // Qt treats these two characters as line and paragraph separators, and page 1252 lacks both,
    // so they test the UTF-8 form without being turned into plain line feeds.
    QTest::newRow("line separator") << "1252" << QStringLiteral("a\u2028b\u2029c") << named << QByteArray("utf-8");
    QTest::newRow("empty") << "1252" << QString() << named << QByteArray("codepage");
    QTest::newRow("unnamed") << "1252" << QStringLiteral("echo\r\n") << QString() << QByteArray("codepage");
    // The header is made of lines, so a raw line break in the name would split its entry.
    QTest::newRow("name with line breaks") << "1252" << QStringLiteral("x") << QStringLiteral("/tmp/a\nb\r\u00e9.bat")
                                           << QByteArray("codepage");
}

void TestRecovery::roundTrip()
{
    QFETCH(QString, page);
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QByteArray, encoding);
    editor::recovery::State state;
    state.fileName = name;
    state.codePageNumber = page;
    // The same value for every row, even where the text uses CR LF: the field must be stored as
    // given, neither worked out from the text nor applied to it.
    state.lineEnds = editor::Form::Cr;
    state.text = text;
    const platform::CodePage codePage(page);
    const QByteArray bytes = editor::recovery::encode(state, codePage);
    // The line feed before and the space after pin the whole word in the header, so "utf-8" can't
    // match part of something else. On failure the first 200 bytes are shown.
    QVERIFY2(bytes.contains("\nbody " + encoding + ' '), bytes.left(200).constData());
    if (encoding == "codepage") {
        // As a save would write the text.
        QByteArray saved;
        QVERIFY(codePage.encode(text, saved));
        QVERIFY(bytes.endsWith(saved));
    }
    QString why;
    const std::optional<editor::recovery::State> back = editor::recovery::decode(bytes, why);
    QVERIFY2(back, qPrintable(why));
    QCOMPARE(back->text, text);
    QCOMPARE(back->text.size(), text.size());
    QCOMPARE(back->fileName, name);
    QCOMPARE(back->codePageNumber, page);
    // The state was given no page name, so this one has to come from the code page itself.
    QCOMPARE(back->codePageName, codePage.name());
    QCOMPARE(back->lineEnds, editor::Form::Cr);
}

void TestRecovery::damagedFileIsRefused_data()
{
    editor::recovery::State state;
    state.fileName = QStringLiteral("/home/me/go.bat");
    state.text = QStringLiteral("echo one\r\necho two\r\n");
    // One sound file from which the damaged rows are made, each with a single kind of damage, so
    // that the cause reported can be told apart.
    const QByteArray good = editor::recovery::encode(state, platform::CodePage(QStringLiteral("1252")));
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("cause");
    QByteArray flipped = good;
    // The text ends in "two", CR, LF, so the third byte from the end is the "o" of "two". The
    // length stays the same, which leaves the checksum to notice.
    flipped[flipped.size() - 3] = 'X';
    QTest::newRow("a byte of the text changed") << flipped << "checksum";
    QByteArray renamed = good;
    // Same length again, but in the header: the checksum has to cover the name as well as the
    // text.
    renamed.replace("/home/me/go.bat", "/home/me/gx.bat");
    QTest::newRow("a byte of the name changed") << renamed << "checksum";
    QTest::newRow("cut short") << good.left(good.size() - 4) << "cut short";
    // One byte too many gets the same cause as four too few: the body's length must match exactly,
    // and a mismatch is reported ahead of the checksum.
    QTest::newRow("bytes added") << good + "x" << "cut short";
    // 40 bytes end before the header does, so there is no body to measure yet.
    QTest::newRow("header cut") << good.left(40) << "header";
    QTest::newRow("another file") << QByteArray("@echo off\r\n") << "not a recovery file";
    QTest::newRow("empty") << QByteArray() << "not a recovery file";
}

void TestRecovery::damagedFileIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, cause);
    QString why;
    QVERIFY(!editor::recovery::decode(bytes, why));
    // The cause is just a part of the message, so its wording can grow around that part.
    QVERIFY2(why.contains(cause), qPrintable(why));
}

void TestRecovery::writerKeepsOneFileAndRemovesIt()
{
    QTemporaryDir dir;
    // None of these folders exists yet; the writer has to make the whole chain.
    const QString folder = dir.filePath(QStringLiteral("state/quillan/recovery"));
    editor::recovery::Writer writer(native(folder));
    // There is no path until something has been saved.
    QVERIFY(writer.path().empty());
    editor::recovery::State state;
    state.text = QStringLiteral("first");
    writer.save(state, platform::CodePage(QStringLiteral("1252")));
    state.text = QStringLiteral("second");
    writer.save(state, platform::CodePage(QStringLiteral("1252")));
    // Saves are queued, so the folder and the error may be looked at only after flush has waited
    // for them.
    writer.flush();
    QVERIFY2(writer.lastError().empty(), writer.lastError().c_str());
    // One file and its lock, nothing left over from the writes.
    const QStringList files = filesIn(folder);
    // Two saves still give one recovery file, as the second replaces the first. The names sort
    // with ".lock" before ".qrec", which the two indexes below depend on.
    QCOMPARE(files.size(), 2);
    QVERIFY(files.at(0).endsWith(QStringLiteral(".lock")));
    QVERIFY(files.at(1).endsWith(QStringLiteral(".qrec")));
    QString why;
    const std::optional<editor::recovery::State> kept =
        editor::recovery::decode(fakes::readAll(QString::fromStdString(writer.path())), why);
    QVERIFY2(kept, qPrintable(why));
    QCOMPARE(kept->text, QStringLiteral("second"));

    // A state queued before a removal is dropped; none is left behind.
    writer.save(state, platform::CodePage(QStringLiteral("1252")));
    // Called with the save above possibly still queued; if that write came after the removal, the
    // file would reappear. The lock has to go too, since the folder must end up without files.
    writer.remove();
    writer.flush();
    QCOMPARE(filesIn(folder), QStringList());
    QVERIFY(writer.path().empty());
}

void TestRecovery::runningWriterIsNotWaiting()
{
    QTemporaryDir dir;
    const std::string folder = native(dir.path());
    editor::recovery::State state;
    state.text = QStringLiteral("unsaved");
    std::string path;
    {
        // The inner block sets the writer's lifetime: at its end the lock is released, but the
        // file stays because remove was not called.
        editor::recovery::Writer running(folder);
        running.save(state, platform::CodePage(QStringLiteral("1252")));
        running.flush();
        // Copied out, as the writer is gone when the path is compared below.
        path = running.path();
        QVERIFY(!path.empty());
        // Its lock is held: another editor of this user's is still at work on it.
        QVERIFY(editor::recovery::waitingFiles(folder).empty());
    }
    // Its writer ended without removing it, as in a crash: the file waits.
    const std::vector<editor::recovery::Waiting> waiting = editor::recovery::waitingFiles(folder);
    QCOMPARE(waiting.size(), std::size_t(1));
    QCOMPARE(waiting.front().path, path);
    fakes::SystemFileSystem files;
    QString message;
    // Read before discard, which deletes the file along with its lock.
    const std::optional<editor::recovery::State> read = editor::recovery::read(files, waiting.front(), message);
    QVERIFY2(read, qPrintable(message));
    QCOMPARE(read->text, state.text);
    editor::recovery::discard(waiting.front());
    QVERIFY(editor::recovery::waitingFiles(folder).empty());
    QCOMPARE(filesIn(dir.path()), QStringList());
}

void TestRecovery::folderFromEnvironment_data()
{
    QTest::addColumn<QStringList>("vars");
    QTest::addColumn<QString>("folder");
#ifdef _WIN32
    // On Windows the folder hangs on LOCALAPPDATA alone: with it unset, HOME is not used instead
    // and the result is empty. A relative value is refused as well, and a final separator is not
    // doubled.
    QTest::newRow("local application data") << QStringList{"LOCALAPPDATA=C:\\Users\\me\\AppData\\Local"}
                                            << "C:\\Users\\me\\AppData\\Local\\Quillan\\Recovery";
    QTest::newRow("with a final separator") << QStringList{"LOCALAPPDATA=C:\\Users\\me\\AppData\\Local\\"}
                                            << "C:\\Users\\me\\AppData\\Local\\Quillan\\Recovery";
    QTest::newRow("unset") << QStringList{"HOME=C:\\Users\\me"} << QString();
    QTest::newRow("relative") << QStringList{"LOCALAPPDATA=Local"} << QString();
#else
    // XDG_STATE_HOME wins when it is an absolute path. Relative or empty, it counts as unset and
    // HOME with .local/state takes over; with neither there is no folder and the result is empty.
    QTest::newRow("state home") << QStringList{"XDG_STATE_HOME=/s", "HOME=/home/me"} << "/s/quillan/recovery";
    QTest::newRow("home") << QStringList{"HOME=/home/me"} << "/home/me/.local/state/quillan/recovery";
    QTest::newRow("relative state home") << QStringList{"XDG_STATE_HOME=s", "HOME=/home/me"}
                                         << "/home/me/.local/state/quillan/recovery";
    QTest::newRow("empty state home") << QStringList{"XDG_STATE_HOME=", "HOME=/home/me"}
                                      << "/home/me/.local/state/quillan/recovery";
    QTest::newRow("nothing") << QStringList{} << QString();
#endif
}

void TestRecovery::folderFromEnvironment()
{
    QFETCH(QStringList, vars);
    QFETCH(QString, folder);
    fakes::Environment env;
    // Splits at the first equals sign and keeps the rest whole as the value. "XDG_STATE_HOME="
    // thus becomes a variable that is set but empty, which is not the same as a missing one.
    for (const QString& v : vars)
        env.vars[v.section(u'=', 0, 0).toStdString()] = v.section(u'=', 1).toStdString();
    QCOMPARE(QString::fromStdString(platform::recoveryFolder(env)), folder);
}

#ifndef _WIN32
void TestRecovery::fileAndFolderAreOwnerOnly()
{
    QTemporaryDir dir;
    // The state folder is missing: each folder made on the way is the user's alone; one that was
    // made open to others is closed.
    const QString open = dir.filePath(QStringLiteral("state"));
    QVERIFY(QDir().mkpath(open + QStringLiteral("/quillan/recovery")));
    // Set outright, since the mode mkpath gives depends on the umask of whoever runs the test.
    QVERIFY(::chmod(qPrintable(open + QStringLiteral("/quillan/recovery")), 0755) == 0);
    for (const QString& folder : {dir.filePath(QStringLiteral("new/quillan/recovery")),
                                  open + QStringLiteral("/quillan/recovery")}) {
        editor::recovery::Writer writer(folder.toStdString());
        editor::recovery::State state;
        state.text = QStringLiteral("secret");
        writer.save(state, platform::CodePage(QStringLiteral("1252")));
        writer.flush();
        QVERIFY2(writer.lastError().empty(), writer.lastError().c_str());
        struct stat st {};
        QVERIFY(::stat(writer.path().c_str(), &st) == 0);
        // The mask drops the file type bits that st_mode also holds, leaving the permissions: read
        // and write for the owner, nothing for others.
        QCOMPARE(st.st_mode & 0777, 0600u);
        // For the second folder this shows 0755 brought down to 0700, though the writer didn't
        // create it.
        QVERIFY(::stat(qPrintable(folder), &st) == 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        // Only the new chain has a parent made by the writer; the other parent came from mkpath,
        // so its mode proves nothing.
        if (folder.contains(QStringLiteral("/new/"))) {
            QVERIFY(::stat(qPrintable(dir.filePath(QStringLiteral("new/quillan"))), &st) == 0);
            QCOMPARE(st.st_mode & 0777, 0700u);
        }
    }
}
#endif

// No fonts or windows are involved, so a core application is enough.
QTEST_GUILESS_MAIN(TestRecovery)
#include "tst_recovery.moc"

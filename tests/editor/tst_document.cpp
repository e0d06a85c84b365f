// SPDX-License-Identifier: GPL-3.0-or-later
// The document without a window: reading a file's lines, writing the text, every byte both
// ways, failed writes, and which reads and writes leave it unmodified.
#include "editor/document.h"
#include "tests/fakes/fakes.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdint>
#include <QTemporaryDir>
#include <QtTest>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

using fakes::readAll;
using fakes::writeAll;

namespace {

// Each test builds its own instance, so every row starts from an empty temporary folder and a
// fresh document. The order of the members matters: document is constructed from platform.files,
// so platform has to be declared, and so constructed, before it. The default code page is the one
// these tests expect to behave as windows-1252, as the rows with a euro sign and with an
// unencodable character show.
struct Fixture {
    fakes::Platform platform;
    QTemporaryDir dir;
    editor::Document document{platform.files, platform::CodePage()};

    // Joins only: neither the file nor the folders in the name need to exist, so tests use it for
    // missing paths and for names such as sub/doc.bat before they create sub.
    QString path(const QString& name) const { return dir.filePath(name); }
    // In the form of a path the toolkit gives, as the expected values are.
    QString currentDir() const { return QDir::fromNativeSeparators(QString::fromStdString(platform.files.currentDir())); }
};

// Counts the reads of whole files.
struct CountingFiles : fakes::SystemFileSystem {
    // Tells a refusal made from the file's size alone (0) from one made after the bytes were read
    // and their lines counted (1).
    int reads = 0;
    bool readFile(const std::string& path, std::string& bytes, std::string& error) override
    {
        // Counted before the real read, so that a read that fails counts too.
        ++reads;
        return fakes::SystemFileSystem::readFile(path, bytes, error);
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot of the same name without the ending runs once for each row, so the two must be renamed
// together. A column's name and type must also match the QFETCH that takes it.
class TestDocument : public QObject {
    Q_OBJECT
private slots:
    void readLines_data();
    void readLines();
    void unreadableFile_data();
    void unreadableFile();
    void fileTooLargeForMemory_data();
    void fileTooLargeForMemory();
    void largeFileForPaste_data();
    void largeFileForPaste();
    void outOfMemoryIsReported();
    void everyByteSurvivesReadAndWrite();
    void writes_data();
    void writes();
    void failedWriteChangesNothing_data();
    void failedWriteChangesNothing();
    void linesRead_data();
    void linesRead();
    void folder();
};

void TestDocument::readLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("lines");
    // The last line gets the CR LF it lacks, so collected lines end in a break unless the file is
    // empty.
    QTest::newRow("last line without break") << QByteArray("A\r\nB") << "A\r\nB\r\n";
    QTest::newRow("lone LF stays inside") << QByteArray("A\nB") << "A\nB\r\n";
    // In windows-1252 byte 80 is the euro sign and E9 is e with an acute accent, so this row fails
    // if the bytes are taken as Latin-1 or UTF-8.
    QTest::newRow("code page") << QByteArray("\x80\xe9") << QStringLiteral("\u20ac\u00e9\r\n");
    QTest::newRow("empty") << QByteArray() << "";
    // Bytes that are already collected lines are taken as read; the rest are collected.
    QTest::newRow("CR LF throughout") << QByteArray("A\r\nB\r\n") << "A\r\nB\r\n";
    // A final LF already counts as the end of the text: no CR LF is added after it, and the LF is
    // not turned into one.
    QTest::newRow("last line ends in a lone LF") << QByteArray("A\r\nB\n") << "A\r\nB\n";
    // A lone CR, unlike a lone LF, is a line break, and comes out as CR LF.
    QTest::newRow("lone CR inside") << QByteArray("A\rB\r\n") << "A\r\nB\r\n";
    QTest::newRow("lone CR at the end") << QByteArray("A\r\nB\r") << "A\r\nB\r\n";
    // The first CR is a break of its own and the CR LF after it ends an empty line, so one odd
    // ending becomes two breaks.
    QTest::newRow("CR CR LF") << QByteArray("A\r\r\n") << "A\r\n\r\n";
    QTest::newRow("one LF") << QByteArray("\n") << "\n";
}

void TestDocument::readLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, lines);
    Fixture f;
    const std::string before = f.platform.files.currentDir();
    writeAll(f.path(QStringLiteral("in.bat")), file);
    const editor::ReadResult read = f.document.readLines(f.path(QStringLiteral("in.bat")));
    QVERIFY(read);
    QCOMPARE(read.lines, lines);
    // Reading alone changes nothing about the document or the current folder.
    QVERIFY(!f.document.isModified());
    QCOMPARE(f.platform.files.currentDir(), before);
}

void TestDocument::unreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "missing.bat";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("no name") << "";
}

void TestDocument::unreadableFile()
{
    QFETCH(QString, name);
    Fixture f;
    QDir(f.dir.path()).mkdir(QStringLiteral("folder"));
    // The empty name is passed as it is, since joined to the folder it would name the temporary
    // folder itself and repeat the row above.
    const editor::ReadResult read = f.document.readLines(name.isEmpty() ? name : f.path(name));
    QVERIFY(!read);
    QCOMPARE(read.error->kind, editor::FileError::Unreadable);
    QVERIFY(read.error->message.contains(name));
}

// A read can be refused at two points: before the file is opened, when its size alone needs too
// much memory, and after it is read, when the number of lines does. The reads column tells which
// of them a row reaches.
void TestDocument::fileTooLargeForMemory_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qulonglong>("available");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<int>("reads");
    QTest::addColumn<QString>("message");   // empty: read
    // With its CR LF the line makes a file of exactly 1,000 bytes, the size the message states.
    // The 5,000 bytes available are 4.9 KB in units of 1,024.
    const QByteArray line(998, 'a');
    QTest::newRow("fits") << line + "\r\n" << 100000ull << false << 1 << QString();
    QTest::newRow("larger than the memory, refused unread")
        << line + "\r\n" << 5000ull << false << 0
        << "in.bat is too large to open: it is 1,000 bytes, and reading it takes about 6.0 KB of memory, more than the "
           "4.9 KB there is. Nothing was read.";
    QTest::newRow("pasted from") << line + "\r\n" << 5000ull << true << 0 << "in.bat is too large to paste";
    // 200 bytes, but 101 lines at some 107 bytes each.
    QTest::newRow("many short lines, refused once counted")
        << QByteArray("\r\n").repeated(100) << 5000ull << false << 1 << "in.bat is too large to open: it is 200 bytes";
    // The 101 lines at some 107 bytes come to about 10,800 bytes: over the 5,000 of the row above,
    // under the 20,000 here.
    QTest::newRow("many short lines that fit") << QByteArray("\r\n").repeated(100) << 20000ull << false << 1 << QString();
}

void TestDocument::fileTooLargeForMemory()
{
    QFETCH(QByteArray, file);
    QFETCH(qulonglong, available);
    QFETCH(bool, paste);
    QFETCH(int, reads);
    QFETCH(QString, message);
    QTemporaryDir dir;
    CountingFiles files;
    editor::Document document(files, platform::CodePage());
    // A fixed figure in place of the machine's real free memory, so the outcome of a row does not
    // depend on where the test runs.
    document.setAvailableMemory([available] { return available; });
    const QString name = dir.filePath(QStringLiteral("in.bat"));
    writeAll(name, file);
    const editor::ReadResult read =
        document.readLines(name, paste ? editor::Document::Reading::Paste : editor::Document::Reading::Open);
    QCOMPARE(files.reads, reads);
    if (message.isEmpty()) {
        QVERIFY(read);
        // One character for each byte: the rows that fit are plain ASCII and end in CR LF already,
        // so reading adds nothing.
        QCOMPARE(read.lines.size(), file.size());
        return;
    }
    QVERIFY(!read);
    QCOMPARE(read.error->kind, editor::FileError::TooLarge);
    QVERIFY(read.lines.isEmpty());
    // The message opens with the file's full path. The rows can't know the temporary folder, so
    // they start at the file's name and the folder is put in front here.
    QVERIFY2(read.error->message.startsWith(dir.path() + u'/' + message), qPrintable(read.error->message));
}

void TestDocument::largeFileForPaste_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qulonglong>("available");
    QTest::addColumn<QString>("large");   // the size in words, or empty
    QTest::newRow("small, memory to spare") << qint64(1000) << 1000000ull << QString();
    // Reading 1,000 bytes takes about 6 KB, as the message in fileTooLargeForMemory says: more
    // than half of 10,000, yet it fits.
    QTest::newRow("takes more than half the memory") << qint64(1000) << 10000ull << "1,000 bytes";
    // No size is given although more than half the memory would be needed, because readLines
    // refuses such a file with its own message.
    QTest::newRow("does not fit, which the read refuses") << qint64(1000) << 5000ull << QString();
    // The largest possible figure for the memory rules out the share of memory as the reason,
    // which leaves the size itself: 64 times 1,048,576 is 67,108,864 bytes.
    QTest::newRow("64 MB, whatever the memory") << (qint64(64) << 20) << ~0ull << "64.0 MB (67,108,864 bytes)";
}

void TestDocument::largeFileForPaste()
{
    QFETCH(qint64, size);
    QFETCH(qulonglong, available);
    QFETCH(QString, large);
    Fixture f;
    f.document.setAvailableMemory([available] { return available; });
    QFile file(f.path(QStringLiteral("big.bat")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));   // sparse where the system can
    file.close();
    const std::optional<QString> words = f.document.largeFileSize(file.fileName());
    // No value and an empty column compare equal here, so an empty column means that the file is
    // not reported as large.
    QCOMPARE(words.value_or(QString()), large);
    QVERIFY(!f.document.largeFileSize(f.path(QStringLiteral("missing.bat"))));
}

// With the memory estimate out of the way, a limit on the process's address space makes the read
// itself run out: that is a refusal with a message too, not a crash.
void TestDocument::outOfMemoryIsReported()
{
#if defined(_WIN32)
    QSKIP("the address space limit is a POSIX one");
#elif defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer reserves far more address space than any limit would leave");
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // The check for __has_feature is nested because a compiler without it could not parse the call
    // in the same condition. The code below is still compiled in this case, but QSKIP returns
    // before it runs.
    QSKIP("the sanitizer reserves far more address space than any limit would leave");
#endif
#endif
    Fixture f;
    // With this figure no estimate can refuse the file, so the read goes on to the allocation that
    // is to fail.
    f.document.setAvailableMemory([] { return ~0ull; });
    QFile file(f.path(QStringLiteral("huge.bat")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(qint64(512) << 20));
    file.close();
    rlimit old{};
    QVERIFY(::getrlimit(RLIMIT_AS, &old) == 0);
    std::uint64_t used = 0;
    QFile statm(QStringLiteral("/proc/self/statm"));
    QVERIFY(statm.open(QIODevice::ReadOnly));
    // The first field of statm is the size of the process's address space in pages, so it is
    // multiplied by the page size to get bytes.
    used = statm.readAll().split(' ').value(0).toULongLong() * std::uint64_t(sysconf(_SC_PAGESIZE));
    rlimit small = old;
    // The limit has to lie above what is in use already, or unrelated allocations would fail. 128
    // MB of room serves the test itself but can't hold the 512 MB file. Only the soft limit is
    // lowered, so the process may raise it again without privileges.
    small.rlim_cur = used + (std::uint64_t(128) << 20);
    QVERIFY(::setrlimit(RLIMIT_AS, &small) == 0);
    const editor::ReadResult read = f.document.readLines(file.fileName());
    // Restored before the result is checked: a failing QVERIFY returns at once and would leave the
    // limit on the tests that follow.
    QVERIFY(::setrlimit(RLIMIT_AS, &old) == 0);
    QVERIFY(!read);
    QCOMPARE(read.error->kind, editor::FileError::TooLarge);
    QVERIFY2(read.error->message.contains(QStringLiteral("not enough memory")), qPrintable(read.error->message));
    QVERIFY(read.error->message.contains(QStringLiteral("512.0 MB (536,870,912 bytes)")));
#endif
}

// CR is left out because reading turns a lone one into CR LF, so it would not come back as it was.
// The other 255 values, NUL and LF among them, must.
void TestDocument::everyByteSurvivesReadAndWrite()
{
    Fixture f;
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        if (i != '\r')
            all.append(char(i));
    const QString file = f.path(QStringLiteral("bytes.bat"));
    writeAll(file, all);
    const editor::ReadResult read = f.document.readLines(file);
    QVERIFY(read);
    const QString copy = f.path(QStringLiteral("copy.bat"));
    // The call returns an error or nothing, so the negation means success. The text ends in CR LF
    // from the read, and the write adds no second one.
    QVERIFY(!f.document.write(copy, read.lines, false));
    // Read and written back: the same bytes, and the line end that the last line lacked.
    QCOMPARE(readAll(copy), all + "\r\n");
}

// Which writes are saves. The document's own file, with its whole text: a save, and the file's
// folder becomes current. Another file (a run copy): the flag stays. A copy of a selection,
// even onto the document's own file: the flag and the current folder stay.
void TestDocument::writes_data()
{
    QTest::addColumn<QString>("target");    // "own" or a name
    QTest::addColumn<bool>("copy");         // written with writeCopy
    QTest::addColumn<bool>("pause");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("modifiedAfter");
    QTest::addColumn<bool>("entersFolder");
    // Follows the text's own line end, so its leading CR LF makes an empty line before the Echo.
    const QByteArray trailer = "\r\n              Echo *** Quillan File Finished!\r\nPAUSE\r\n";
    QTest::newRow("save") << "own" << false << false << QByteArray("A\r\n") << false << true;
    QTest::newRow("run copy") << "sub/quillan.bat" << false << true << QByteArray("A\r\n" + trailer) << true << true;
    QTest::newRow("selection elsewhere") << "sub/sel.bat" << true << false << QByteArray("A\r\n") << true << false;
    QTest::newRow("selection onto the own file") << "own" << true << false << QByteArray("A\r\n") << true << false;
}

void TestDocument::writes()
{
    QFETCH(QString, target);
    QFETCH(bool, copy);
    QFETCH(bool, pause);
    QFETCH(QByteArray, file);
    QFETCH(bool, modifiedAfter);
    QFETCH(bool, entersFolder);
    Fixture f;
    QDir(f.dir.path()).mkdir(QStringLiteral("sub"));
    f.document.setFileName(f.path(QStringLiteral("sub/doc.bat")));
    // Starts as modified, since only then can a save be seen to clear the flag and the other
    // writes to leave it.
    f.document.setModified(true);
    const QString name = target == QLatin1String("own") ? f.document.fileName() : f.path(target);
    const QString before = f.currentDir();
    const std::optional<editor::FileError> error =
        copy ? f.document.writeCopy(name, QStringLiteral("A")) : f.document.write(name, QStringLiteral("A"), pause);
    QVERIFY(!error);
    QCOMPARE(readAll(name), file);
    QCOMPARE(f.document.isModified(), modifiedAfter);
    // The canonical path is compared because the temporary folder may be reached through a
    // symbolic link, while the current folder is reported with links resolved.
    QCOMPARE(f.currentDir(), entersFolder ? QDir(f.path(QStringLiteral("sub"))).canonicalPath() : before);
}

void TestDocument::failedWriteChangesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("sizeLimit");   // a small ulimit -f while writing
    QTest::addColumn<QStringList>("words");   // in the message, besides the file's name
    const int unwritable = int(editor::FileError::Unwritable);
    QTest::newRow("no such folder") << "new text" << "no/such/folder/x.bat" << unwritable << false
                                    << QStringList{"could not be saved", "the folder does not exist",
                                                   "Nothing was written."};
    QTest::newRow("a folder") << "new text" << "folder" << unwritable << false
                              << QStringList{"could not be saved", "it is a folder"};
    // 20,000 characters are well past the limit of 4,096 bytes set below, so the write fails for
    // its size and not for its target, which exists and is writable.
    QTest::newRow("past the file-size limit") << QString(20000, u'x') << "x.bat" << unwritable << true
                                              << QStringList{"could not be saved", "larger than this system",
                                                             "The file on disk is unchanged."};
    // The character has no place in windows-1252, and the message must name that code page.
    QTest::newRow("character outside the code page") << QStringLiteral("echo \u4e2d") << "x.bat"
                                                     << int(editor::FileError::Unencodable) << false
                                                     << QStringList{"windows-1252"};
}

void TestDocument::failedWriteChangesNothing()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(bool, sizeLimit);
    QFETCH(QStringList, words);
    Fixture f;
    QDir(f.dir.path()).mkdir(QStringLiteral("folder"));
    writeAll(f.path(QStringLiteral("x.bat")), "OLD\r\n");
    const QString target = f.path(name);
    // The target is the document's own file, so a write that succeeded would count as a save: it
    // would clear the flag and enter the folder. That makes the checks at the end telling.
    f.document.setFileName(target);
    f.document.setModified(true);
    const QString before = f.currentDir();
#ifdef _WIN32
    if (sizeLimit)
        QSKIP("Windows has no limit of the size of the files a process writes");
    const std::optional<editor::FileError> error = f.document.write(target, text, false);
#else
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    if (sizeLimit) {
        rlimit small = old;
        // Holds for every file the process writes. On POSIX systems a write past it raises
        // SIGXFSZ, which by default ends the process, so the checks are reached only if the signal
        // is ignored or handled.
        small.rlim_cur = 4096;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    }
    const std::optional<editor::FileError> error = f.document.write(target, text, false);
    // Put back before any check on the result, as a failed check returns from the test and the
    // limit would stay.
    if (sizeLimit)
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &old) == 0);
#endif
    QVERIFY(error);
    QCOMPARE(int(error->kind), kind);
    QVERIFY2(error->message.contains(target), qPrintable(error->message));
    for (const QString& word : words) {
#ifdef _WIN32
        // The cause is in the system's own words there; what became of the file is ours.
        if (!word.endsWith(u'.') && !word.startsWith(QLatin1String("could not")) && word != QLatin1String("windows-1252"))
            continue;
#endif
        QVERIFY2(error->message.contains(word), qPrintable(error->message));
    }
    // Checked in every row: in the last two x.bat is the target itself, and its old content must
    // outlive the failed write.
    QCOMPARE(readAll(f.path(QStringLiteral("x.bat"))), QByteArray("OLD\r\n"));
    QVERIFY(f.document.isModified());
    QCOMPARE(f.currentDir(), before);
}

// Lines read from the document's own file are its content; read from another file (a
// recording) they are a change. Either way the file's folder becomes current.
void TestDocument::linesRead_data()
{
    QTest::addColumn<bool>("ownFile");
    QTest::addColumn<bool>("modifiedBefore");
    QTest::addColumn<bool>("modifiedAfter");
    QTest::newRow("own file") << true << true << false;
    // Reading another file leaves the flag as it was, here false and in the next row true. Only
    // the own file clears it.
    QTest::newRow("another file, saved text") << false << false << false;
    QTest::newRow("another file, unsaved text") << false << true << true;
}

void TestDocument::linesRead()
{
    QFETCH(bool, ownFile);
    QFETCH(bool, modifiedBefore);
    QFETCH(bool, modifiedAfter);
    Fixture f;
    QDir(f.dir.path()).mkdir(QStringLiteral("sub"));
    const QString file = f.path(QStringLiteral("sub/in.bat"));
    f.document.setFileName(ownFile ? file : f.path(QStringLiteral("doc.bat")));
    f.document.setModified(modifiedBefore);
    // Told of a read, not asked to make one: in.bat is never created, and only its folder has to
    // exist to become the current one.
    f.document.linesRead(file);
    QCOMPARE(f.document.isModified(), modifiedAfter);
    QCOMPARE(f.currentDir(), QDir(f.path(QStringLiteral("sub"))).canonicalPath());
}

void TestDocument::folder()
{
    Fixture f;
    // Unnamed, with no file before: the user's documents (or home), never the current folder
    // (at a start, the program's).
    QVERIFY(f.platform.files.setCurrentDir(QDir::toNativeSeparators(f.dir.path()).toStdString()));
    const QString first = QDir::fromNativeSeparators(f.document.folder());
    QVERIFY(first != f.currentDir());
    QVERIFY(first == QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) || first == QDir::homePath());
    f.document.setFileName(f.path(QStringLiteral("sub/doc.bat")));
    // Taken from the name alone, as sub does not exist yet.
    QCOMPARE(f.document.folder(), f.path(QStringLiteral("sub")));
    // Written, then a new document: the folder of the last file.
    QDir(f.dir.path()).mkdir(QStringLiteral("sub"));
    QVERIFY(!f.document.write(f.path(QStringLiteral("sub/doc.bat")), QStringLiteral("x"), false));
    // An empty name stands for a new document, so the folder now comes from the last write of the
    // document's own file.
    f.document.setFileName(QString());
    QCOMPARE(f.document.folder(), f.path(QStringLiteral("sub")));
    // A file that is not the document's (a recording, the run copy) does not count.
    QVERIFY(!f.document.write(f.path(QStringLiteral("other.bat")), QStringLiteral("x"), false));
    // other.bat lies in the parent folder, so an answer of sub shows that this write was not
    // remembered.
    QCOMPARE(f.document.folder(), f.path(QStringLiteral("sub")));
}

QTEST_MAIN(TestDocument)
#include "tst_document.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// Writing files on Linux: a write the system refuses fails cleanly with the old file intact;
// the owner, group, mode, access list and extended attributes of the old file stay; every name
// of a file with several sees the new text; a file the user may not write is never replaced,
// and one of another user's never changes hands. The size of a file, and the memory the process
// can still take under its limit.
#include "platform/memory.h"
#include "platform/posix/posixfilesystem.h"
#include "platform/pathtext.h"

#include "tests/fakes/fakes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>

#include <cstring>
#include <grp.h>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using fakes::readAll;
using fakes::writeAll;

namespace {

// The elaborated type name is needed because the function ::stat hides the struct of the same
// name. The struct starts zeroed, so mode and inode read as 0 if the call fails. The call follows
// symbolic links and so describes the target.
struct stat statOf(const QString& path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// The listing is sorted by name, so two of them can be compared directly. Hidden and System bring
// in dot files and special files, which lets a leftover temporary file show up under such a name
// too. Folders are left out.
QStringList namesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

// Every extended attribute of a file, the access list among them, by name.
std::map<std::string, std::string> attributesOf(const QString& path)
{
    std::map<std::string, std::string> out;
    const QByteArray name = QFile::encodeName(path);
    // A list longer than this makes listxattr return -1. The loop then does not run and the map
    // stays empty, which accessListAndAttributesStay refuses before it compares anything.
    char names[4096];
    const ssize_t n = ::listxattr(name.constData(), names, sizeof names);
    // The names lie one after another, each ended by a zero byte. For "user.origin" the step is 11
    // + 1 = 12 bytes, which lands on the first letter of the next name, or on n after the last
    // one.
    for (ssize_t at = 0; n > 0 && at < n; at += ssize_t(std::strlen(names + at)) + 1) {
        char value[4096];
        const ssize_t v = ::getxattr(name.constData(), names + at, value, sizeof value);
        // The length is passed on because a value is binary and may hold zero bytes. An attribute
        // that cannot be read keeps its name in the map with a marker, so its presence still
        // counts in a comparison.
        out[names + at] = v >= 0 ? std::string(value, std::size_t(v)) : std::string("<unreadable>");
    }
    return out;
}

// Runs a tool of the system; false with the reason when it is missing or fails.
bool runTool(const QString& program, const QStringList& args, QString& why)
{
    // Looking for the tool first gives a missing package its own reason, apart from a tool that
    // ran and was refused.
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        why = program + QStringLiteral(" is not installed (Debian package acl or attr)");
        return false;
    }
    QProcess p;
    p.start(program, args);
    // The wait is at most 30 seconds and also fails when the program never started. The exit code
    // means something only after a normal exit, so that is asked first.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why = program + QStringLiteral(" failed here: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

// For the life of the object, the process acts as another user (files are checked against
// that user's rights), then is the superuser again.
struct ActingAs {
    uid_t uid;
    // True only if the groups, the group and the user were all changed. A test must check it
    // before relying on the other user's rights.
    bool ok = false;
    // The supplementary groups the process had before, put back by the destructor.
    std::vector<gid_t> groups;
    explicit ActingAs(uid_t user) : uid(user)
    {
        // Asked with a size of 0, getgroups only returns the count. The second call then fills the
        // list.
        groups.resize(std::size_t(::getgroups(0, nullptr)));
        ::getgroups(int(groups.size()), groups.data());
        // The user is changed last: once the effective user is no longer 0, the system refuses
        // setgroups and setegid. The same number serves as user and group. Only the effective ids
        // change, so the process keeps the right to become the superuser again.
        ok = ::setgroups(0, nullptr) == 0 && ::setegid(user) == 0 && ::seteuid(user) == 0;
    }
    ~ActingAs()
    {
        // The order is the reverse of the constructor's. The user has to be 0 again before the
        // group and the supplementary groups may be set. A destructor cannot report a failure, so
        // the results are only received.
        [[maybe_unused]] const int a = ::seteuid(0);
        [[maybe_unused]] const int b = ::setegid(0);
        [[maybe_unused]] const int c = ::setgroups(groups.size(), groups.data());
    }
};

} // namespace

// These tests work on the real file system. Qt Test calls init before each test function and again
// before each data row, so a run never sees files from the one before. A function ending in _data
// fills the table from which its namesake fetches a row.
class tst_PosixFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void refusedWriteLeavesTheOldFile_data();
    void refusedWriteLeavesTheOldFile();
    void keepsOwnerGroupAndMode();
    void newFileFollowsTheUmask();
    void everyNameSeesTheNewText();
    void throughALinkTheTargetIsWritten();
    void readOnlyFileIsNotReplaced();
    void accessListAndAttributesStay_data();
    void accessListAndAttributesStay();
    void anotherUsersFile_data();
    void anotherUsersFile();
    void namesComeBackByteForByte_data();
    void namesComeBackByteForByte();
    void sizeOfOrdinaryFilesOnly();
    void availableMemoryHeedsTheProcessLimit();

private:
    // Held by pointer so that init can put a new folder in its place. Destroying the old object
    // removes that folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // One object serves all the tests; unlike the folder, it is not renewed between them.
    platform::PosixFileSystem m_fs;
};

void tst_PosixFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_PosixFiles::refusedWriteLeavesTheOldFile_data()
{
    // With a second hard link the same file is also reachable as other.bat, and the refused write
    // must spare the text seen through both names.
    QTest::addColumn<bool>("secondName");
    QTest::newRow("one name") << false;
    QTest::newRow("two names") << true;
}

void tst_PosixFiles::refusedWriteLeavesTheOldFile()
{
    QFETCH(bool, secondName);
    const QString file = m_dir->filePath(QStringLiteral("go.bat"));
    QVERIFY(writeAll(file, "old text\r\n"));
    if (secondName)
        QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(m_dir->filePath("other.bat")).constData()) == 0);
    // Taken after the link is made, so that the later comparison shows just what the write itself
    // added or removed.
    const QStringList before = namesIn(m_dir->path());

    // ulimit -f: without care the system ends the program with SIGXFSZ in mid-write.
    rlimit old;
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without special rights.
    small.rlim_cur = 4096;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    std::string error;
    // The text has 100000 bytes against a limit of 4096, so it cannot fit. The result is kept in a
    // variable instead of being checked here, because a failing check would leave the function
    // with the low limit in force.
    const bool written = m_fs.writeFile(file.toStdString(), std::string(100000, 'x'), error);
    // The old limit has to be back before the checks below, which may return early, and before
    // later tests write files.
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &old) == 0);

    QVERIFY(!written);
    QVERIFY2(QString::fromStdString(error).contains("larger"), error.c_str());
    QCOMPARE(readAll(file), QByteArray("old text\r\n"));
    // The same names as before means that no half-written copy stayed in the folder.
    QCOMPARE(namesIn(m_dir->path()), before);
    if (secondName)
        QCOMPARE(readAll(m_dir->filePath("other.bat")), QByteArray("old text\r\n"));
}

void tst_PosixFiles::keepsOwnerGroupAndMode()
{
    const QString file = m_dir->filePath(QStringLiteral("theirs.bat"));
    QVERIFY(writeAll(file, "old\r\n"));
    // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so a file made
    // anew without its old mode would be noticed.
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
    // Only the superuser can give a file away. For anyone else the test still runs, with the
    // runner's own user and group as the expected ones.
    const bool root = ::geteuid() == 0;
    // As the superuser: a file of another user's stays theirs.
    const uid_t owner = root ? 65534 : ::geteuid();
    const gid_t group = root ? 65534 : ::getegid();
    if (root)
        QVERIFY(::chown(QFile::encodeName(file).constData(), owner, group) == 0);
    std::string error;
    QVERIFY2(m_fs.writeFile(file.toStdString(), "new\r\n", error), error.c_str());
    QCOMPARE(readAll(file), QByteArray("new\r\n"));
    const struct stat st = statOf(file);
    QCOMPARE(st.st_uid, owner);
    QCOMPARE(st.st_gid, group);
    // The mask drops the bits for the file type and keeps the permissions with the set-user,
    // set-group and sticky bits.
    QCOMPARE(int(st.st_mode & 07777), 0640);
    QCOMPARE(namesIn(m_dir->path()), QStringList{"theirs.bat"});
}

void tst_PosixFiles::newFileFollowsTheUmask()
{
    // The umask belongs to the whole process. It is set here so that the result does not depend on
    // who runs the test, and put back before the first check can return.
    const mode_t old = ::umask(022);
    const QString file = m_dir->filePath(QStringLiteral("new.bat"));
    std::string error;
    const bool written = m_fs.writeFile(file.toStdString(), "x\r\n", error);
    ::umask(old);
    QVERIFY2(written, error.c_str());
    // A new file asks for 0666, and the umask 022 takes the write bit from group and others: 0644.
    QCOMPARE(int(statOf(file).st_mode & 07777), 0644);
}

void tst_PosixFiles::everyNameSeesTheNewText()
{
    const QString file = m_dir->filePath(QStringLiteral("go.bat"));
    // The second name lies in a subfolder, which namesIn does not list. The last check can
    // therefore expect go.bat alone.
    const QString other = m_dir->filePath(QStringLiteral("sub/same.bat"));
    QVERIFY(QDir().mkpath(m_dir->filePath("sub")));
    // The old text has 25 bytes and the new one 5. Writing in place without cutting the file would
    // leave 20 old bytes at the end, and the comparisons below would show them.
    QVERIFY(writeAll(file, "old text that is longer\r\n"));
    QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()) == 0);
    // Hard links are names of one inode. Renaming a new file over go.bat would give that name
    // another inode and leave the other name with the old text, so the number must stay the same.
    const ino_t inode = statOf(file).st_ino;
    std::string error;
    QVERIFY2(m_fs.writeFile(file.toStdString(), "new\r\n", error), error.c_str());
    QCOMPARE(readAll(file), QByteArray("new\r\n"));
    QCOMPARE(readAll(other), QByteArray("new\r\n"));
    QCOMPARE(statOf(file).st_ino, inode);
    QCOMPARE(int(statOf(file).st_nlink), 2);
    QCOMPARE(namesIn(m_dir->path()), QStringList{"go.bat"});   // no copy left beside it
}

void tst_PosixFiles::throughALinkTheTargetIsWritten()
{
    const QString target = m_dir->filePath(QStringLiteral("real.bat"));
    const QString link = m_dir->filePath(QStringLiteral("link.bat"));
    QVERIFY(writeAll(target, "old\r\n"));
    QVERIFY(QFile::link(target, link));
    std::string error;
    QVERIFY2(m_fs.writeFile(link.toStdString(), "new\r\n", error), error.c_str());
    QCOMPARE(readAll(target), QByteArray("new\r\n"));
    // A new file renamed over link.bat would have turned the link into an ordinary file. The link
    // must survive and the text must arrive in real.bat.
    QVERIFY(QFileInfo(link).isSymLink());
}

void tst_PosixFiles::readOnlyFileIsNotReplaced()
{
    const QString file = m_dir->filePath(QStringLiteral("kept.bat"));
    QVERIFY(writeAll(file, "old\r\n"));
    // Mode 0444 has no write bit for anybody. The system would still let the superuser write, so
    // under that user the refusal has to come from a look at the mode.
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0444) == 0);
    const std::string name = file.toStdString();
    // The superuser too: nobody was meant to write it.
    QVERIFY(m_fs.isReadOnly(name));
    std::string error;
    QVERIFY(!m_fs.writeFile(name, "new\r\n", error));
    QVERIFY2(QString::fromStdString(error).contains("read-only"), error.c_str());
    QCOMPARE(readAll(file), QByteArray("old\r\n"));
    QCOMPARE(namesIn(m_dir->path()), QStringList{"kept.bat"});

    QVERIFY2(m_fs.makeWritable(name, error), error.c_str());
    QVERIFY(!m_fs.isReadOnly(name));
    // From 0444 to 0644: only the owner's write bit is added, not those of group and others.
    QCOMPARE(int(statOf(file).st_mode & 07777), 0644);
    QVERIFY2(m_fs.writeFile(name, "new\r\n", error), error.c_str());
    QCOMPARE(readAll(file), QByteArray("new\r\n"));
}

void tst_PosixFiles::accessListAndAttributesStay_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("args");   // the file's name follows
    // With an access list, the group bits of the mode show the mask. Here 0640 becomes 0660, since
    // the mask is rw-.
    QTest::newRow("an access list entry for another user")
        << "setfacl" << QStringList{"-m", "u:65534:rw-,m::rw-"};
    // The mask r-- makes the mode read 0640, although the group's own entry grants nothing.
    // Copying the mode without the list would let the group read the file.
    QTest::newRow("an access list that narrows the group")
        << "setfacl" << QStringList{"-m", "u:65534:r--,g::---,m::r--"};
    // The value contains spaces and still arrives as one argument, because no shell stands
    // between.
    QTest::newRow("a user attribute") << "setfattr" << QStringList{"-n", "user.origin", "-v", "from the server"};
}

void tst_PosixFiles::accessListAndAttributesStay()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, args);
    const QString file = m_dir->filePath(QStringLiteral("shared.bat"));
    QVERIFY(writeAll(file, "old\r\n"));
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
    QString why;
    // The file's name is appended to the fetched arguments. A missing tool, or a file system that
    // refuses the attribute, skips the row with the reason instead of failing it.
    if (!runTool(tool, args << file, why))
        QSKIP(qPrintable(why));
    const std::map<std::string, std::string> before = attributesOf(file);
    // Two empty maps would compare equal and prove nothing, so there must be at least one
    // attribute to keep.
    QVERIFY(!before.empty());
    // Read after the tool has run, because setfacl may change the group bits of the mode.
    const mode_t mode = statOf(file).st_mode & 07777;
    std::string error;
    QVERIFY2(m_fs.writeFile(file.toStdString(), "new\r\n", error), error.c_str());
    QCOMPARE(readAll(file), QByteArray("new\r\n"));
    QVERIFY(attributesOf(file) == before);
    QCOMPARE(int(statOf(file).st_mode & 07777), int(mode));
    QCOMPARE(namesIn(m_dir->path()), QStringList{"shared.bat"});
}

void tst_PosixFiles::anotherUsersFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("written");
    // The acting user is neither the owner nor in the file's group, so the last digit decides: 6
    // includes writing, the 4 of the next row does not.
    QTest::newRow("the user may write it: written where it is") << 0666 << true;
    QTest::newRow("the user may not write it: refused") << 0644 << false;
}

void tst_PosixFiles::anotherUsersFile()
{
    QFETCH(int, mode);
    QFETCH(bool, written);
    if (::geteuid() != 0)
        QSKIP("a file of another user's is made with chown, which only the superuser may do");
    // A folder the acting user may write in, holding a file of a third user's.
    const uid_t user = 65533, other = 65534;
    // A QTemporaryDir is open to its owner only. With 0777 the acting user can reach the file and
    // could also create a new one and rename it over the old, which would change its owner; the
    // checks at the end would catch that.
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0777) == 0);
    const QString file = m_dir->filePath(QStringLiteral("theirs.bat"));
    QVERIFY(writeAll(file, "old\r\n"));
    QVERIFY(::chown(QFile::encodeName(file).constData(), other, other) == 0);
    QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
    const ino_t inode = statOf(file).st_ino;
    std::string error;
    // Declared outside the block so that the results outlast the change of user. The checks on the
    // file then run as the superuser again.
    bool ok = false, readOnly = false;
    {
        ActingAs acting(user);
        // If this check fails the function returns, and the destructor of acting still restores
        // the user.
        QVERIFY(acting.ok);
        readOnly = m_fs.isReadOnly(file.toStdString());
        ok = m_fs.writeFile(file.toStdString(), "new\r\n", error);
    }
    QCOMPARE(ok, written);
    QCOMPARE(readOnly, !written);
    QCOMPARE(readAll(file), written ? QByteArray("new\r\n") : QByteArray("old\r\n"));
    const struct stat st = statOf(file);
    QCOMPARE(st.st_uid, other);
    QCOMPARE(st.st_gid, gid_t(other));
    // The same inode, together with the same owner, shows that the text went into the existing
    // file.
    QCOMPARE(st.st_ino, inode);
    QCOMPARE(int(st.st_mode & 07777), mode);
    QCOMPARE(namesIn(m_dir->path()), QStringList{"theirs.bat"});
}

void tst_PosixFiles::namesComeBackByteForByte_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("ASCII") << QByteArray("go.bat") << true;
    // Valid sequences of two, three and four bytes, with ASCII between them.
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.bat") << true;
    // In UTF-8 the byte e9 begins a sequence of three, but a dot follows it.
    QTest::newRow("Latin-1") << QByteArray("caf\xe9.bat") << false;
    // The byte e2 announces three bytes and only one continuation byte comes before the dot.
    QTest::newRow("a cut sequence") << QByteArray("a\xe2\x82.bat") << false;
    // Two bytes spell a character that fits in one, which UTF-8 forbids. A lenient decoder would
    // give back a shorter name.
    QTest::newRow("an overlong form") << QByteArray("\xc0\xaf.bat") << false;
    QTest::newRow("a surrogate in UTF-8 form") << QByteArray("\xed\xb2\x80.bat") << false;
    // The 128 bytes from 0x80 to 0xff, built by a lambda called on the spot. The counter is an int
    // because a char could not reach 0x100 to end the loop.
    QTest::newRow("every high byte") << [] {
        QByteArray all;
        for (int b = 0x80; b < 0x100; ++b)
            all += char(b);
        return all;
    }() << false;
}

void tst_PosixFiles::namesComeBackByteForByte()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, utf8);
    const QString text = platform::pathText(name.toStdString());
    QCOMPARE(QByteArray::fromStdString(platform::pathBytes(text)), name);
    // Valid names must also read as ordinary text. For the other rows only the way there and back
    // is fixed, not the text in between.
    if (utf8)
        QCOMPARE(text, QString::fromUtf8(name));
    // And a real file by that name, read and written under it.
    const std::string path = QFile::encodeName(m_dir->path()).toStdString() + "/" + name.left(200).toStdString();
    std::string error, bytes;
    // The file is written under the name that went through text and back, then read under the
    // original bytes. A byte lost on the way would make the read below miss the file.
    QVERIFY2(m_fs.writeFile(platform::pathBytes(platform::pathText(path)), "x\r\n", error), error.c_str());
    QVERIFY(m_fs.readFile(path, bytes, error));
    QCOMPARE(bytes, std::string("x\r\n"));
}

void tst_PosixFiles::sizeOfOrdinaryFilesOnly()
{
    const QString file = m_dir->filePath(QStringLiteral("a.bat"));
    QVERIFY(writeAll(file, QByteArray(1234, 'x')));
    std::uint64_t size = 0;
    QVERIFY(m_fs.fileSize(file.toStdString(), size));
    QCOMPARE(size, std::uint64_t(1234));
    // A folder has a size for the system too, so success here would mean that the kind of file was
    // not looked at.
    QVERIFY(!m_fs.fileSize(m_dir->path().toStdString(), size));
    QVERIFY(!m_fs.fileSize(m_dir->filePath(QStringLiteral("missing")).toStdString(), size));
    QVERIFY(!m_fs.fileSize(std::string(), size));
}

void tst_PosixFiles::availableMemoryHeedsTheProcessLimit()
{
    // Measured before the limit is touched, to show that an answer above zero comes without it.
    const std::uint64_t unlimited = platform::availableMemory();
    QVERIFY(unlimited > 0);
    rlimit old{};
    QVERIFY(::getrlimit(RLIMIT_AS, &old) == 0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    QVERIFY(statm.open(QIODevice::ReadOnly));
    // The first number in statm is the address space in pages, the quantity RLIMIT_AS limits. With
    // 50000 pages of 4096 bytes, used is 204800000.
    const std::uint64_t used = statm.readAll().split(' ').value(0).toULongLong() * std::uint64_t(sysconf(_SC_PAGESIZE));
    const std::uint64_t room = std::uint64_t(64) << 20;
    // A soft limit may not exceed the hard one, so with too low a hard limit the setup below could
    // not work.
    if (old.rlim_max != RLIM_INFINITY && old.rlim_max < used + room)
        QSKIP("the hard limit leaves no room to lower the soft one");
    rlimit small = old;
    small.rlim_cur = used + room;
    QVERIFY(::setrlimit(RLIMIT_AS, &small) == 0);
    // Kept in a variable so that the old limit is back before the checks, which may return early
    // or need memory for a message.
    const std::uint64_t limited = platform::availableMemory();
    QVERIFY(::setrlimit(RLIMIT_AS, &old) == 0);
    QVERIFY2(limited <= room, qPrintable(QString::number(limited)));
    // The process may have grown a little since statm was read, so the answer need not equal the
    // 64 MB of room. More than half of it must be left, which rules out an answer of 0.
    QVERIFY(limited > room / 2);
}

// No test here needs a window, so the program runs without a connection to a display.
QTEST_GUILESS_MAIN(tst_PosixFiles)
#include "tst_posixfiles.moc"

// Writing files on Linux: a write the system refuses fails cleanly with the old file intact;
// the owner, group and mode of the old file stay; every name of a file with several sees the
// new text. The size of a file, and the memory the process can still take under its limit.
#include "platform/memory.h"
#include "platform/posix/posixfilesystem.h"

#include "tests/fakes/fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using fakes::readAll;
using fakes::writeAll;

namespace {

struct stat statOf(const QString& path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

QStringList namesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

} // namespace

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
    void sizeOfOrdinaryFilesOnly();
    void availableMemoryHeedsTheProcessLimit();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    platform::PosixFileSystem m_fs;
};

void tst_PosixFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_PosixFiles::refusedWriteLeavesTheOldFile_data()
{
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
    const QStringList before = namesIn(m_dir->path());

    // ulimit -f: without care the system ends the program with SIGXFSZ in mid-write.
    rlimit old;
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    std::string error;
    const bool written = m_fs.writeFile(file.toStdString(), std::string(100000, 'x'), error);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &old) == 0);

    QVERIFY(!written);
    QVERIFY2(QString::fromStdString(error).contains("larger"), error.c_str());
    QCOMPARE(readAll(file), QByteArray("old text\r\n"));
    QCOMPARE(namesIn(m_dir->path()), before);
    if (secondName)
        QCOMPARE(readAll(m_dir->filePath("other.bat")), QByteArray("old text\r\n"));
}

void tst_PosixFiles::keepsOwnerGroupAndMode()
{
    const QString file = m_dir->filePath(QStringLiteral("theirs.bat"));
    QVERIFY(writeAll(file, "old\r\n"));
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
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
    QCOMPARE(int(st.st_mode & 07777), 0640);
    QCOMPARE(namesIn(m_dir->path()), QStringList{"theirs.bat"});
}

void tst_PosixFiles::newFileFollowsTheUmask()
{
    const mode_t old = ::umask(022);
    const QString file = m_dir->filePath(QStringLiteral("new.bat"));
    std::string error;
    const bool written = m_fs.writeFile(file.toStdString(), "x\r\n", error);
    ::umask(old);
    QVERIFY2(written, error.c_str());
    QCOMPARE(int(statOf(file).st_mode & 07777), 0644);
}

void tst_PosixFiles::everyNameSeesTheNewText()
{
    const QString file = m_dir->filePath(QStringLiteral("go.bat"));
    const QString other = m_dir->filePath(QStringLiteral("sub/same.bat"));
    QVERIFY(QDir().mkpath(m_dir->filePath("sub")));
    QVERIFY(writeAll(file, "old text that is longer\r\n"));
    QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()) == 0);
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
    QVERIFY(QFileInfo(link).isSymLink());
}

void tst_PosixFiles::sizeOfOrdinaryFilesOnly()
{
    const QString file = m_dir->filePath(QStringLiteral("a.bat"));
    QVERIFY(writeAll(file, QByteArray(1234, 'x')));
    std::uint64_t size = 0;
    QVERIFY(m_fs.fileSize(file.toStdString(), size));
    QCOMPARE(size, std::uint64_t(1234));
    QVERIFY(!m_fs.fileSize(m_dir->path().toStdString(), size));
    QVERIFY(!m_fs.fileSize(m_dir->filePath(QStringLiteral("missing")).toStdString(), size));
    QVERIFY(!m_fs.fileSize(std::string(), size));
}

void tst_PosixFiles::availableMemoryHeedsTheProcessLimit()
{
    const std::uint64_t unlimited = platform::availableMemory();
    QVERIFY(unlimited > 0);
    rlimit old{};
    QVERIFY(::getrlimit(RLIMIT_AS, &old) == 0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    QVERIFY(statm.open(QIODevice::ReadOnly));
    const std::uint64_t used = statm.readAll().split(' ').value(0).toULongLong() * std::uint64_t(sysconf(_SC_PAGESIZE));
    const std::uint64_t room = std::uint64_t(64) << 20;
    if (old.rlim_max != RLIM_INFINITY && old.rlim_max < used + room)
        QSKIP("the hard limit leaves no room to lower the soft one");
    rlimit small = old;
    small.rlim_cur = used + room;
    QVERIFY(::setrlimit(RLIMIT_AS, &small) == 0);
    const std::uint64_t limited = platform::availableMemory();
    QVERIFY(::setrlimit(RLIMIT_AS, &old) == 0);
    QVERIFY2(limited <= room, qPrintable(QString::number(limited)));
    QVERIFY(limited > room / 2);
}

QTEST_GUILESS_MAIN(tst_PosixFiles)
#include "tst_posixfiles.moc"

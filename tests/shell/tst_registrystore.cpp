// SPDX-License-Identifier: GPL-3.0-or-later
// The registry store of systems without a registry, and our registry editor that imports
// scripts into it: what the association step writes must come back exactly through
// GetRegString, and a bad script must leave the store as it was.
#include "winfiles.h"

#include "tests/fakes/fakes.h"
#include "platform/codepages.h"
#include "platform/posix/posixregistry.h"
#include "platform/termination.h"
#include "shell/association.h"
#include "shell/registrymodule.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// QTest::addColumn and QFETCH carry row data by meta-type. This is what lets the growthIsBounded
// rows hold their scripts as std::string and hand them to the store without a conversion.
Q_DECLARE_METATYPE(std::string)

using platform::Registry;

using fakes::readAll;

namespace {

// The size is passed explicitly so that zero bytes survive. Registry data ends in one, and a
// comparison that stopped there would miss whatever follows.
QByteArray q(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

struct Imported {
    // -1 stands for a Regedit that could not be started, did not end in time or crashed. The tests
    // therefore ask for a code above 0 where a script must be refused: a crash does not pass as a
    // refusal.
    int exitCode;
    QByteArray errors;
};

// Runs the built Regedit as a process of its own on the given store, and returns its exit code and
// what it wrote to standard error. A script named without a folder is looked up in workDir.
Imported runRegedit(const QString& store, const QStringList& args, const QString& workDir)
{
    QProcess p;
    // A copy of the test's own environment with one variable changed, so that the child still
    // finds its libraries and the rest of what it inherits.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLAN_REGISTRY"), store);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(QUILLAN_BIN_DIR "/Regedit"), args);
    // Also false when the program could not be started at all. On this early return the destructor
    // of QProcess ends a child that is still running.
    if (!p.waitForFinished(60000))
        return {-1, "did not finish"};
    // After a crash exitCode() means nothing, so it is read only after a normal exit.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError()};
}

} // namespace

// QtTest calls init() before each test function, and again for each row of its _data table, so no
// row sees the store of another. The tests reach the store in three ways: through PosixRegistry as
// the program does, through RegistryStore directly for load, import and save, and through a
// Regedit process. Comparing the file's bytes before and after shows whether a refused import
// touched it.
class TestRegistryStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startsWithTheStockValues();
    void roundTrip_data();
    void roundTrip();
    void malformedScriptChangesNothing_data();
    void malformedScriptChangesNothing();
    void keepsEveryTypeItReads();
    void codePageFromTheEnvironment_data();
    void codePageFromTheEnvironment();
    void refusesWhatWindowsRefuses_data();
    void refusesWhatWindowsRefuses();
    void lockIsNeverALink();
    void leftoverTemporaryIsRemoved();
    void unreadableStoreIsNotDamaged_data();
    void unreadableStoreIsNotDamaged();
    void requestToEndCutsALoadShort();
    void onlyOrdinaryFilesOfBoundedSize_data();
    void onlyOrdinaryFilesOfBoundedSize();
    void growthIsBounded_data();
    void growthIsBounded();
    void scriptsOnlyIntoTheUsersOwnFolder_data();
    void scriptsOnlyIntoTheUsersOwnFolder();

private:
    // Held by pointer so that init() can replace it. Assigning a new folder destroys the one
    // before, which also removes its files from the disk.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_store;
};

void TestRegistryStore::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    // Neither "config" nor "Quillan" exists yet. Code under test has to make the folders itself,
    // and a test that puts something in the store's place must call mkpath first.
    m_store = m_tmp->filePath(QStringLiteral("config/Quillan/registry.reg"));
}

// No store file exists when the first query runs, so that query has to yield the stock values and
// also leave the file behind, whose rights are checked at the end.
void TestRegistryStore::startsWithTheStockValues()
{
    platform::PosixRegistry registry(m_store.toStdString());
    std::string value;
    // The stock edit command is an expandable text: read, but as "", so a first start installs.
    QVERIFY(shell::GetRegString(registry, shell::EditCommandKey, "", value));
    QCOMPARE(value, std::string());
    QVERIFY(shell::GetRegString(registry, shell::OpenCommandKey, "", value));
    QCOMPARE(value, std::string("\"%1\" %*"));
    // query() gives the raw type, which GetRegString does not show: the stock icon is expandable
    // text too.
    Registry::Value icon;
    QCOMPARE(registry.query(shell::DefaultIconKey, "", shell::RegistryAccess, icon), Registry::Status::Ok);
    QCOMPARE(icon.type, std::uint32_t(Registry::ExpandSz));
    // A key that is absent answers NoKey. A key that exists but lacks the value asked for answers
    // NoValue, as keepsEveryTypeItReads checks.
    QCOMPARE(registry.query("batfile\\shell\\print\\command", "", shell::RegistryAccess, icon),
             Registry::Status::NoKey);

    struct stat st;
    QCOMPARE(::stat(m_store.toLocal8Bit().constData(), &st), 0);
    // st_mode also holds the kind of file, so the mask keeps only the nine permission bits. The
    // store must be readable and writable by its owner alone, and the folder made for it must be
    // closed to others as well.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QCOMPARE(::stat(QFileInfo(m_store).path().toLocal8Bit().constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
}

void TestRegistryStore::roundTrip_data()
{
    QTest::addColumn<QByteArray>("dir");
    QTest::newRow("plain") << QByteArray("C:\\Q");
    QTest::newRow("blank") << QByteArray("C:\\Program Files\\Q");
    // The last two bytes are one letter in UTF-8. They must come back as the same two bytes, not
    // as a single code page byte.
    QTest::newRow("code page") << QByteArray("C:\\Caf\xc3\xa9");
    // Written out raw, this folder name would end its line in the script and add a key of its own
    // with a default value. The program path has to come back whole, line breaks included, with no
    // such key made.
    QTest::newRow("line breaks in the folder") << QByteArray("C:\\Q\r\n[HKEY_CLASSES_ROOT\\evil]\r\n@=\"x\"");
}

// EnsureBatAssociation runs against fakes: WinFiles keeps the script in memory and Processes
// records the start of the registry editor without running it. The test then writes that script to
// the disk and has the real Regedit import it. The registry object is made before the import, so
// the later reads also show that it picks up a store changed by another process.
void TestRegistryStore::roundTrip()
{
    QFETCH(QByteArray, dir);
    platform::PosixRegistry registry(m_store.toStdString());
    WinFiles files;
    files.dir = dir.toStdString();
    fakes::Processes processes;
    platform::Services services;
    services.registry = &registry;
    services.files = &files;
    services.processes = &processes;

    shell::EnsureBatAssociation(services);
    QCOMPARE(processes.started.size(), std::size_t(1));
    // at() throws if the script was not written under exactly this name, which ends the test
    // there.
    const std::string script = files.files.at(files.dir + "\\Register Quillan.Reg");
    QFile out(m_tmp->filePath(QStringLiteral("Register Quillan.Reg")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(q(script));
    out.close();

    // The script is named without its folder, so this also needs Regedit to resolve the name
    // against its working directory.
    const Imported r = runRegedit(m_store, {QStringLiteral("/s"), QStringLiteral("Register Quillan.Reg")}, m_tmp->path());
    QVERIFY2(r.exitCode == 0, r.errors.constData());

    std::string program = files.dir + "\\quillan.exe";
    std::string value;
    QVERIFY(shell::GetRegString(registry, shell::DefaultIconKey, "", value));
    QCOMPARE(q(value), q(program));
    // Only a path with a blank is quoted in the commands: C:\Q gives C:\Q\quillan.exe RUN %1 %*,
    // while C:\Program Files\Q gives "C:\Program Files\Q\quillan.exe" RUN %1 %*. The icon value
    // above is compared before this step because it holds the bare path in both cases.
    if (program.find(' ') != std::string::npos)
        program = "\"" + program + "\"";
    QVERIFY(shell::GetRegString(registry, shell::OpenCommandKey, "", value));
    QCOMPARE(q(value), q(program + " RUN %1 %*"));
    QVERIFY(shell::GetRegString(registry, shell::EditCommandKey, "", value));
    QCOMPARE(q(value), q(program + " %1"));
    Registry::Value nullFile;
    QCOMPARE(registry.query(".bat\\ShellNew", "NullFile", shell::RegistryAccess, nullFile), Registry::Status::Ok);
    QCOMPARE(nullFile.type, std::uint32_t(Registry::Sz));
    // Text data includes its terminating zero, so an empty text is one byte long, not none.
    QCOMPARE(q(nullFile.data), QByteArray(1, '\0'));
    // For the row with line breaks the value read back does hold these characters, so the file
    // must store them in a form other than plain text. Found here, they would mean that the folder
    // name had become a key line.
    QVERIFY(!readAll(m_store).contains("evil]"));

    // The association is in place now: the next start does nothing.
    const int writes = files.writes;
    shell::EnsureBatAssociation(services);
    QCOMPARE(processes.started.size(), std::size_t(1));
    // The write count is compared as well as the starts, because rewriting the same script would
    // leave the files looking alike.
    QCOMPARE(files.writes, writes);
}

void TestRegistryStore::malformedScriptChangesNothing_data()
{
    QTest::addColumn<QByteArray>("script");
    // A good header and a good change come before each fault. An import that applied lines as it
    // read them would leave "changed" as the edit command, and the byte comparison would show it.
    const QByteArray head = "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\batfile\\shell\\edit\\command]\r\n@=\"changed\"\r\n";
    QTest::newRow("no header") << QByteArray("[HKEY_CLASSES_ROOT\\x]\r\n@=\"y\"\r\n");
    QTest::newRow("unicode header") << QByteArray("Windows Registry Editor Version 5.00\r\n");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("string not closed") << head + "\"a\"=\"b\r\n";
    // The script holds a backslash followed by the letter n, not a line break. The escapes the
    // tests do expect to work are those for a quote and for a backslash.
    QTest::newRow("unknown escape") << head + "@=\"a\\nb\"\r\n";
    QTest::newRow("text after the string") << head + "@=\"a\" \"b\"\r\n";
    // Here the header is right but no key line has come yet, so there is nothing the value could
    // belong to. It cannot use head, which opens a key.
    QTest::newRow("value before any key") << QByteArray("REGEDIT4\r\n@=\"x\"\r\n");
    QTest::newRow("key not closed") << head + "[HKEY_CLASSES_ROOT\\x\r\n";
    // HKEY_CLASSES_ROOT is the only root these scripts may name; any other refuses the whole
    // script, not just that section.
    QTest::newRow("another root") << head + "[HKEY_CURRENT_USER\\x]\r\n";
    // Eight hex digits are a full dword, and the ninth character is not a digit. Stopping after
    // the eighth and accepting the line would be wrong.
    QTest::newRow("bad dword") << head + "\"n\"=dword:12345678g\r\n";
    QTest::newRow("bad hex") << head + "\"n\"=hex(2):41,4g,00\r\n";
    QTest::newRow("unknown data") << head + "\"n\"=word:1\r\n";
}

void TestRegistryStore::malformedScriptChangesNothing()
{
    QFETCH(QByteArray, script);
    platform::PosixRegistry registry(m_store.toStdString());
    std::string value;
    QVERIFY(shell::GetRegString(registry, shell::OpenCommandKey, "", value));   // creates the store
    // Taken once the store exists, so that equality below means an existing store was kept and not
    // that there was none.
    const QByteArray before = readAll(m_store);

    QFile f(m_tmp->filePath(QStringLiteral("bad.reg")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(script);
    f.close();
    const Imported r = runRegedit(m_store, {QStringLiteral("/s"), f.fileName()}, m_tmp->path());
    QVERIFY(r.exitCode > 0);
    QVERIFY(!r.errors.isEmpty());
    QCOMPARE(readAll(m_store), before);

    // A script that cannot be opened has to fail as well, and again without touching the store.
    const Imported missing = runRegedit(m_store, {QStringLiteral("/s"), QStringLiteral("no such.reg")}, m_tmp->path());
    QVERIFY(missing.exitCode > 0);
    QCOMPARE(readAll(m_store), before);
}

// Imports into a store in memory, saves it, and reads the file back through PosixRegistry. Each
// type thus passes through the parser, the writer and the parser again. The lines end in LF alone
// here, where the other scripts use CR LF.
void TestRegistryStore::keepsEveryTypeItReads()
{
    platform::RegistryStore store;
    // Fills in the stock keys. The deletion in the script needs something to delete, and the last
    // check needs a stock key that must stay.
    store.seed();
    std::string error;
    // Behind the C++ escapes the first value reads "default \"quoted\" C:\\x" in the script. The
    // backslash at the end of the hex line carries the data on to the next line, which adds the
    // final 00. "gone"=- removes "Gone", since value names match in any letter case.
    QVERIFY2(store.import("REGEDIT4\n"
                          "[HKEY_CLASSES_ROOT\\Types\\Sub]\n"
                          "@=\"default \\\"quoted\\\" C:\\\\x\"\n"
                          "\"Number\"=dword:0000001F\n"
                          "\"Expand\"=hex(2):25,54,4d,50,25,\\\n"
                          "  00\n"
                          "\"Gone\"=\"soon\"\n"
                          "\"gone\"=-\n"
                          "[-HKEY_CLASSES_ROOT\\batfile\\shell]\n",
                          error),
             error.c_str());
    // The store's folder does not exist yet, so save has to make it.
    QVERIFY(store.save(m_store.toStdString(), error));

    platform::PosixRegistry registry(m_store.toStdString());
    std::string value;
    // Key names match in any letter case too: TYPES\sub finds Types\Sub.
    QVERIFY(shell::GetRegString(registry, "TYPES\\sub", "", value));
    QCOMPARE(value, std::string("default \"quoted\" C:\\x"));
    QVERIFY(shell::GetRegString(registry, "Types\\Sub", "number", value));
    // GetRegString gives a dword as text, always eight lower-case digits after 0x, so 0000001F
    // reads as 0x0000001f.
    QCOMPARE(value, std::string("0x0000001f"));
    Registry::Value expand;
    QCOMPARE(registry.query("Types\\Sub", "Expand", 0, expand), Registry::Status::Ok);
    QCOMPARE(expand.type, std::uint32_t(Registry::ExpandSz));
    // The size is given because the literal holds a zero: five characters and the terminator make
    // 6.
    QCOMPARE(q(expand.data), QByteArray("%TMP%\0", 6));
    QCOMPARE(registry.query("Types\\Sub", "Gone", 0, expand), Registry::Status::NoValue);
    QCOMPARE(registry.query("Types", "", 0, expand), Registry::Status::NoValue);   // created above it
    // The minus before the key removes it with everything below it, and the edit command lies two
    // levels down. The icon's key is outside that branch and stays.
    QCOMPARE(registry.query(shell::EditCommandKey, "", 0, expand), Registry::Status::NoKey);
    QCOMPARE(registry.query(shell::DefaultIconKey, "", 0, expand), Registry::Status::Ok);
}

void TestRegistryStore::codePageFromTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("codePage");   // empty: unset
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QByteArray>("bytes");
    // The euro sign takes three bytes in UTF-8 and one, 0x80, in code page 1252; the accented
    // letter goes from two bytes to 0xe9.
    QTest::newRow("default 1252") << QByteArray() << QByteArray("\xe2\x82\xac \xc3\xa9") << true << QByteArray("\x80 \xe9");
    QTest::newRow("437") << QByteArray("437") << QByteArray("\xc3\xa9") << true << QByteArray("\x82");
    // With fits false the bytes column is not looked at. The conversion has to report the failure
    // rather than put a substitute in place of the character.
    QTest::newRow("437 has no euro") << QByteArray("437") << QByteArray("\xe2\x82\xac") << false << QByteArray();
    QTest::newRow("unknown name falls back") << QByteArray("nonsense") << QByteArray("\xc3\xa9") << true
                                             << QByteArray("\xe9");
}

// The variable is changed between calls within one process, so systemCodePage() must go by the
// environment as it is at the call. Text that fits is converted both ways, and the way back must
// give the same UTF-8 bytes.
void TestRegistryStore::codePageFromTheEnvironment()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, text);
    QFETCH(bool, fits);
    QFETCH(QByteArray, bytes);
    if (codePage.isEmpty())
        qunsetenv("QUILLAN_CODEPAGE");
    else
        qputenv("QUILLAN_CODEPAGE", codePage);
    std::string out;
    const bool ok = platform::systemCodePage().toCodePage(text.toStdString(), out);
    // Cleared before the comparison, which leaves the function when it fails; otherwise the
    // setting would reach the rows and tests that follow.
    qunsetenv("QUILLAN_CODEPAGE");
    QCOMPARE(ok, fits);
    if (fits) {
        QCOMPARE(q(out), bytes);
        if (!codePage.isEmpty())
            qputenv("QUILLAN_CODEPAGE", codePage);
        QCOMPARE(q(platform::systemCodePage().fromCodePage(out)), text);
        qunsetenv("QUILLAN_CODEPAGE");
    }
}

// The rows stand in pairs on either side of each limit: 255 characters in one part of a key, 512
// levels below the root, 16383 characters in a value name.
void TestRegistryStore::refusesWhatWindowsRefuses_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("ok");
    // depth counts the parts below the root, so keyOf(2, 255) is HKEY_CLASSES_ROOT followed by two
    // parts of 255 letters each.
    auto keyOf = [](int depth, int partLength) {
        QByteArray key = "[HKEY_CLASSES_ROOT";
        for (int i = 0; i < depth; ++i)
            key += '\\' + QByteArray(partLength, 'k');
        return "REGEDIT4\r\n\r\n" + key + "]\r\n@=\"x\"\r\n";
    };
    auto valueNamed = [](int length) {
        return "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\k]\r\n\"" + QByteArray(length, 'v') + "\"=\"x\"\r\n";
    };
    QTest::newRow("key part of 255") << keyOf(2, 255) << true;
    QTest::newRow("key part of 256") << keyOf(2, 256) << false;
    QTest::newRow("512 levels") << keyOf(512, 1) << true;
    QTest::newRow("513 levels") << keyOf(513, 1) << false;
    // Far past the limit, with a path of some 32,000 characters. It has to end in the same
    // ordinary refusal as 513 levels.
    QTest::newRow("16,000 levels") << keyOf(16000, 1) << false;
    QTest::newRow("value name of 16383") << valueNamed(16383) << true;
    QTest::newRow("value name of 16384") << valueNamed(16384) << false;
}

void TestRegistryStore::refusesWhatWindowsRefuses()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, ok);
    platform::RegistryStore store;
    store.seed();
    const std::string before = store.text();
    std::string error;
    QCOMPARE(store.import(script.toStdString(), error), ok);
    if (!ok) {
        QVERIFY(!error.empty());
        // A refused import must also leave the store in memory as it was, not just the file, so a
        // caller can go on using the object.
        QCOMPARE(q(store.text()), q(before));
    }
}

void TestRegistryStore::lockIsNeverALink()
{
    QVERIFY(QDir().mkpath(QFileInfo(m_store).path()));
    // Nothing exists at the target, so the link dangles. Opening the lock through it with leave to
    // create would make this file, which is why its absence is checked afterwards.
    const QString target = m_tmp->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QFile::link(target, m_store + QStringLiteral(".lock")));
    {
        // The block ends the lock object before Regedit runs, so the failure below comes from the
        // link and not from a lock held by this process.
        platform::RegistryStoreLock lock(m_store.toStdString());
        QVERIFY(!lock.held());
        QVERIFY(!lock.error().empty());
    }
    QVERIFY(!QFile::exists(target));

    // The registry editor then imports nothing.
    QFile f(m_tmp->filePath(QStringLiteral("ok.reg")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\x]\r\n@=\"y\"\r\n");
    f.close();
    const Imported r = runRegedit(m_store, {QStringLiteral("/s"), f.fileName()}, m_tmp->path());
    QVERIFY(r.exitCode > 0);
    QVERIFY2(r.errors.contains("lock"), r.errors.constData());
    QVERIFY(!QFile::exists(target));
    // Without the lock not even the stock store is written.
    QVERIFY(!QFile::exists(m_store));
}

void TestRegistryStore::leftoverTemporaryIsRemoved()
{
    // What a save killed between writing its file and renaming it leaves behind.
    QVERIFY(QDir().mkpath(QFileInfo(m_store).path()));
    // Six letters and digits follow the dot, as in the names a save makes. The ".notes" file below
    // has five, so it must be told apart and kept.
    const QString leftover = m_store + QStringLiteral(".Ab12Cd");
    QVERIFY(fakes::writeAll(leftover, "REGEDIT4\r\n"));
    const QString other = m_store + QStringLiteral(".notes");   // not a name a save gives
    QVERIFY(fakes::writeAll(other, "mine"));
    QFile f(m_tmp->filePath(QStringLiteral("ok.reg")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\x]\r\n@=\"y\"\r\n");
    f.close();
    const Imported r = runRegedit(m_store, {QStringLiteral("/s"), f.fileName()}, m_tmp->path());
    QVERIFY2(r.exitCode == 0, r.errors.constData());
    QVERIFY(!QFile::exists(leftover));
    QVERIFY(QFile::exists(other));
    const QStringList entries = QDir(QFileInfo(m_store).path()).entryList(QDir::Files);
    // The lock file stays behind after an import and is expected here. entryList sorts by name,
    // which gives this order.
    QCOMPARE(entries, (QStringList{"registry.reg", "registry.reg.lock", "registry.reg.notes"}));
}

void TestRegistryStore::unreadableStoreIsNotDamaged_data()
{
    QTest::addColumn<bool>("folder");   // a folder in the store's place, else no right to read it
    QTest::addColumn<QString>("cause");
    QTest::newRow("a folder") << true << "Is a directory";
    QTest::newRow("no right to read") << false << "Permission denied";
}

void TestRegistryStore::unreadableStoreIsNotDamaged()
{
    QFETCH(bool, folder);
    QFETCH(QString, cause);
    if (folder) {
        QVERIFY(QDir().mkpath(m_store));
    } else {
        // Permission bits do not stop the superuser from reading, so the case cannot be set up.
        if (::geteuid() == 0)
            QSKIP("the superuser reads every file");
        platform::PosixRegistry registry(m_store.toStdString());
        std::string value;
        QVERIFY(shell::GetRegString(registry, shell::OpenCommandKey, "", value));   // creates the store
        // Leaves the right to write but not to read. A Regedit that took the failed read for an
        // empty store could still replace it.
        QVERIFY(QFile::setPermissions(m_store, QFileDevice::WriteOwner));
    }
    QFile f(m_tmp->filePath(QStringLiteral("ok.reg")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\x]\r\n@=\"y\"\r\n");
    f.close();
    const Imported r = runRegedit(m_store, {QStringLiteral("/s"), f.fileName()}, m_tmp->path());
    // Given back before the checks, since a failed check leaves the function at once.
    if (!folder)
        QVERIFY(QFile::setPermissions(m_store, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(r.exitCode > 0);
    QVERIFY2(r.errors.contains("cannot read") && r.errors.contains(cause.toLatin1()), r.errors.constData());
    // The content was never looked at, so the message must name the failed read and not blame the
    // file.
    QVERIFY2(!r.errors.contains("damaged"), r.errors.constData());
}

void TestRegistryStore::requestToEndCutsALoadShort()
{
    platform::RegistryStore big;
    std::string script = "REGEDIT4\r\n\r\n";
    // The keys run from k0 to k19999. Finding the last one at the end shows that the second load
    // went through the whole file.
    for (int i = 0; i < 20000; ++i)
        script += "[HKEY_CLASSES_ROOT\\k" + std::to_string(i) + "]\r\n@=\"v\"\r\n\r\n";
    std::string error;
    QVERIFY(big.import(script, error));
    QVERIFY(big.save(m_store.toStdString(), error));

    // Must exist before the signal is raised: it takes over SIGTERM, whose default action would
    // end the test process.
    platform::TerminationRequests requests;
    QSignalSpy delivered(&requests, &platform::TerminationRequests::requested);
    ::raise(SIGTERM);
    // The pending flag is set as soon as raise returns, while the requested() signal has to wait
    // for the event loop. The load below runs in between, which is the state it must notice.
    QVERIFY(platform::terminationPending());
    platform::RegistryStore store;
    // Starts as the wrong answer, so that load has to set it. A load cut short says nothing about
    // the file's content.
    bool damaged = true;
    QVERIFY(!store.load(m_store.toStdString(), error, &damaged));
    QVERIFY(!damaged);
    QVERIFY2(QString::fromStdString(error).contains("interrupted"), error.c_str());

    // Once the request has been delivered, loading works again.
    QTRY_COMPARE_WITH_TIMEOUT(delivered.count(), 1, 30000);
    // Delivery clears the flag. If it stayed set, every later load in this process would be cut
    // short too.
    QVERIFY(!platform::terminationPending());
    QVERIFY2(store.load(m_store.toStdString(), error), error.c_str());
    QVERIFY(store.find("k19999"));
}

// What lies at a path in place of a file: made at path, for the rows below.
bool makeInPlace(const QString& kind, const QString& path)
{
    // Needed for the store's path, whose folder init() leaves unmade.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    // Opening a pipe for reading normally waits until someone opens it for writing, and here
    // nobody does.
    if (kind == QLatin1String("pipe"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    // The device gives bytes without end and reports no useful size, so the kind of file has to be
    // checked and not just its length.
    if (kind == QLatin1String("link to /dev/zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    // Sparse: its size costs no disk.
    QFile f(path);
    // The header is right and the size is one byte over the limit, so the refusal can come only
    // from the size.
    return f.open(QIODevice::WriteOnly) && f.write("REGEDIT4\r\n") > 0 &&
           f.resize(qint64(platform::RegistryStore::MaxSize) + 1);
}

void TestRegistryStore::onlyOrdinaryFilesOfBoundedSize_data()
{
    QTest::addColumn<bool>("script");   // the script Regedit is given, else the store
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    // Each of the four kinds is tried in the store's place and as the script, since both files are
    // read under the same rules. newRow copies its name, so the temporary string may go at once.
    for (const bool script : {false, true}) {
        const char* which = script ? "script: " : "store: ";
        QTest::newRow((std::string(which) + "a pipe without a writer").c_str()) << script << "pipe" << "not an ordinary file";
        QTest::newRow((std::string(which) + "a link to /dev/zero").c_str()) << script << "link to /dev/zero"
                                                                           << "not an ordinary file";
        QTest::newRow((std::string(which) + "a folder").c_str()) << script << "folder" << "Is a directory";
        QTest::newRow((std::string(which) + "larger than 64 MB").c_str()) << script << "sparse" << "more than the 64 MB";
    }
}

// Neither a start of the program nor an import waits on a pipe, reads a device without end, or
// takes in more than a store may hold; each says which file and why.
void TestRegistryStore::onlyOrdinaryFilesOfBoundedSize()
{
    QFETCH(bool, script);
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    const QString scriptPath = m_tmp->filePath(QStringLiteral("script.reg"));
    if (script) {
        platform::PosixRegistry registry(m_store.toStdString());
        std::string value;
        QVERIFY(shell::GetRegString(registry, shell::OpenCommandKey, "", value));   // creates the store
    }
    const QByteArray before = readAll(m_store);
    QVERIFY(makeInPlace(kind, script ? scriptPath : m_store));

    if (!script) {
        platform::RegistryStore store;
        std::string error;
        bool damaged = true;
        QVERIFY(!store.load(m_store.toStdString(), error, &damaged));
        QVERIFY(!damaged);
        // The message must give the reason and also the path.
        QVERIFY2(QString::fromStdString(error).contains(cause) && error.find(m_store.toStdString()) != std::string::npos,
                 error.c_str());
        // A start reads nothing: the association step finds no edit command and does nothing.
        platform::PosixRegistry registry(m_store.toStdString());
        Registry::Value v;
        // Error, not NoKey: a store that cannot be read must not look like one that merely lacks
        // the association, or the program would try to install it.
        QCOMPARE(registry.query(shell::EditCommandKey, "", shell::RegistryAccess, v), Registry::Status::Error);
        QVERIFY(fakes::writeAll(scriptPath, "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\x]\r\n@=\"y\"\r\n"));
    }
    const Imported r = runRegedit(m_store, {QStringLiteral("/s"), scriptPath}, m_tmp->path());
    QVERIFY(r.exitCode > 0);
    QVERIFY2(r.errors.contains(cause.toLatin1()), r.errors.constData());
    QVERIFY2(r.errors.contains("nothing was imported"), r.errors.constData());
    if (script) {
        QCOMPARE(readAll(m_store), before);
    } else {
        // Left as it was.
        const QFileInfo info(m_store);
        // A save that renamed a new file over the path would have replaced the link by an ordinary
        // file.
        QCOMPARE(info.isSymLink(), kind == QLatin1String("link to /dev/zero"));
        QCOMPARE(info.isDir(), kind == QLatin1String("folder"));
    }
}

void TestRegistryStore::growthIsBounded_data()
{
    QTest::addColumn<std::string>("script");
    QTest::addColumn<bool>("imported");
    // 512 levels of 255 characters: 131 KB, within every limit of a key, yet each of the 512
    // keys it makes is stored under its full path, some 33 MB in all.
    std::string deep = "[HKEY_CLASSES_ROOT";
    // The letters go round from a to z by level. Each name is written once in the script, but in
    // the store it is repeated in the path of every key below it.
    for (int i = 0; i < 512; ++i)
        deep += "\\" + std::string(255, char('a' + i % 26));
    deep += "]\r\n";
    QTest::newRow("deep key of long names") << "REGEDIT4\r\n\r\n" + deep << false;
    // The same, once the keys above it are there: one key more, of the script's size.
    std::string parents;
    std::string path = "HKEY_CLASSES_ROOT";
    // Eight levels, and each line spells out its whole path. The store therefore gains about as
    // much text as the script has, some 9 KB, and stays within the bound.
    for (int i = 0; i < 8; ++i) {
        path += "\\" + std::string(255, char('a' + i));
        parents += "[" + path + "]\r\n";
    }
    QTest::newRow("a few deep keys") << "REGEDIT4\r\n\r\n" + parents << true;
    // Each section makes two keys, the one in braces and InprocServer32 below it, though the
    // script names only the lower one. The store grows by more than the script's size, but by a
    // small factor.
    std::string many = "REGEDIT4\r\n\r\n";
    for (int i = 0; i < 20000; ++i)
        many += "[HKEY_CLASSES_ROOT\\CLSID\\{" + std::to_string(i) + "}\\InprocServer32]\r\n@=\"x.dll\"\r\n"
                "\"ThreadingModel\"=\"Both\"\r\n\r\n";
    QTest::newRow("many keys, each with a parent of its own") << many << true;
    // The values fall under the last key of parents, the one eight levels deep. Its long path must
    // count once, not once for each of the 20000 values.
    std::string values = "REGEDIT4\r\n\r\n" + parents;
    for (int i = 0; i < 20000; ++i)
        values += "\"v" + std::to_string(i) + "\"=\"x\"\r\n";
    QTest::newRow("many values in a deep key") << values << true;
}

// An import may make the store at most a few times the script's size; beyond, it is refused with
// the reason, and the store stays as it was.
void TestRegistryStore::growthIsBounded()
{
    QFETCH(std::string, script);
    QFETCH(bool, imported);
    platform::PosixRegistry registry(m_store.toStdString());
    std::string value;
    QVERIFY(shell::GetRegString(registry, shell::OpenCommandKey, "", value));   // creates the store
    const QByteArray before = readAll(m_store);

    platform::RegistryStore store;
    std::string error;
    QVERIFY(store.load(m_store.toStdString(), error));
    // Starts as the opposite of what is expected, so import has to set it in both cases.
    bool tooLarge = !imported;
    QCOMPARE(store.import(script, error, &tooLarge), imported);
    QCOMPARE(tooLarge, !imported);
    if (imported)
        QVERIFY(store.text().size() <= before.size() + platform::RegistryStore::GrowthFactor * script.size() +
                                           platform::RegistryStore::GrowthAllowance);

    QVERIFY(fakes::writeAll(m_tmp->filePath(QStringLiteral("script.reg")), QByteArray::fromStdString(script)));
    const Imported r = runRegedit(m_store, {QStringLiteral("/s"), QStringLiteral("script.reg")}, m_tmp->path());
    if (imported) {
        QVERIFY2(r.exitCode == 0, r.errors.constData());
        // The import in this process and the one in Regedit must give the same bytes, so the same
        // content is always written in the same order and form.
        QCOMPARE(readAll(m_store), QByteArray::fromStdString(store.text()));
        return;
    }
    QVERIFY(r.exitCode > 0);
    QVERIFY2(r.errors.contains("script.reg was not imported: the registry store would grow"), r.errors.constData());
    QVERIFY2(r.errors.contains("the registry store is unchanged"), r.errors.constData());
    QCOMPARE(readAll(m_store), before);
}

void TestRegistryStore::scriptsOnlyIntoTheUsersOwnFolder_data()
{
    QTest::addColumn<QString>("folder");   // "tmp/..." lies in the test's folder
    QTest::addColumn<bool>("allowed");
    // For a superuser this folder and /usr/lib have the same owner, himself, yet only this one is
    // allowed. Comparing the owner with the current user is therefore not enough.
    QTest::newRow("a build of mine") << "tmp/build" << true;
    QTest::newRow("the package's folder") << "/usr/lib" << false;
    QTest::newRow("an installation for all users") << "/usr/local" << false;
    QTest::newRow("an add-on package") << "/opt" << false;
    // The link belongs to the user but its target does not, so the answer must go by the folder it
    // leads to.
    QTest::newRow("a link of mine to the package's folder") << "tmp/link" << false;
    QTest::newRow("a folder of another user's") << "tmp/other" << false;
    QTest::newRow("no such folder") << "tmp/missing" << true;
}

// Run as the superuser, the installed program writes no files into a folder that the package
// owns; nor does anyone into another user's.
void TestRegistryStore::scriptsOnlyIntoTheUsersOwnFolder()
{
    QFETCH(QString, folder);
    QFETCH(bool, allowed);
    if (folder.startsWith(QLatin1String("tmp/")))
        folder = m_tmp->filePath(folder.mid(4));
    // Only what is not there yet is made. Existing system folders are left alone, and "missing"
    // must stay missing for its row to mean anything.
    if (!folder.endsWith(QLatin1String("missing")) && !QFileInfo::exists(folder)) {
        if (folder.endsWith(QLatin1String("/link"))) {
            QVERIFY(QFile::link(QStringLiteral("/usr/lib"), folder));
        } else {
            QVERIFY(QDir().mkpath(folder));
            if (folder.endsWith(QLatin1String("/other"))) {
                if (::geteuid() != 0)
                    QSKIP("only the superuser can give a folder to another user");
                // Any owner other than the superuser running the test will do; no account with
                // this number needs to exist.
                QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
            }
        }
    }
    const platform::PosixRegistry registry(m_store.toStdString());
    QCOMPARE(registry.mayWriteScriptsIn(folder.toStdString()), allowed);
}

// Starts a QCoreApplication, which gives requestToEndCutsALoadShort its event loop without needing
// a display.
QTEST_GUILESS_MAIN(TestRegistryStore)
#include "tst_registrystore.moc"

// The registry store of systems without a registry, and our registry editor that imports
// scripts into it: what the association step writes must come back exactly through
// GetRegString, and a bad script must leave the store as it was.
#include "winfiles.h"

#include "tests/fakes/fakes.h"
#include "platform/codepages.h"
#include "platform/posix/posixregistry.h"
#include "shell/association.h"
#include "shell/registrymodule.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using platform::Registry;

using fakes::readAll;

namespace {

QByteArray q(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

struct Imported {
    int exitCode;
    QByteArray errors;
};

Imported runRegedit(const QString& store, const QStringList& args, const QString& workDir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLAN_REGISTRY"), store);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(QUILLAN_BIN_DIR "/Regedit"), args);
    if (!p.waitForFinished(60000))
        return {-1, "did not finish"};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError()};
}

} // namespace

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

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_store;
};

void TestRegistryStore::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    m_store = m_tmp->filePath(QStringLiteral("config/Quillan/registry.reg"));
}

void TestRegistryStore::startsWithTheStockValues()
{
    platform::PosixRegistry registry(m_store.toStdString());
    std::string value;
    // The stock edit command is an expandable text: read, but as "", so a first start installs.
    QVERIFY(shell::GetRegString(registry, shell::EditCommandKey, "", value));
    QCOMPARE(value, std::string());
    QVERIFY(shell::GetRegString(registry, shell::OpenCommandKey, "", value));
    QCOMPARE(value, std::string("\"%1\" %*"));
    Registry::Value icon;
    QCOMPARE(registry.query(shell::DefaultIconKey, "", shell::RegistryAccess, icon), Registry::Status::Ok);
    QCOMPARE(icon.type, std::uint32_t(Registry::ExpandSz));
    QCOMPARE(registry.query("batfile\\shell\\print\\command", "", shell::RegistryAccess, icon),
             Registry::Status::NoKey);

    struct stat st;
    QCOMPARE(::stat(m_store.toLocal8Bit().constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QCOMPARE(::stat(QFileInfo(m_store).path().toLocal8Bit().constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
}

void TestRegistryStore::roundTrip_data()
{
    QTest::addColumn<QByteArray>("dir");
    QTest::newRow("plain") << QByteArray("C:\\Q");
    QTest::newRow("blank") << QByteArray("C:\\Program Files\\Q");
    QTest::newRow("code page") << QByteArray("C:\\Caf\xc3\xa9");
    QTest::newRow("line breaks in the folder") << QByteArray("C:\\Q\r\n[HKEY_CLASSES_ROOT\\evil]\r\n@=\"x\"");
}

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
    const std::string script = files.files.at(files.dir + "\\Register Quillan.Reg");
    QFile out(m_tmp->filePath(QStringLiteral("Register Quillan.Reg")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(q(script));
    out.close();

    const Imported r = runRegedit(m_store, {QStringLiteral("/s"), QStringLiteral("Register Quillan.Reg")}, m_tmp->path());
    QVERIFY2(r.exitCode == 0, r.errors.constData());

    std::string program = files.dir + "\\quillan.exe";
    std::string value;
    QVERIFY(shell::GetRegString(registry, shell::DefaultIconKey, "", value));
    QCOMPARE(q(value), q(program));
    if (program.find(' ') != std::string::npos)
        program = "\"" + program + "\"";
    QVERIFY(shell::GetRegString(registry, shell::OpenCommandKey, "", value));
    QCOMPARE(q(value), q(program + " RUN %1 %*"));
    QVERIFY(shell::GetRegString(registry, shell::EditCommandKey, "", value));
    QCOMPARE(q(value), q(program + " %1"));
    Registry::Value nullFile;
    QCOMPARE(registry.query(".bat\\ShellNew", "NullFile", shell::RegistryAccess, nullFile), Registry::Status::Ok);
    QCOMPARE(nullFile.type, std::uint32_t(Registry::Sz));
    QCOMPARE(q(nullFile.data), QByteArray(1, '\0'));
    QVERIFY(!readAll(m_store).contains("evil]"));

    // The association is in place now: the next start does nothing.
    const int writes = files.writes;
    shell::EnsureBatAssociation(services);
    QCOMPARE(processes.started.size(), std::size_t(1));
    QCOMPARE(files.writes, writes);
}

void TestRegistryStore::malformedScriptChangesNothing_data()
{
    QTest::addColumn<QByteArray>("script");
    const QByteArray head = "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\batfile\\shell\\edit\\command]\r\n@=\"changed\"\r\n";
    QTest::newRow("no header") << QByteArray("[HKEY_CLASSES_ROOT\\x]\r\n@=\"y\"\r\n");
    QTest::newRow("unicode header") << QByteArray("Windows Registry Editor Version 5.00\r\n");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("string not closed") << head + "\"a\"=\"b\r\n";
    QTest::newRow("unknown escape") << head + "@=\"a\\nb\"\r\n";
    QTest::newRow("text after the string") << head + "@=\"a\" \"b\"\r\n";
    QTest::newRow("value before any key") << QByteArray("REGEDIT4\r\n@=\"x\"\r\n");
    QTest::newRow("key not closed") << head + "[HKEY_CLASSES_ROOT\\x\r\n";
    QTest::newRow("another root") << head + "[HKEY_CURRENT_USER\\x]\r\n";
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
    const QByteArray before = readAll(m_store);

    QFile f(m_tmp->filePath(QStringLiteral("bad.reg")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(script);
    f.close();
    const Imported r = runRegedit(m_store, {QStringLiteral("/s"), f.fileName()}, m_tmp->path());
    QVERIFY(r.exitCode > 0);
    QVERIFY(!r.errors.isEmpty());
    QCOMPARE(readAll(m_store), before);

    const Imported missing = runRegedit(m_store, {QStringLiteral("/s"), QStringLiteral("no such.reg")}, m_tmp->path());
    QVERIFY(missing.exitCode > 0);
    QCOMPARE(readAll(m_store), before);
}

void TestRegistryStore::keepsEveryTypeItReads()
{
    platform::RegistryStore store;
    store.seed();
    std::string error;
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
    QVERIFY(store.save(m_store.toStdString(), error));

    platform::PosixRegistry registry(m_store.toStdString());
    std::string value;
    QVERIFY(shell::GetRegString(registry, "TYPES\\sub", "", value));
    QCOMPARE(value, std::string("default \"quoted\" C:\\x"));
    QVERIFY(shell::GetRegString(registry, "Types\\Sub", "number", value));
    QCOMPARE(value, std::string("0x0000001f"));
    Registry::Value expand;
    QCOMPARE(registry.query("Types\\Sub", "Expand", 0, expand), Registry::Status::Ok);
    QCOMPARE(expand.type, std::uint32_t(Registry::ExpandSz));
    QCOMPARE(q(expand.data), QByteArray("%TMP%\0", 6));
    QCOMPARE(registry.query("Types\\Sub", "Gone", 0, expand), Registry::Status::NoValue);
    QCOMPARE(registry.query("Types", "", 0, expand), Registry::Status::NoValue);   // created above it
    QCOMPARE(registry.query(shell::EditCommandKey, "", 0, expand), Registry::Status::NoKey);
    QCOMPARE(registry.query(shell::DefaultIconKey, "", 0, expand), Registry::Status::Ok);
}

void TestRegistryStore::codePageFromTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("codePage");   // empty: unset
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("default 1252") << QByteArray() << QByteArray("\xe2\x82\xac \xc3\xa9") << true << QByteArray("\x80 \xe9");
    QTest::newRow("437") << QByteArray("437") << QByteArray("\xc3\xa9") << true << QByteArray("\x82");
    QTest::newRow("437 has no euro") << QByteArray("437") << QByteArray("\xe2\x82\xac") << false << QByteArray();
    QTest::newRow("unknown name falls back") << QByteArray("nonsense") << QByteArray("\xc3\xa9") << true
                                             << QByteArray("\xe9");
}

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

QTEST_GUILESS_MAIN(TestRegistryStore)
#include "tst_registrystore.moc"

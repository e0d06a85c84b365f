// "quillan REGISTER" from start to end: a program folder of the test's own, holding quillan
// and our registry editor, and a private registry store.
#include "platform/posix/posixregistry.h"
#include "shell/registrymodule.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

class TestRegister : public QObject {
    Q_OBJECT
private slots:
    void init();
    void registerInstallsAndEnds_data();
    void registerInstallsAndEnds();

private:
    // withDisplay false: a platform that needs a display, and none.
    int runQuillan(const QString& commandLine, bool withDisplay = true);
    // Sleeps until the store changes and cond holds, with a generous bound against a hang.
    bool waitForStore(const std::function<bool()>& cond);

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_prog, m_store;
};

void TestRegister::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    m_prog = m_tmp->filePath(QStringLiteral("program folder"));
    QVERIFY(QDir().mkpath(m_prog));
    QVERIFY(QDir().mkpath(m_tmp->filePath(QStringLiteral("store"))));
    m_store = m_tmp->filePath(QStringLiteral("store/registry.reg"));
    for (const char* name : {"quillan", "Regedit"}) {
        const QString to = m_prog + u'/' + QLatin1String(name);
        QVERIFY(QFile::copy(QStringLiteral(QUILLAN_BIN_DIR "/") + QLatin1String(name), to));
        QVERIFY(QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::ExeOwner));
    }
}

int TestRegister::runQuillan(const QString& commandLine, bool withDisplay)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_tmp->filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QUILLAN_REGISTRY"), m_store);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), withDisplay ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
    if (!withDisplay) {
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(m_tmp->path());
    p.start(m_prog + QStringLiteral("/quillan"), {commandLine});
    // A window would keep it running: an end on its own is the sign that none was shown.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool TestRegister::waitForStore(const std::function<bool()>& cond)
{
    QFileSystemWatcher watcher({QFileInfo(m_store).path()});
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, [&] {
        if (cond())
            loop.quit();
    });
    connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (cond())
        return true;
    bound.start(60000);
    loop.exec();
    return cond();
}

void TestRegister::registerInstallsAndEnds_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("withDisplay");
    QTest::newRow("upper case") << "REGISTER" << true;
    QTest::newRow("mixed case") << "ReGister" << true;
    // What an installer or a package script has.
    QTest::newRow("no display") << "register" << false;
}

void TestRegister::registerInstallsAndEnds()
{
    QFETCH(QString, word);
    QFETCH(bool, withDisplay);
    const QString association = m_prog + QStringLiteral("/Register Quillan.Reg");
    const QString backup = m_prog + QStringLiteral("/Register Original BatFile.Reg");
    const std::string program = (m_prog + QStringLiteral("/quillan")).toStdString();
    platform::PosixRegistry registry(m_store.toStdString());
    auto editCommand = [&] { return shell::GetRegValue(registry, shell::EditCommandKey, ""); };

    QCOMPARE(runQuillan(word, withDisplay), 0);
    QVERIFY(QFile::exists(association));
    QVERIFY(QFile::exists(backup));
    // The register mode ends before the placement is read or stored.
    QVERIFY(!QFile::exists(m_tmp->filePath(QStringLiteral("config/Quillan/Quillan.conf"))));

    const std::string quoted = "\"" + program + "\"";
    QVERIFY2(waitForStore([&] { return editCommand() == quoted + " %1"; }), editCommand().c_str());
    QCOMPARE(shell::GetRegValue(registry, shell::OpenCommandKey, ""), quoted + " RUN %1 %*");
    QCOMPARE(shell::GetRegValue(registry, shell::DefaultIconKey, ""), program);

    // The backup holds the stock association: the open command as it was, the expandable ones as "".
    QFile b(backup);
    QVERIFY(b.open(QIODevice::ReadOnly));
    const QByteArray saved = b.readAll();
    QVERIFY(saved.contains("[HKEY_CLASSES_ROOT\\batfile\\shell\\open\\command]\r\n@=\"\\\"%1\\\" %*\"\r\n"));
    QVERIFY(saved.contains("[HKEY_CLASSES_ROOT\\batfile\\shell\\edit\\command]\r\n@=\"\"\r\n"));

    // Installed: a second start writes nothing and starts nothing.
    QVERIFY(QFile::remove(association));
    QCOMPARE(runQuillan(word, withDisplay), 0);
    QVERIFY(!QFile::exists(association));
    QFile again(backup);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), saved);
}

QTEST_GUILESS_MAIN(TestRegister)
#include "tst_register.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// "quillan REGISTER" from start to end: a program folder of the test's own, holding quillan
// and our registry editor, and a private registry store.
#include "platform/posix/posixregistry.h"
#include "shell/registrymodule.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

class TestRegister : public QObject {
    Q_OBJECT
private slots:
    void init();
    void registerInstallsAndEnds_data();
    void registerInstallsAndEnds();
    void registerMakesTheDesktopHandler_data();
    void registerMakesTheDesktopHandler();
    void registerRefusesWhatItCannotDoExactly_data();
    void registerRefusesWhatItCannotDoExactly();

private:
    // withDisplay false: a platform that needs a display, and none.
    // path: the PATH quillan gets, the test's own when null.
    int runQuillan(const QString& commandLine, bool withDisplay = true, const QString* path = nullptr,
                   QByteArray* errors = nullptr);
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

int TestRegister::runQuillan(const QString& commandLine, bool withDisplay, const QString* path, QByteArray* errors)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_tmp->filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_tmp->filePath(QStringLiteral("data")));
    // No desktop of the machine's is told anything: the desktop's tools act on the files alone.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QLatin1String(name));
    if (path)
        env.insert(QStringLiteral("PATH"), *path);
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
    if (errors)
        *errors = p.readAllStandardError();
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

    // The backup holds the stock association: the open command as it was, the expandable ones
    // with their bytes.
    QFile b(backup);
    QVERIFY(b.open(QIODevice::ReadOnly));
    const QByteArray saved = b.readAll();
    QVERIFY(saved.contains("[HKEY_CLASSES_ROOT\\batfile\\shell\\open\\command]\r\n@=\"\\\"%1\\\" %*\"\r\n"));
    QVERIFY(saved.contains("[HKEY_CLASSES_ROOT\\batfile\\shell\\edit\\command]\r\n@=hex(2):25,53,79,73,"));

    // Installed: a second start writes nothing and starts nothing.
    QVERIFY(QFile::remove(association));
    QCOMPARE(runQuillan(word, withDisplay), 0);
    QVERIFY(!QFile::exists(association));
    QFile again(backup);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), saved);

    // Imported, the backup gives back the association of before exactly, types included.
    QProcess regedit;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLAN_REGISTRY"), m_store);
    regedit.setProcessEnvironment(env);
    regedit.start(m_prog + QStringLiteral("/Regedit"), {QStringLiteral("/s"), backup});
    QVERIFY(regedit.waitForFinished(60000));
    QCOMPARE(regedit.exitCode(), 0);
    platform::RegistryStore stock;
    stock.seed();
    platform::RegistryStore restored;
    std::string error;
    QVERIFY2(restored.load(m_store.toStdString(), error), error.c_str());
    for (const char* key : {shell::OpenCommandKey, shell::EditCommandKey, shell::DefaultIconKey}) {
        const platform::Registry::Value& want = stock.find(key)->values.at("").value;
        const platform::Registry::Value& got = restored.find(key)->values.at("").value;
        QCOMPARE(got.type, want.type);
        QCOMPARE(QByteArray::fromStdString(got.data), QByteArray::fromStdString(want.data));
    }
}

void TestRegister::registerMakesTheDesktopHandler_data()
{
    QTest::addColumn<bool>("xdgMime");
    QTest::addColumn<bool>("linked");   // mimeapps.list is a link to a file kept elsewhere
    QTest::newRow("mimeapps.list written by quillan") << false << false;
    QTest::newRow("a linked mimeapps.list stays a link") << false << true;
    QTest::newRow("through xdg-mime") << true << false;
}

void TestRegister::registerMakesTheDesktopHandler()
{
    QFETCH(bool, xdgMime);
    QFETCH(bool, linked);
    const QString realPath = QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH"));
    if (xdgMime && QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        QSKIP("xdg-mime is not installed");
    // A PATH with none of the desktop's tools; xdg-mime's needs the system's own folders.
    const QString noTools = m_tmp->filePath(QStringLiteral("no tools"));
    QVERIFY(QDir().mkpath(noTools));
    const QString& path = xdgMime ? realPath : noTools;

    const QString list = m_tmp->filePath(QStringLiteral("config/mimeapps.list"));
    const QByteArray mine = "[Added Associations]\ntext/plain=ed.desktop;\n\n"
                            "[Default Applications]\ntext/plain=ed.desktop;\n";
    const QString kept = linked ? m_tmp->filePath(QStringLiteral("dotfiles/mimeapps.list")) : list;
    {
        QVERIFY(QDir().mkpath(QFileInfo(list).path()));
        QVERIFY(QDir().mkpath(QFileInfo(kept).path()));
        QFile f(kept);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(mine);
    }
    if (linked)
        QVERIFY(QFile::link(kept, list));
    QCOMPARE(runQuillan(QStringLiteral("REGISTER"), false, &path), 0);

    const QString entry = m_tmp->filePath(QStringLiteral("data/applications/org.quillan.Quillan.desktop"));
    QFile e(entry);
    QVERIFY(e.open(QIODevice::ReadOnly));
    const QByteArray text = e.readAll();
    QVERIFY2(text.contains("\nExec=\"" + m_prog.toUtf8() + "/quillan\" RUN %f\n"), text.constData());
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        QProcess v;
        v.start(validator, {entry});
        QVERIFY(v.waitForFinished(60000));
        QCOMPARE(v.readAll(), QByteArray());
        QCOMPARE(v.exitCode(), 0);
    }
    // The types are known to the desktop only through the definitions quillan adds.
    QVERIFY(QFile::exists(m_tmp->filePath(QStringLiteral("data/mime/packages/org.quillan.Quillan.xml"))));

    QCOMPARE(QFileInfo(list).isSymLink(), linked);
    QFile l(kept);
    QVERIFY(l.open(QIODevice::ReadOnly));
    const QByteArray after = l.readAll();
    QVERIFY2(after.startsWith(mine), after.constData());
    for (const char* type : {"application/x-bat", "application/x-cmd", "text/x-msdos-batch"}) {
        const QByteArray line = QByteArray("\n") + type + "=org.quillan.Quillan.desktop";
        QVERIFY2(after.contains(line), after.constData());
    }
}

void TestRegister::registerRefusesWhatItCannotDoExactly_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("cause");
    QTest::newRow("a program folder whose name is not UTF-8") << "not UTF-8" << "not UTF-8";
    QTest::newRow("a % in the program folder") << "percent" << "%";
    QTest::newRow("a read-only mimeapps.list") << "read-only" << "read-only";
}

// Status 1 and the cause, and no entry that names another program or none, nor one the
// desktop's launchers refuse; the user's read-only choices stay as they are.
void TestRegister::registerRefusesWhatItCannotDoExactly()
{
    QFETCH(QString, what);
    QFETCH(QString, cause);
    if (what == QLatin1String("not UTF-8")) {
        // Made by its bytes; started through a link of a plain name, as the system resolves it.
        const QByteArray folder = QFile::encodeName(m_tmp->path()) + "/caf\xe9";
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        for (const char* name : {"/quillan", "/Regedit"})
            QCOMPARE(::rename(QFile::encodeName(m_prog + QLatin1String(name)).constData(), (folder + name).constData()), 0);
        QVERIFY(QDir(m_prog).removeRecursively());
        QCOMPARE(::symlink(folder.constData(), QFile::encodeName(m_prog).constData()), 0);
    } else if (what == QLatin1String("percent")) {
        const QString folder = m_tmp->filePath(QStringLiteral("100% mine"));
        QVERIFY(QDir().rename(m_prog, folder));
        m_prog = folder;
    } else {
        const QString list = m_tmp->filePath(QStringLiteral("config/mimeapps.list"));
        QVERIFY(QDir().mkpath(QFileInfo(list).path()));
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Default Applications]\ntext/plain=ed.desktop;\n");
        f.close();
        QVERIFY(QFile::setPermissions(list, QFileDevice::ReadOwner));
    }
    const QString noTools = m_tmp->filePath(QStringLiteral("no tools"));
    QVERIFY(QDir().mkpath(noTools));
    QByteArray errors;
    QCOMPARE(runQuillan(QStringLiteral("REGISTER"), false, &noTools, &errors), 1);
    QVERIFY2(errors.contains("the desktop's handler for batch files was not set") && errors.contains(cause.toUtf8()),
             errors.constData());
    // Refused before anything is written.
    QVERIFY(!QFile::exists(m_tmp->filePath(QStringLiteral("data"))));
    if (what == QLatin1String("read-only")) {
        QFile l(m_tmp->filePath(QStringLiteral("config/mimeapps.list")));
        QVERIFY(l.open(QIODevice::ReadOnly));
        QCOMPARE(l.readAll(), QByteArray("[Default Applications]\ntext/plain=ed.desktop;\n"));
    }
}

QTEST_GUILESS_MAIN(TestRegister)
#include "tst_register.moc"

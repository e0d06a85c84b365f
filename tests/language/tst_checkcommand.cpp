// SPDX-License-Identifier: GPL-3.0-or-later
// quillan --check FILE... as a CI job or an editor runs it: the built program, no display, the
// problems on standard output in the compilers' form, the exit status.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the built quillan program with --check on files made in a temporary directory and checks
// its exit status and output. Each test creates a Sandbox, writes batch files and in some cases a
// settings file into it, then calls run(), which returns a Run. The environment points home and
// configuration into that directory, so the program reads the settings a test wrote and not the
// user's own. Settings must therefore be on disk before run() starts the process.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

class Sandbox {
public:
    Sandbox()
    {
        home = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("QUILLAN_REGISTRY"), home + QStringLiteral("/registry.reg"));
        // No display of any kind: the check needs none.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("QUILLAN_CODEPAGE"));
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        // Without the Text flag, CR LF and bytes such as 0x8E reach the disk unchanged. The file
        // is closed when f goes out of scope, before the caller can start the program.
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    Run run(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral(QUILLAN_BIN_DIR "/quillan"), QStringList{QStringLiteral("--check")} + args);
        // A program that does not start or takes over 60 seconds gives the default Run, whose
        // status of -1 matches no expected status.
        if (!p.waitForFinished(60000))
            return {};
        Run r;
        // exitCode() has a meaning only after a normal exit, so a crash is mapped to -1.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    QTemporaryDir dir;
    QString home;
    QProcessEnvironment env;
};

} // namespace

class TestCheckCommand : public QObject {
    Q_OBJECT
private slots:
    void problemsAndStatus_data();
    void problemsAndStatus();
    void unreadableFileIsNamed();
    void rememberedCodePageIsUsed();
    void rulesTurnedOffInTheSettings();
};

void TestCheckCommand::problemsAndStatus_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("status");
    QTest::newRow("clean") << QByteArray("@echo off\r\ngoto end\r\n:end\r\n") << QString() << 0;
    QTest::newRow("error") << QByteArray("@echo off\r\ngoto fial\r\n")
                           << "a.bat:2:6: error B101: GOTO fial: there is no label :fial - the batch file stops here\n"
                           << 1;
    // A warning alone leaves the status at 0.
    QTest::newRow("warning only") << QByteArray("set x = 1\r\n")
                                  << "a.bat:1:5: warning B303: SET x = ... sets the variable \"x \", blank included, "
                                     "and %x% stays empty: write SET x=1\n"
                                  << 0;
    QTest::newRow("LF lines") << QByteArray("echo\ngoto x\n")
                              << "a.bat:2:6: error B101: GOTO x: there is no label :x - the batch file stops here\n" << 1;
}

void TestCheckCommand::problemsAndStatus()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, out);
    QFETCH(int, status);
    Sandbox box;
    box.write(QStringLiteral("a.bat"), bytes);
    const Run r = box.run({QStringLiteral("a.bat")});
    QCOMPARE(r.out, out);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, status);
}

void TestCheckCommand::unreadableFileIsNamed()
{
    Sandbox box;
    box.write(QStringLiteral("a.bat"), "goto x\r\n");
    const Run r = box.run({QStringLiteral("missing.bat"), QStringLiteral("a.bat")});
    // The 2 for the unreadable file wins over the 1 that the error in a.bat gives by itself.
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(QStringLiteral("missing.bat")) && r.err.contains(QStringLiteral("no such file")), qPrintable(r.err));
    // The other files are still checked.
    QVERIFY(r.out.startsWith(QStringLiteral("a.bat:1:6: error B101")));
}

void TestCheckCommand::rememberedCodePageIsUsed()
{
    // In code page 437, byte 0x8E is "Ä"; in the system's 1252 it is "Ž". A label read in one
    // page and a jump read in the other would not match.
    Sandbox box;
    // The jump and the label match whenever both are read in one page, whichever it is; the SET
    // line is there because its warning quotes the name and so shows which page was used.
    const QString file = box.write(QStringLiteral("dos.bat"), "goto \x8E\r\n:\x8E\r\nset \x8E = 1\r\n");
    {
        // The inner scope destroys the QSettings, which writes the file out before the program
        // runs.
        QSettings settings(box.home + QStringLiteral("/.config/Quillan/Quillan.conf"), QSettings::IniFormat);
        // Percent-encoding turns the slashes of the path into %2F, since QSettings would take each
        // / as a group separator.
        settings.setValue(QStringLiteral("CodePages/") + QString::fromLatin1(QUrl::toPercentEncoding(QDir::toNativeSeparators(file))),
                          QStringLiteral("437"));
    }
    const Run r = box.run({QStringLiteral("dos.bat")});
    QVERIFY2(r.out.contains(QString::fromUtf8("SET \xC3\x84 = ...")), qPrintable(r.out));
    QCOMPARE(r.status, 0);
}

void TestCheckCommand::rulesTurnedOffInTheSettings()
{
    Sandbox box;
    box.write(QStringLiteral("a.bat"), "set x = 1\r\ngoto nowhere\r\n");
    {
        QSettings settings(box.home + QStringLiteral("/.config/Quillan/Quillan.conf"), QSettings::IniFormat);
        // Rule numbers are separated by blanks. With these two left on, the file would give a
        // warning, an error and status 1.
        settings.setValue(QStringLiteral("Checks/Off"), QStringLiteral("B101 B303"));
    }
    const Run r = box.run({QStringLiteral("a.bat")});
    QCOMPARE(r.out, QString());
    QCOMPARE(r.status, 0);
}

QTEST_GUILESS_MAIN(TestCheckCommand)
#include "tst_checkcommand.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The built program, started as a user starts it: its placement store, its exit status, and a
// file typed into it and saved.
#include "tests/fakes/fakes.h"

#include <QtTest>

#include <csignal>

namespace {

// The program installs its handler for an orderly end early; a request sent before that
// would kill it outright.
bool waitForTerminationHandler(qint64 pid)
{
    // Polls for up to 30 seconds and then gives up with false, so a program that never gets as far
    // as its handler fails the test instead of hanging it.
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        // The file is opened afresh on every pass, because what is read from it is a snapshot. If
        // the process has already gone the open fails, and the loop runs on to the deadline.
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (status.open(QIODevice::ReadOnly)) {
            // SigCgt is a hexadecimal mask of the signals the process catches, with signal n at
            // bit n - 1. SIGTERM is 15, so the bit tested is 14, or 0x4000; mid(7) steps over the
            // seven characters of "SigCgt:".
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("SigCgt:") && (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << (SIGTERM - 1))))
                    return true;
        }
        QThread::msleep(20);
    }
    return false;
}

// A throwaway program folder, home and working folder, with an environment that points the program
// at them. The folders go when the object does, so each test declares it before its QProcess: the
// process is then destroyed first, while its folders still exist.
struct Sandbox {
    QTemporaryDir dir;
    QString programDir, home, work;
    // Starts from the caller's environment, so that whatever else the program needs to run carries
    // over; the constructor replaces only selected entries.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    Sandbox()
    {
        programDir = dir.filePath(QStringLiteral("program"));
        home = dir.filePath(QStringLiteral("home"));
        work = dir.filePath(QStringLiteral("work"));
        for (const QString& d : {programDir, home, work})
            QDir().mkpath(d);
        fakes::copyProgramFolder(programDir);
        // HOME and the two XDG folders are redirected together. With one left out, a test could
        // read or change the settings of whoever runs it.
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("QUILLAN_REGISTRY"), home + QStringLiteral("/registry.reg"));
        env.insert(QStringLiteral("QUILLAN_TERMINAL"), QString());
        // Lets the program create its windows with no display server. Tests of a start without a
        // display replace this value after construction.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    // Has to agree with XDG_CONFIG_HOME as set in the constructor, since the tests look here both
    // for stored values and for the absence of the file.
    QString settingsFile() const { return home + QStringLiteral("/.config/Quillan/Quillan.conf"); }
};

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void placementIsStoredOnAnOrderlyEnd();
    void registerModeEndsAtOnceWithoutAWindow();
    void optionsPrintAndEndWithoutADisplay_data();
    void optionsPrintAndEndWithoutADisplay();
    void unknownOptionIsRefused_data();
    void unknownOptionIsRefused();
};

// Follows one whole session: start with a file, wait until SIGTERM is handled, send it, then read
// back what the program left on disk.
void TestEndToEnd::placementIsStoredOnAnOrderlyEnd()
{
    Sandbox box;
    QFile file(box.work + QStringLiteral("/go.bat"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("@echo off\r\n");
    file.close();

    QProcess p;
    p.setProcessEnvironment(box.env);
    // The file is passed by its bare name, so it is found through this folder. The recent file
    // entry checked below must nevertheless hold the full path.
    p.setWorkingDirectory(box.work);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(box.programDir + QStringLiteral("/quillan"), {QStringLiteral("go.bat")});
    QVERIFY(p.waitForStarted());
    // waitForStarted only tells that the process is running, not that its handler is in place,
    // hence this second wait before the signal.
    QVERIFY(waitForTerminationHandler(p.processId()));
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(30000));
    // A process killed by the signal would report CrashExit, so this shows that the handler ran
    // the program to its own end.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);

    // Opened only after the process has finished, so that it reads the final contents.
    QSettings stored(box.settingsFile(), QSettings::IniFormat);
    for (const char* key : {"Top", "Left", "Height", "Width"}) {
        bool ok = false;
        // A missing key gives an empty string, which does not convert, so ok is false for an
        // absent value as well as for one that is not a number.
        stored.value(QStringLiteral("Window/") + QLatin1String(key)).toString().toFloat(&ok);
        QVERIFY2(ok, key);
    }
    // The placement is those four values; the file opened is now a recent one.
    stored.beginGroup(QStringLiteral("Window"));
    QCOMPARE(stored.childKeys().size(), 4);
    // Without this the next key would be looked up inside the Window group.
    stored.endGroup();
    QCOMPARE(stored.value(QStringLiteral("Recent Files/File1")).toString(), box.work + QStringLiteral("/go.bat"));
    // An ordinary start leaves the desktop's choices alone.
    QVERIFY(!QFile::exists(box.home + QStringLiteral("/.config/mimeapps.list")));
    QVERIFY(!QFile::exists(box.home + QStringLiteral("/.local/share/applications")));
    // Nothing was changed, so nothing was written.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("@echo off\r\n"));
}

// No signal is sent here: the process has to finish by itself within 30 seconds. The absent
// settings file shows that no placement was stored.
void TestEndToEnd::registerModeEndsAtOnceWithoutAWindow()
{
    Sandbox box;
    QProcess p;
    p.setProcessEnvironment(box.env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(box.programDir + QStringLiteral("/quillan"), {QStringLiteral("Register")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!QFile::exists(box.settingsFile()));
}

// The out column is a fragment to be found in the output, not all of it, so the two help rows can
// each look for a different line.
void TestEndToEnd::optionsPrintAndEndWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("Usage: quillan [FILE]\n");
    QTest::newRow("short help") << QStringList{"-h"} << 0 << QByteArray("quillan REGISTER\n");
    // The version is joined to its neighbours as adjacent literals, so QUILLAN_VERSION must be
    // defined as a quoted string.
    QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("Quillan " QUILLAN_VERSION "\n"
                                                                  "Licence: GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>\n"
                                                                  "This is free software: you are free to change and redistribute it.\n"
                                                                  "There is NO WARRANTY, to the extent permitted by law.\n");
}

void TestEndToEnd::optionsPrintAndEndWithoutADisplay()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    Sandbox box;
    // A platform that needs a display, and none: only a start without the GUI gets through.
    box.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    box.env.remove(QStringLiteral("DISPLAY"));
    box.env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess p;
    p.setProcessEnvironment(box.env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(box.programDir + QStringLiteral("/quillan"), args);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    // Reading empties the buffer, so the output is kept for both the check and the failure
    // message.
    const QByteArray stdOut = p.readAllStandardOutput();
    QVERIFY2(stdOut.contains(out), stdOut.constData());
    // Must be wholly empty: even a warning from the toolkit fails the row.
    QCOMPARE(p.readAllStandardError(), QByteArray());
    QVERIFY(!QFile::exists(box.settingsFile()));
    QVERIFY(!QFile::exists(box.programDir + QStringLiteral("/Register Quillan.Reg")));
}

// The refused column is the argument the error must name. In the last row "-style fusion" belongs
// to the toolkit, so the complaint has to be about what follows it.
void TestEndToEnd::unknownOptionIsRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("display");
    QTest::addColumn<QByteArray>("refused");
    QTest::newRow("with a display") << QStringList{"-x.bat"} << true << QByteArray("-x.bat");
    QTest::newRow("without a display") << QStringList{"--bogus"} << false << QByteArray("--bogus");
    QTest::newRow("after a toolkit option") << QStringList{"-style", "fusion", "--bogus"} << true
                                            << QByteArray("--bogus");
}

void TestEndToEnd::unknownOptionIsRefused()
{
    QFETCH(QStringList, args);
    QFETCH(bool, display);
    QFETCH(QByteArray, refused);
    Sandbox box;
    // Rows with a display keep the offscreen platform from Sandbox, so no real display is needed
    // for them.
    if (!display) {
        box.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        box.env.remove(QStringLiteral("DISPLAY"));
        box.env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    QProcess p;
    p.setProcessEnvironment(box.env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(box.programDir + QStringLiteral("/quillan"), args);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // Together with NormalExit, 2 tells a deliberate refusal from both a crash and a successful
    // run.
    QCOMPARE(p.exitCode(), 2);
    const QByteArray error = p.readAllStandardError();
    QVERIFY2(error.contains("unknown option " + refused), error.constData());
    QVERIFY(!QFile::exists(box.settingsFile()));
}

// The test process itself shows nothing, so it needs no GUI application object; only the programs
// it starts may.
QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"

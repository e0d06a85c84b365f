// SPDX-License-Identifier: GPL-3.0-or-later
// "quillan RUN FILE" with the built program: the file runs through the interpreter that
// COMSPEC names, and the program ends without a window and without writing its placement.
#include "tests/fakes/fakes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <csignal>
#include <signal.h>
#endif

using fakes::readAll;

class tst_RunE2E : public QObject {
    Q_OBJECT
private slots:
    void runModeRunsAndEnds_data();
    void runModeRunsAndEnds();
#ifndef _WIN32
    void requestToEndCancelsTheParameters_data();
    void requestToEndCancelsTheParameters();
#endif
};

void tst_RunE2E::runModeRunsAndEnds_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain folder") << "bat";
    QTest::newRow("folder with a blank") << "My Batch Files";
}

void tst_RunE2E::runModeRunsAndEnds()
{
    QFETCH(QString, folder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString docs = dir.filePath(folder);
    QVERIFY(QDir().mkpath(docs));
    const QString file = docs + "/go.bat";
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("echo hello\r\n");
    }
    const QString home = dir.filePath("home"), config = dir.filePath("config"), rec = dir.filePath("rec");
    QVERIFY(QDir().mkpath(home));
    QVERIFY(QDir().mkpath(config));
    // The association step of the start writes its scripts beside the program.
    const QString programDir = dir.filePath("program");
    QVERIFY(fakes::copyProgramFolder(programDir));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("QUILLAN_REGISTRY", dir.filePath("registry.reg"));
    env.insert("COMSPEC", QStringLiteral(QUILLAN_FIXTURES) + "/fakecmd");
    env.insert("QUILLAN_TERMINAL", "");
    env.insert("QUILLAN_FAKE_RECORD", rec);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setWorkingDirectory(dir.path());
    p.start(programDir + "/quillan", {"RUN", file});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);

    const QString runFile = docs + "/quillan.bat";
    const QString word = folder.contains(u' ') ? '"' + runFile + '"' : runFile;
    const QStringList record = QString::fromUtf8(readAll(rec + ".txt")).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(record, (QStringList{"argc=2", "arg=/c", "arg=" + word + " ", "cwd=" + QFileInfo(docs).canonicalFilePath()}));
    QCOMPARE(readAll(rec + ".bat"), QByteArray("echo hello\r\n"));   // the run copy grows no empty line
    QVERIFY(!QFile::exists(runFile));
    QCOMPARE(readAll(file), QByteArray("echo hello\r\n"));
    // No placement was written: the settings store holds no file of ours.
    QDirIterator it(config, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString found = it.next();
        QVERIFY2(!readAll(found).contains("Window"), qPrintable(found));
    }
}

#ifndef _WIN32
// The system's requests to end a program, as signals, while the parameters prompt is open: the
// built program opens it for every kind of parameter reference, and a run without one would
// have run the file before the request.
void tst_RunE2E::requestToEndCancelsTheParameters_data()
{
    QTest::addColumn<int>("sig");
    QTest::addColumn<QByteArray>("text");   // each asks for parameters
    QTest::newRow("SIGTERM") << int(SIGTERM) << QByteArray("echo %1\r\n");
    QTest::newRow("SIGHUP") << int(SIGHUP) << QByteArray("echo %1\r\n");
    QTest::newRow("SIGINT") << int(SIGINT) << QByteArray("echo %1\r\n");
    QTest::newRow("%~1") << int(SIGTERM) << QByteArray("echo %~1\r\n");
    QTest::newRow("%~dpn1") << int(SIGTERM) << QByteArray("cd /d %~dpn1\r\n");
    QTest::newRow("%*") << int(SIGTERM) << QByteArray("echo %*\r\n");
    QTest::newRow("SHIFT") << int(SIGTERM) << QByteArray("shift\r\necho done\r\n");
}

void tst_RunE2E::requestToEndCancelsTheParameters()
{
    QFETCH(int, sig);
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("go.bat");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    const QString store = dir.filePath("registry.reg"), rec = dir.filePath("rec");
    // The association step of the start writes its scripts beside the program.
    const QString programDir = dir.filePath("program");
    QVERIFY(fakes::copyProgramFolder(programDir));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.filePath("home"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("QUILLAN_REGISTRY", store);
    env.insert("COMSPEC", QStringLiteral(QUILLAN_FIXTURES) + "/fakecmd");
    env.insert("QUILLAN_TERMINAL", "");
    env.insert("QUILLAN_FAKE_RECORD", rec);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setWorkingDirectory(dir.path());
    p.start(programDir + "/quillan", {"RUN", file});
    QVERIFY(p.waitForStarted(60000));
    // The store is made by the first step of the load, once the program listens for requests;
    // the dialog comes next, and a request waiting then is taken up as soon as it shows.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(store), 60000);
    QVERIFY(::kill(pid_t(p.processId()), sig) == 0);
    QVERIFY2(p.waitForFinished(60000), "the request to end was not taken up");
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // The association step wrote its scripts into the copy, not into the build.
    QVERIFY(QFile::exists(programDir + "/Register Quillan.Reg"));
    // As after Cancel: nothing was written or run.
    QVERIFY(!QFile::exists(rec + ".txt"));
    QVERIFY(!QFile::exists(dir.filePath("quillan.bat")));
}
#endif

QTEST_GUILESS_MAIN(tst_RunE2E)
#include "tst_run_e2e.moc"

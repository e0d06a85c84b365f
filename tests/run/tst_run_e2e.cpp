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

using fakes::readAll;

class tst_RunE2E : public QObject {
    Q_OBJECT
private slots:
    void runModeRunsAndEnds_data();
    void runModeRunsAndEnds();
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
    QCOMPARE(readAll(rec + ".bat"), QByteArray("echo hello\r\n\r\n"));
    QVERIFY(!QFile::exists(runFile));
    QCOMPARE(readAll(file), QByteArray("echo hello\r\n"));
    // No placement was written: the settings store holds no file of ours.
    QDirIterator it(config, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString found = it.next();
        QVERIFY2(!readAll(found).contains("Window"), qPrintable(found));
    }
}

QTEST_GUILESS_MAIN(tst_RunE2E)
#include "tst_run_e2e.moc"

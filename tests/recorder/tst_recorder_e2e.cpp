// SPDX-License-Identifier: GPL-3.0-or-later
// DOS > Start Recording with our recorder: the editor starts it in a terminal window with the
// recording file's path unquoted, the session runs through Wine's cmd, and the editor appends
// the recorded lines under its two header lines.
#include "wineprefix.h"

#include "app/frmBatEditor.h"
#include "platform/posix/posixfilesystem.h"
#include "platform/posix/posixprocesses.h"
#include "tests/fakes/windowfixture.h"

#include <QFile>
#include <QTest>

#include <memory>
#include <unistd.h>

namespace {

const QString Fixtures = QStringLiteral(QUILLAN_FIXTURES);

class Files : public platform::PosixFileSystem {
public:
    std::string programFolder;
    std::string programDir() const override { return programFolder; }
};

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_RecorderE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void recordedLinesAppended_data();
    void recordedLinesAppended();

private:
    recordertest::WinePrefix m_wine;
};

void tst_RecorderE2E::initTestCase()
{
    QString error;
    if (!m_wine.make(error))
        QSKIP(qPrintable(error));
    // The recorder inherits this program's environment: the prefix, and no COMSPEC of the caller's.
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    const QProcessEnvironment env = m_wine.environment(system);
    for (const QString& key : system.keys())
        if (!env.contains(key))
            qunsetenv(key.toLocal8Bit().constData());
    for (const char* key : {"WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "WINEARCH"})
        qputenv(key, env.value(QLatin1String(key)).toLocal8Bit());
}

void tst_RecorderE2E::recordedLinesAppended_data()
{
    QTest::addColumn<QString>("tmp");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const QString header = QStringLiteral("@Echo Off\r\nRem Title Quillan Recorded Batch File\r\n");
    const QString recorded = QStringLiteral("cd sub\r\nset X=1\r\necho %X% > x.txt\r\n");
    QTest::newRow("empty editor") << "tmp" << "" << header + "\r\n" + recorded;
    QTest::newRow("temporary folder with a blank and an operator") << "my tmp (&)" << "echo a" << "echo a\r\n" + recorded;
}

void tst_RecorderE2E::recordedLinesAppended()
{
    QFETCH(QString, tmp);
    QFETCH(QString, before);
    fakes::WindowFixture f{fakes::WindowFixture::Later()};
    const QString program = f.path("program"), work = f.path("work"), temp = f.path(tmp);
    for (const QString& dir : {program, work + "/sub", temp})
        QVERIFY(QDir().mkpath(dir));
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A copy: nothing is written into the program folder of the build.
    QVERIFY(QFile::copy(QStringLiteral(QUILLAN_BIN_DIR "/Pelnor"), program + "/Pelnor"));
    writeAll(f.path("typed.txt"), "cd sub\nset X=1\necho %X% > x.txt\nexit\n");
    writeAll(temp + "/quillan.bat", "rem the user's own\r\n");   // a name the recording once had

    Files files;
    files.programFolder = program.toStdString();
    f.platform.env.vars["TMP"] = temp.toStdString();
    f.platform.env.vars["DISPLAY"] = ":5";   // a terminal window is wanted; ours stands in
    f.platform.env.vars["QUILLAN_TERMINAL"] = (Fixtures + "/feedterm").toStdString();
    qputenv("QUILLAN_FAKE_INPUT", QFile::encodeName(f.path("typed.txt")));
    qputenv("QUILLAN_FAKE_OUTPUT", QFile::encodeName(f.path("shown.txt")));
    platform::PosixProcesses processes(&f.platform.env);
    f.services.files = &files;
    f.services.processes = &processes;
    frmBatEditor& w = *f.open(QString(), false);
    QVERIFY(QDir::setCurrent(work));
    w.setText(before);
    w.DosSessionRecord();

    QVERIFY2(f.platform.messages.asked.isEmpty(), qPrintable(f.platform.messages.asked.value(0).text));
    QTEST(w.text(), "after");
    QCOMPARE(readAll(work + "/sub/x.txt"), QByteArray("1 \r\n"));   // the commands ran, in one session
    QVERIFY(readAll(f.path("shown.txt")).contains("3 commands recorded"));
    QCOMPARE(readAll(temp + "/quillan.bat"), QByteArray("rem the user's own\r\n"));
    // The recording was made and deleted in our own folder; nothing else is left there.
    QVERIFY(QDir(temp + "/quillan-" + QString::number(::geteuid())).isEmpty());
    QDir::setCurrent(QDir::tempPath());
}

QTEST_MAIN(tst_RecorderE2E)
#include "tst_recorder_e2e.moc"

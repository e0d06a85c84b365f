// SPDX-License-Identifier: GPL-3.0-or-later
// The built recorder fed from a file, on every system: its commands run through the system's
// command interpreter (cmd.exe on Windows, Wine's cmd here) in one session, and the recording
// file holds the typed lines. The path comes as the rest of the command line, unquoted.
#include "wineprefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

#ifdef Q_OS_WIN
// Runs the built recorder as an ordinary process with a file as its input and judges it by its
// exit code, its output and the files it leaves. Each test writes typed.txt, lets record() start
// the recorder in the work folder and wait for it, then reads the results back. The expectations
// are shared by Windows and the other systems; the program name, the interpreter's variable and
// path and the way arguments are passed differ. initTestCase() settles the environment the tests
// start from, and init() gives each a new folder.
const QString Recorder = QStringLiteral(QUILLAN_BIN_DIR "/Pelnor.exe");
const char* const Interpreter = "ComSpec";
const QString MissingInterpreter = QStringLiteral("C:\\nonexistent\\cmd.exe");
#else
const QString Recorder = QStringLiteral(QUILLAN_BIN_DIR "/Pelnor");
const char* const Interpreter = "COMSPEC";
const QString MissingInterpreter = QStringLiteral("/nonexistent/cmd");
#endif

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening for writing empties the file, and with no bytes it still creates one, as the row for an
// empty file needs. The QFile closes on return, so the recorder finds the data written out.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class tst_RecorderSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void recordsWhatItReads_data();
    void recordsWhatItReads();
    void failureLeavesNoFile_data();
    void failureLeavesNoFile();
    void takenNameIsRefused_data();
    void takenNameIsRefused();

private:
    // Starts the recorder with "QUILLAN " and the rest of its command line as given, and waits.
    void record(QProcess& p, const QString& rest, const QProcessEnvironment& env);

    recordertest::WinePrefix m_wine;
    // On Windows this stays the system's environment; elsewhere initTestCase() replaces it with
    // the one the Wine prefix makes.
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_RecorderSession::initTestCase()
{
    // Comes before the prefix is tried, so that a recorder that was not built counts as a failure
    // and not as a skip.
    QVERIFY(QFile::exists(Recorder));
#ifndef Q_OS_WIN
    QString error;
    if (!m_wine.make(error))
        QSKIP(qPrintable(error));
    m_env = m_wine.environment(m_env);
#endif
}

void tst_RecorderSession::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath("work/sub")));
    QVERIFY(QDir().mkpath(m_dir->filePath("rec (a&b) 1")));
}

void tst_RecorderSession::record(QProcess& p, const QString& rest, const QProcessEnvironment& env)
{
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(m_dir->filePath("work"));
    // typed.txt has to be written before record() is called. With the channels merged below, a
    // message is found in readAll() whichever stream it went to.
    p.setStandardInputFile(m_dir->filePath("typed.txt"));
    p.setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_WIN
    p.setProgram(Recorder);
    p.setNativeArguments("QUILLAN " + rest);   // as Quillan starts it: nothing added
#else
    p.setProgram(Recorder);
    // No shell is in between, so a path with blanks arrives as one argument without quoting.
    p.setArguments({"QUILLAN", rest});
#endif
    p.start();
    QVERIFY(p.waitForStarted(60000));
    QVERIFY(p.waitForFinished(180000));
}

void tst_RecorderSession::recordsWhatItReads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("quoted");
    QTest::newRow("plain path") << "quillan.bat" << false;
    QTest::newRow("blanks and operators, unquoted") << "rec (a&b) 1/quillan.bat" << false;
    QTest::newRow("quoted path") << "rec (a&b) 1/quillan.bat" << true;
}

void tst_RecorderSession::recordsWhatItReads()
{
    QFETCH(QString, name);
    QFETCH(bool, quoted);
    // Three of the six lines are recorded: the empty one is passed over, exit ends the session
    // unrecorded, and the line after it is neither run nor stored.
    writeAll(m_dir->filePath("typed.txt"), "cd sub\r\nset X=1  2\r\n\r\necho [%X%]>x.txt\r\nexit\r\necho never\r\n");
    const QString file = QDir::toNativeSeparators(m_dir->filePath(name));
    QProcess p;
    record(p, quoted ? '"' + file + '"' : file, m_env);
    const QString shown = QString::fromLocal8Bit(p.readAll());
    QVERIFY2(p.exitCode() == 0, qPrintable(shown));
    QCOMPARE(readAll(file), QByteArray("cd sub\r\nset X=1  2\r\necho [%X%]>x.txt\r\n"));
    // x.txt lies in sub and holds the value with both blanks, so the cd and the set were still in
    // force when echo ran.
    QCOMPARE(readAll(m_dir->filePath("work/sub/x.txt")), QByteArray("[1  2]\r\n"));
    QVERIFY2(shown.contains("3 commands recorded"), qPrintable(shown));
    QVERIFY(!shown.contains("never"));
}

void tst_RecorderSession::failureLeavesNoFile_data()
{
    QTest::addColumn<bool>("noInterpreter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said");
    // The path serves twice, as the value of the interpreter's variable and as words the message
    // has to contain.
    QTest::newRow("missing interpreter") << true << "quillan.bat" << MissingInterpreter;
    QTest::newRow("unwritable recording file") << false << "no such folder/quillan.bat" << "cannot be written";
}

void tst_RecorderSession::failureLeavesNoFile()
{
    QFETCH(bool, noInterpreter);
    QFETCH(QString, name);
    QFETCH(QString, said);
    // The echo would leave x.txt in the work folder if it ran, which is what the last check looks
    // for.
    writeAll(m_dir->filePath("typed.txt"), "echo x>x.txt\r\nexit\r\n");
    QProcessEnvironment env = m_env;
    if (noInterpreter)
        env.insert(Interpreter, MissingInterpreter);
    const QString file = QDir::toNativeSeparators(m_dir->filePath(name));
    QProcess p;
    record(p, file, env);
    const QString shown = QString::fromLocal8Bit(p.readAll());
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(shown.contains(said) && shown.contains("Nothing is recorded"), qPrintable(shown));
    QVERIFY(!QFile::exists(file));
    QVERIFY(!QFile::exists(m_dir->filePath("work/x.txt")));
}

void tst_RecorderSession::takenNameIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a file of the user's") << "file";
    QTest::newRow("an empty file") << "empty";
#ifndef Q_OS_WIN
    // Links are tried only here, since QFile::link() makes a shortcut file on Windows.
    QTest::newRow("a link to a file of the user's") << "link";
    // QFile::exists() follows links and says false for this one, yet the name is taken. gone.bat
    // must not appear, as it would if the recorder opened the link for writing and so created its
    // target.
    QTest::newRow("a dangling link") << "dangling";
#endif
}

void tst_RecorderSession::takenNameIsRefused()
{
    QFETCH(QString, kind);
    // The name given is there already: the recorder makes its file new, so it refuses, leaves
    // what is there as it is, and runs nothing.
    const QString file = QDir::toNativeSeparators(m_dir->filePath("quillan.bat"));
    const QString users = m_dir->filePath("users.bat");
    writeAll(users, "rem the user's own\r\n");
    if (kind == QLatin1String("file"))
        writeAll(file, "rem the user's own\r\n");
    else if (kind == QLatin1String("empty"))
        writeAll(file, QByteArray());
    else
        QVERIFY(QFile::link(kind == QLatin1String("link") ? users : m_dir->filePath("gone.bat"), file));
    writeAll(m_dir->filePath("typed.txt"), "echo x>x.txt\r\nexit\r\n");
    QProcess p;
    record(p, file, m_env);
    const QString shown = QString::fromLocal8Bit(p.readAll());
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(shown.contains("there already") && shown.contains("Nothing is recorded"), qPrintable(shown));
    QVERIFY(!QFile::exists(m_dir->filePath("work/x.txt")));
    // In the link row this is the file behind the link, so a write through the link would show
    // here.
    QCOMPARE(readAll(users), QByteArray("rem the user's own\r\n"));
    if (kind == QLatin1String("file"))
        QCOMPARE(readAll(file), QByteArray("rem the user's own\r\n"));
    else if (kind == QLatin1String("empty"))
        QCOMPARE(QFileInfo(file).size(), 0);
    else
        QCOMPARE(QFileInfo(file).symLinkTarget(),
                 QFileInfo(kind == QLatin1String("link") ? users : m_dir->filePath("gone.bat")).absoluteFilePath());
    QVERIFY(!QFile::exists(m_dir->filePath("gone.bat")));
}

QTEST_GUILESS_MAIN(tst_RecorderSession)
#include "tst_recorder_session.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// Undoing REGISTER: the user's choices without this program, the files REGISTER wrote taken
// away (and only those), the registry backup put back only while the association is ours; and
// telling a package's installation, whose entry REGISTER must not copy, from the user's own.
#include "shell/desktopassociation.h"
#include "shell/registrymodule.h"
#include "shell/unregister.h"
#include "tests/fakes/fakes.h"
#include "winfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened gives a text no test writes, so that it never compares equal to an
// empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes the folder first. QVERIFY here leaves only this helper: the test is marked as failed, but
// its function runs on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The real file system, with the program in a folder of the test's choosing.
struct ProgramAt : fakes::SystemFileSystem {
    // May be changed after the services have been set up, because they hold a pointer to this
    // object and ask for the folder at each call.
    std::string dir;
    std::string programDir() const override { return dir; }
};

// A user's home and a system's data folder under one temporary folder.
struct Desktop {
    QTemporaryDir tmp;
    fakes::Platform platform;
    ProgramAt files;
    fakes::DesktopFiles desktop;
    // Holds the addresses of other members, such as files, so a Desktop has to stay where it was
    // built and live as long as the services are used.
    platform::Services services;
    Desktop()
    {
        files.dir = tmp.filePath(QStringLiteral("home/opt/quillan")).toStdString();
        QDir().mkpath(QString::fromStdString(files.dir));   // REGISTER names only a folder that is there
        services = platform.services();
        // Set after platform.services(), so that this file system takes the place of the one that
        // call supplied. The association code then works on real files below tmp.
        services.files = &files;
        desktop.dataDir = tmp.filePath(QStringLiteral("home/data")).toStdString();
        desktop.configDir = tmp.filePath(QStringLiteral("home/config")).toStdString();
        // Stands for the system's data folder. It is not created here, so no package entry is
        // installed unless a test writes one.
        desktop.systemDirs = {tmp.filePath(QStringLiteral("usr/share")).toStdString()};
        // Marks both tools as present. Nothing is really run; the command lines are collected in
        // desktop.ran.
        desktop.tools["update-mime-database"] = true;
        desktop.tools["update-desktop-database"] = true;
    }
    QString path(const char* rel) const { return tmp.filePath(QString::fromLatin1(rel)); }
};

// These paths are relative to the temporary folder, and Desktop::path() makes them absolute. They
// must agree with the data and config folders set in the constructor.
const char* const UserEntry = "home/data/applications/org.quillan.Quillan.desktop";
const char* const UserTypes = "home/data/mime/packages/org.quillan.Quillan.xml";
const char* const UserIcon = "home/data/icons/hicolor/scalable/apps/quillan.svg";
const char* const MimeApps = "home/config/mimeapps.list";

} // namespace

// Covers the undoing at three levels: RemoveApplication as plain text in and out, the desktop
// functions on real files in a Desktop, and UndoBatAssociation on in-memory files, registry and
// processes. There is no init(), since each test builds its own objects and shares nothing with
// the others.
class TestUnregister : public QObject {
    Q_OBJECT
private slots:
    void removeApplication_data();
    void removeApplication();
    void systemEntry_data();
    void systemEntry();
    void registerWithAPackageWritesNoEntry();
    void unregisterUndoesRegister();
    void unregisterKeepsWhatIsNotOurs();
    void undoAssociation_data();
    void undoAssociation();
};

void TestUnregister::removeApplication_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("ours alone: the line goes")
        << QByteArray("[Default Applications]\ntext/plain=ed.desktop;\napplication/x-bat=org.quillan.Quillan.desktop;\n")
        << QByteArray("[Default Applications]\ntext/plain=ed.desktop;\n");
    // A line that changes is written anew: the entries left keep their order, and a semicolon now
    // follows the last one as well.
    QTest::newRow("others stay, in their order")
        << QByteArray("[Default Applications]\napplication/x-bat=org.quillan.Quillan.desktop;wine.desktop;ed.desktop\n")
        << QByteArray("[Default Applications]\napplication/x-bat=wine.desktop;ed.desktop;\n");
    QTest::newRow("added associations too")
        << QByteArray("[Added Associations]\napplication/x-cmd=ed.desktop;org.quillan.Quillan.desktop;\n")
        << QByteArray("[Added Associations]\napplication/x-cmd=ed.desktop;\n");
    // This section lists what the user does not want, so taking our entry out would bring back a
    // choice the user had refused.
    QTest::newRow("removed associations are the user's")
        << QByteArray("[Removed Associations]\napplication/x-bat=org.quillan.Quillan.desktop;\n")
        << QByteArray("[Removed Associations]\napplication/x-bat=org.quillan.Quillan.desktop;\n");
    QTest::newRow("other types are the user's")
        << QByteArray("[Default Applications]\ntext/plain=org.quillan.Quillan.desktop;\n")
        << QByteArray("[Default Applications]\ntext/plain=org.quillan.Quillan.desktop;\n");
    // The blanks around the equals sign go, because that line is rewritten; the comment, the
    // section line and the CR LF endings stay as they are.
    QTest::newRow("CR LF lines and comments kept")
        << QByteArray("# mine\r\n[Default Applications]\r\ntext/x-msdos-batch = org.quillan.Quillan.desktop;ed.desktop;\r\n")
        << QByteArray("# mine\r\n[Default Applications]\r\ntext/x-msdos-batch=ed.desktop;\r\n");
    // The line to remove is the last and has no line break of its own. It goes whole, and the
    // break of the line before it is kept.
    QTest::newRow("no final line break")
        << QByteArray("[Default Applications]\ntext/plain=ed.desktop;\napplication/x-bat=org.quillan.Quillan.desktop;")
        << QByteArray("[Default Applications]\ntext/plain=ed.desktop;\n");
    // Without an entry of ours the text comes back byte for byte: no line break is added at the
    // end.
    QTest::newRow("nothing of ours: unchanged")
        << QByteArray("[Default Applications]\napplication/x-bat=ed.desktop;") << QByteArray("[Default Applications]\napplication/x-bat=ed.desktop;");
}

void TestUnregister::removeApplication()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QCOMPARE(QByteArray::fromStdString(shell::RemoveApplication(before.toStdString(), shell::DesktopEntryId,
                                                                shell::BatchMimeTypes())),
             after);
}

void TestUnregister::systemEntry_data()
{
    QTest::addColumn<QString>("program");   // below the temporary folder
    QTest::addColumn<bool>("entryInstalled");
    QTest::addColumn<bool>("serves");
    // This row and the next have the same entry installed and differ only in where the program
    // lies. Finding an entry is thus not enough: it must belong to the program that is running.
    QTest::newRow("the package's program") << "usr/lib/quillan" << true << true;
    QTest::newRow("the package's entry, another program") << "home/opt/quillan" << true << false;
    QTest::newRow("no entry installed") << "usr/lib/quillan" << false << false;
}

void TestUnregister::systemEntry()
{
    QFETCH(QString, program);
    QFETCH(bool, entryInstalled);
    QFETCH(bool, serves);
    Desktop d;
    d.files.dir = d.tmp.filePath(program).toStdString();
    // The entry holds a header and no command, so the answer cannot depend on an Exec line.
    if (entryInstalled)
        writeAll(d.path("usr/share/applications/org.quillan.Quillan.desktop"), "[Desktop Entry]\n");
    QCOMPARE(shell::SystemEntryServes(d.services, d.desktop), serves);
}

// A copy of the package's entry in the user's folder shadows it, and outlives the package: the
// desktop then opens batch files with a program that is gone.
void TestUnregister::registerWithAPackageWritesNoEntry()
{
    Desktop d;
    d.files.dir = d.path("usr/lib/quillan").toStdString();
    // The constructor made only the folder under home, and REGISTER needs the program's folder to
    // exist.
    QDir().mkpath(QString::fromStdString(d.files.dir));
    writeAll(d.path("usr/share/applications/org.quillan.Quillan.desktop"), "[Desktop Entry]\n");
    std::string error;
    QVERIFY2(shell::RegisterWithDesktop(d.services, d.desktop, error), error.c_str());
    QVERIFY(!QFile::exists(d.path(UserEntry)));
    // The user's choice is still recorded. It names the entry by its id alone, which the desktop
    // then finds in the system's folder.
    QVERIFY(readAll(d.path(MimeApps)).contains("application/x-bat=org.quillan.Quillan.desktop;"));
    const std::vector<std::string> cache = {"update-desktop-database", d.desktop.dataDir + "/applications"};
    // Nothing was written to the user's applications folder, so its cache needs no refresh.
    QCOMPARE(std::count(d.desktop.ran.begin(), d.desktop.ran.end(), cache), 0);
}

void TestUnregister::unregisterUndoesRegister()
{
    Desktop d;
    // A choice for another type, there before REGISTER. Undoing must bring the file back to
    // exactly these bytes, not merely drop our entries.
    const QByteArray choices = "[Default Applications]\ntext/plain=ed.desktop;\n";
    writeAll(d.path(MimeApps), choices);
    std::string error;
    QVERIFY2(shell::RegisterWithDesktop(d.services, d.desktop, error), error.c_str());
    QVERIFY(QFile::exists(d.path(UserEntry)));
    QVERIFY(QFile::exists(d.path(UserTypes)));
    QVERIFY(QFile::exists(d.path(UserIcon)));
    // Forgets the runs REGISTER caused, so that the counts below are those of the undoing alone.
    d.desktop.ran.clear();

    QVERIFY2(shell::UnregisterFromDesktop(d.services, d.desktop, error), error.c_str());
    QVERIFY(!QFile::exists(d.path(UserEntry)));
    QVERIFY(!QFile::exists(d.path(UserTypes)));
    QVERIFY(!QFile::exists(d.path(UserIcon)));
    QCOMPARE(readAll(d.path(MimeApps)), choices);
    const std::vector<std::string> mime = {"update-mime-database", d.desktop.dataDir + "/mime"};
    const std::vector<std::string> cache = {"update-desktop-database", d.desktop.dataDir + "/applications"};
    // Removing the files is not enough: the desktop reads caches made from them, so each tool must
    // run once more on the user's folder.
    QCOMPARE(std::count(d.desktop.ran.begin(), d.desktop.ran.end(), mime), 1);
    QCOMPARE(std::count(d.desktop.ran.begin(), d.desktop.ran.end(), cache), 1);

    // A second time there is nothing left to do, and that is no failure.
    QVERIFY2(shell::UnregisterFromDesktop(d.services, d.desktop, error), error.c_str());
    QCOMPARE(readAll(d.path(MimeApps)), choices);
}

// Files under the same names that hold something else were not written by REGISTER.
void TestUnregister::unregisterKeepsWhatIsNotOurs()
{
    Desktop d;
    writeAll(d.path(UserEntry), "[Desktop Entry]\nName=My own editor\n");
    writeAll(d.path(UserTypes), "<mime-info/>\n");
    writeAll(d.path(UserIcon), "<svg/>\n");
    std::string error;
    QVERIFY2(shell::UnregisterFromDesktop(d.services, d.desktop, error), error.c_str());
    QCOMPARE(readAll(d.path(UserEntry)), QByteArray("[Desktop Entry]\nName=My own editor\n"));
    QCOMPARE(readAll(d.path(UserTypes)), QByteArray("<mime-info/>\n"));
    QCOMPARE(readAll(d.path(UserIcon)), QByteArray("<svg/>\n"));
    // There was no such file before, and undoing must not leave an empty one behind.
    QVERIFY(!QFile::exists(d.path(MimeApps)));
    // No file was removed, so there is no cache to rebuild.
    QVERIFY(d.desktop.ran.empty());
}

void TestUnregister::undoAssociation_data()
{
    QTest::addColumn<QByteArray>("edit");   // the edit command in force; "" for none
    QTest::addColumn<bool>("backupThere");
    QTest::addColumn<bool>("imports");
    // The backup is imported only when two things hold: the edit command in force runs our
    // program, and there is a backup. The rows below take away one or the other.
    QTest::newRow("ours: the backup comes back") << QByteArray("C:\\Q\\quillan.exe %1") << true << true;
    QTest::newRow("ours, quoted") << QByteArray("\"C:\\Q\\quillan.exe\" %1") << true << true;
    // Windows paths do not depend on letter case, so the comparison must not either.
    QTest::newRow("ours, another letter case") << QByteArray("c:\\q\\QUILLAN.EXE %1") << true << true;
    QTest::newRow("chosen since: it stays") << QByteArray("C:\\Ed\\ed.exe %1") << true << false;
    QTest::newRow("no association") << QByteArray() << true << false;
    // The command looks like ours, but without a backup there is nothing to put back. That counts
    // as success, and Regedit is not started.
    QTest::newRow("no backup: never ours") << QByteArray("C:\\Q\\quillan.exe %1") << false << false;
}

// The rows spell the program as C:\Q\quillan.exe, so they rely on WinFiles placing it in that
// folder. A changed folder there would make the first three rows look like someone else's
// association.
void TestUnregister::undoAssociation()
{
    QFETCH(QByteArray, edit);
    QFETCH(bool, backupThere);
    QFETCH(bool, imports);
    WinFiles files;
    fakes::Registry registry;
    fakes::Processes processes;
    platform::Services s;
    s.files = &files;
    s.registry = &registry;
    s.processes = &processes;
    // The fake registry files a value under its key, a bar and its name. The default value has no
    // name, so the entry ends in the bar. The data carries its terminating zero, as real registry
    // text does.
    if (!edit.isEmpty())
        registry.values[std::string(shell::EditCommandKey) + "|"] = {platform::Registry::Sz,
                                                                     edit.toStdString() + '\0'};
    const std::string backup = files.dir + "\\" + shell::BackupScriptName;
    const std::string script = files.dir + "\\" + shell::AssociationScriptName;
    if (backupThere) {
        files.files[backup] = "the association of before";
        files.files[script] = "ours";
    }
    bool backupWhileImported = false;
    // Runs while the fake process counts as running and notes whether the backup is still there.
    // The final check only shows that it is gone in the end, which would also hold if it had been
    // deleted too early for Regedit to read.
    processes.whileRunning = [&](const fakes::StartedProcess&) { backupWhileImported = files.files.count(backup) > 0; };
    std::string error;
    QVERIFY2(shell::UndoBatAssociation(s, error), error.c_str());
    if (imports) {
        QVERIFY(backupWhileImported);
        QCOMPARE(processes.started.size(), std::size_t(1));
        // The script is named without its folder and quoted for its blanks, so it is found only
        // because the working directory, checked next, is the program's folder.
        QCOMPARE(processes.started[0].commandLine, std::string("Regedit.exe /s \"Register Original BatFile.Reg\""));
        QCOMPARE(processes.started[0].workDir, files.dir);
        // The scripts are deleted afterwards, so the undoing has to wait until Regedit has ended.
        QVERIFY(processes.started[0].waited);
    } else {
        QVERIFY(processes.started.empty());
    }
    // Both scripts go, so that a later REGISTER takes a fresh backup.
    QVERIFY(files.files.empty());
}

QTEST_GUILESS_MAIN(TestUnregister)
#include "tst_unregister.moc"

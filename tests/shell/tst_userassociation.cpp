// SPDX-License-Identifier: GPL-3.0-or-later
// The association for a user who may change neither the machine's classes nor the program
// folder: the start-up step and its undoing, against a registry that refuses the machine's
// classes and a program folder where no file can be made, with real files.
#include "tests/fakes/fakes.h"
#include "shell/association.h"
#include "shell/registrymodule.h"
#include "shell/unregister.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using platform::Registry;

namespace {

// Notes the access mask of each queryIn before handing the call on unchanged, so that whereAndHow
// can check afterwards which rights were asked for.
class RecordingRegistry : public fakes::Registry {
public:
    std::vector<std::uint32_t> access;
    Status queryIn(Classes where, const std::string& subKey, const std::string& valueName, std::uint32_t mask,
                   Value& out) override
    {
        access.push_back(mask);
        return fakes::Registry::queryIn(where, subKey, valueName, mask, out);
    }
};

// Registry string data counts its terminating NUL, so one is added as a character; adding the
// literal "\0" would append nothing.
Registry::Value sz(const std::string& text) { return Registry::Value{Registry::Sz, text + '\0'}; }

QByteArray q(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

// One test's machine: fakes for the registry, the files and the processes, with paths in a real
// temporary folder that goes away with it. Tests adjust the fakes before the shell call to make
// their case. What services() returns points into this object, which must outlive its use.
struct World {
    QTemporaryDir tmp;
    RecordingRegistry registry;
    fakes::FileSystem files;
    fakes::Processes processes;
    std::string program, own;
    char sep = '/';
    World()
    {
        sep = files.separator();
        const std::string root = QDir::toNativeSeparators(tmp.path()).toStdString();
        program = root + sep + "Program Files" + sep + "Q";
        own = root + sep + "Local" + sep + "Quillan";
        // Of the two folders just this one is made here; the own folder is merely named, so files
        // found in it later show that it was created on the way.
        QDir().mkpath(QString::fromStdString(program));
        files.programFolder = program;
        files.ownDir = own;
        // What a fresh system has: the machine's batch file classes, none of the user's.
        registry.values["batfile\\shell\\open\\command|"] = sz("\"%1\" %*");
        // The length is given because a plain literal would end at the NUL: 36 characters of text
        // and the NUL make 37.
        registry.values["batfile\\shell\\edit\\command|"] =
            Registry::Value{Registry::ExpandSz, std::string("%SystemRoot%\\System32\\NOTEPAD.EXE %1\0", 37)};
    }
    platform::Services services()
    {
        platform::Services s;
        s.registry = &registry;
        s.files = &files;
        s.processes = &processes;
        return s;
    }
    std::string in(const std::string& dir, const char* name) const { return dir + sep + name; }
    QByteArray file(const std::string& path) const { return fakes::readAll(QString::fromStdString(path)); }
    std::string exe() const
    {
        const std::string path = program + sep + "quillan.exe";
        return "\"" + path + "\"";   // the folder's name holds a blank
    }
};

} // namespace

// Qt Test runs a slot once for each row of the _data slot that shares its name. Every run builds a
// fresh World, so no row sees another's files or registry.
class TestUserAssociation : public QObject {
    Q_OBJECT
private slots:
    void whereAndHow_data();
    void whereAndHow();
    void userScriptNamesBothClasses();
    void userBackupPutsBackWhatTheUserHad_data();
    void userBackupPutsBackWhatTheUserHad();
    void undoRestoresOnlyWhileItNamesTheProgram_data();
    void undoRestoresOnlyWhileItNamesTheProgram();
    void theUsersOwnAssociationIsInPlace_data();
    void theUsersOwnAssociationIsInPlace();
};

// The folder columns decide where the files go, the machine column which classes they name. In the
// last row userScope goes unread, because the test returns before it looks at a script.
void TestUserAssociation::whereAndHow_data()
{
    QTest::addColumn<bool>("machineWritable");
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("ownFolder");
    QTest::addColumn<QString>("where");     // "program", "own" or "" (nothing written)
    QTest::addColumn<bool>("userScope");

    QTest::newRow("elevated, in a folder it may write: as ever") << true << true << true << "program" << false;
    QTest::newRow("a user, a folder of the user's: the user's classes") << false << true << true << "program"
                                                                       << true;
    QTest::newRow("a user, under Program Files: the user's folder") << false << false << true << "own" << true;
    QTest::newRow("elevated, a read-only folder: the user's folder") << true << false << true << "own" << false;
    QTest::newRow("nowhere to write: nothing is done") << false << false << false << "" << true;
}

void TestUserAssociation::whereAndHow()
{
    QFETCH(bool, machineWritable);
    QFETCH(bool, folderWritable);
    QFETCH(bool, ownFolder);
    QFETCH(QString, where);
    QFETCH(bool, userScope);

    World w;
    w.registry.machineWritable = machineWritable;
    if (!folderWritable)
        w.files.lockedDirs.push_back(w.program);
    if (!ownFolder)
        w.files.ownDir.clear();
    shell::EnsureBatAssociation(w.services());

    // Reading never asks for more than the read rights: a user's token would be refused.
    QVERIFY(!w.registry.access.empty());
    // The mask is compared as a whole, so one right too many fails; the check above keeps an empty
    // list from passing this loop unnoticed.
    for (const std::uint32_t mask : w.registry.access)
        QCOMPARE(mask, std::uint32_t(0x20019));

    if (!folderWritable)
        QCOMPARE(QDir(QString::fromStdString(w.program)).entryList(QDir::Files | QDir::Hidden).size(), 0);
    if (where.isEmpty()) {
        QVERIFY(w.processes.started.empty());
        return;
    }
    const std::string folder = where == QLatin1String("own") ? w.own : w.program;
    const QByteArray script = w.file(w.in(folder, "Register Quillan.Reg"));
    const QByteArray backup = w.file(w.in(folder, "Register Original BatFile.Reg"));
    QVERIFY(script.startsWith("REGEDIT4\r\n"));
    QVERIFY(backup.startsWith("REGEDIT4\r\n"));
    QCOMPARE(script.contains("[HKEY_CURRENT_USER\\Software\\Classes\\batfile\\shell\\edit\\command]"), userScope);
    QCOMPARE(script.contains("[HKEY_CLASSES_ROOT\\batfile\\shell\\edit\\command]"), !userScope);

    QCOMPARE(w.processes.started.size(), std::size_t(1));
    const fakes::StartedProcess& p = w.processes.started.front();
    // The import names its file without a path, so it has to start in the folder that holds the
    // script.
    QCOMPARE(q(p.workDir), q(folder));
    // Start-up does not wait for the import, unlike the undo, which must.
    QVERIFY(!p.waited);
    if (userScope) {
        // The console importer, with the caller's rights and no window.
        QCOMPARE(q(p.commandLine), QByteArray("reg.exe import \"Register Quillan.Reg\""));
        QVERIFY(p.unseen);
    } else {
        QCOMPARE(q(p.commandLine), QByteArray("Regedit.exe /s \"Register Quillan.Reg\""));
        QVERIFY(!p.unseen);
    }
}

// Compares the whole script byte for byte, so the order of the classes and of their three keys,
// the blank lines and the CR LF ends all count.
void TestUserAssociation::userScriptNamesBothClasses()
{
    World w;
    w.registry.machineWritable = false;
    w.files.lockedDirs.push_back(w.program);
    shell::EnsureBatAssociation(w.services());
    // Inside a .reg string a quote is written \" and a backslash \\, so the quoted command path
    // needs both kinds of escape; the icon's path below has no quotes around it.
    std::string exe = shell::RegEscape(w.exe());
    std::string icon = shell::RegEscape(w.program + w.sep + "quillan.exe");
    QByteArray expected = "REGEDIT4\r\n\r\n";
    for (const char* cls : {"batfile", "cmdfile"}) {
        const QByteArray root = QByteArray("[HKEY_CURRENT_USER\\Software\\Classes\\") + cls;
        expected += root + "\\shell\\open\\command]\r\n@=\"" + q(exe) + " RUN %1 %*\"\r\n\r\n";
        expected += root + "\\shell\\edit\\command]\r\n@=\"" + q(exe) + " %1\"\r\n\r\n";
        expected += root + "\\DefaultIcon]\r\n@=\"" + q(icon) + "\"\r\n\r\n";
    }
    QCOMPARE(w.file(w.in(w.own, "Register Quillan.Reg")), expected);
}

void TestUserAssociation::userBackupPutsBackWhatTheUserHad_data()
{
    QTest::addColumn<int>("had");   // 0: none of the user's; 1: an edit command of another editor's
    QTest::addColumn<QByteArray>("backup");
    // A key with a minus goes with everything below it, so one entry for each class is enough when
    // the user had neither.
    QTest::newRow("nothing of the user's: the classes go again")
        << 0
        << QByteArray("REGEDIT4\r\n\r\n[-HKEY_CURRENT_USER\\Software\\Classes\\batfile]\r\n\r\n"
                      "[-HKEY_CURRENT_USER\\Software\\Classes\\cmdfile]\r\n\r\n");
    // Key by key: the open command did not exist, so its key is deleted; the edit command did, so
    // its text is set again; DefaultIcon existed without a value, so the key stays and "@=-"
    // removes just the value; cmdfile did not exist, so it goes whole. Deleting batfile whole
    // would take the user's own command with it.
    QTest::newRow("another editor's command of the user's comes back, the rest goes")
        << 1
        << QByteArray("REGEDIT4\r\n\r\n"
                      "[-HKEY_CURRENT_USER\\Software\\Classes\\batfile\\shell\\open\\command]\r\n\r\n"
                      "[HKEY_CURRENT_USER\\Software\\Classes\\batfile\\shell\\edit\\command]\r\n"
                      "@=\"\\\"C:\\\\Ed\\\\ed.exe\\\" \\\"%1\\\"\"\r\n\r\n"
                      "[HKEY_CURRENT_USER\\Software\\Classes\\batfile\\DefaultIcon]\r\n@=-\r\n\r\n"
                      "[-HKEY_CURRENT_USER\\Software\\Classes\\cmdfile]\r\n\r\n");
}

void TestUserAssociation::userBackupPutsBackWhatTheUserHad()
{
    QFETCH(int, had);
    QFETCH(QByteArray, backup);
    World w;
    w.registry.machineWritable = false;
    if (had == 1) {
        w.registry.userValues["batfile\\shell\\edit\\command|"] = sz("\"C:\\Ed\\ed.exe\" \"%1\"");
        w.registry.userKeys.push_back("batfile\\DefaultIcon");   // a key without its value
    }
    shell::EnsureBatAssociation(w.services());
    // The program folder is not locked in this test, so the backup lies there although the classes
    // are the user's.
    QCOMPARE(w.file(w.in(w.program, "Register Original BatFile.Reg")), backup);
}

void TestUserAssociation::undoRestoresOnlyWhileItNamesTheProgram_data()
{
    QTest::addColumn<bool>("batOurs");
    QTest::addColumn<bool>("cmdOurs");
    QTest::newRow("the user's association names the program: the backup comes back") << true << true;
    QTest::newRow("another editor took it since: it stays") << false << false;
    QTest::newRow("another editor took .cmd files since: only batch files come back") << true << false;
    QTest::newRow("another editor took .bat files since: only command scripts come back") << false << true;
}

// Runs the start-up step to get a real script and backup, sets by hand the registry values found
// later, then undoes it. Each class is judged by its own edit command, so one can be given back
// while the other is left alone.
void TestUserAssociation::undoRestoresOnlyWhileItNamesTheProgram()
{
    QFETCH(bool, batOurs);
    QFETCH(bool, cmdOurs);
    World w;
    w.registry.machineWritable = false;
    w.files.lockedDirs.push_back(w.program);
    shell::EnsureBatAssociation(w.services());
    const std::string script = w.in(w.own, "Register Quillan.Reg");
    const std::string backup = w.in(w.own, "Register Original BatFile.Reg");
    QVERIFY(QFile::exists(QString::fromStdString(backup)));
    const QByteArray whole = w.file(backup);
    // Both classes have to be in the full backup, or finding one absent later would prove nothing.
    QVERIFY(whole.contains("Classes\\batfile") && whole.contains("Classes\\cmdfile"));

    // What the import made, or what another editor set since; the machine's classes still
    // name Notepad either way.
    const std::string other = "C:\\Other\\other.exe %1";
    w.registry.userValues["batfile\\shell\\edit\\command|"] = sz(batOurs ? w.exe() + " %1" : other);
    w.registry.userValues["cmdfile\\shell\\edit\\command|"] = sz(cmdOurs ? w.exe() + " %1" : other);
    // The start-up import is dropped from the list so that the counts below cover the undo alone.
    w.processes.started.clear();
    QByteArray imported;
    // Reads the backup while the import runs, since it may have been cut down to one class by then
    // and is gone once the undo returns.
    w.processes.whileRunning = [&](const fakes::StartedProcess&) { imported = w.file(backup); };
    std::string error;
    QVERIFY2(shell::UndoBatAssociation(w.services(), error), error.c_str());
    if (batOurs || cmdOurs) {
        QCOMPARE(w.processes.started.size(), std::size_t(1));
        QCOMPARE(q(w.processes.started[0].commandLine), QByteArray("reg.exe import \"Register Original BatFile.Reg\""));
        QCOMPARE(q(w.processes.started[0].workDir), q(w.own));
        // The import must have ended before its file is deleted, hence the wait.
        QVERIFY(w.processes.started[0].waited);
        QVERIFY(imported.startsWith("REGEDIT4\r\n"));
        QCOMPARE(imported.contains("Classes\\batfile"), batOurs);
        QCOMPARE(imported.contains("Classes\\cmdfile"), cmdOurs);
        if (batOurs && cmdOurs)
            QCOMPARE(imported, whole);
    } else {
        // Nothing of the program's is left to undo, so no import starts, yet the two files below
        // still go.
        QVERIFY(w.processes.started.empty());
    }
    QVERIFY(!QFile::exists(QString::fromStdString(backup)));
    QVERIFY(!QFile::exists(QString::fromStdString(script)));
}

void TestUserAssociation::theUsersOwnAssociationIsInPlace_data()
{
    QTest::addColumn<bool>("merged");
    QTest::newRow("seen through the merged classes") << true;
    QTest::newRow("a registry that shows the machine's alone") << false;
}

void TestUserAssociation::theUsersOwnAssociationIsInPlace()
{
    QFETCH(bool, merged);
    // Once the user's classes name the program, later starts do nothing.
    World w;
    w.registry.machineWritable = false;
    // Without merging, a look at the merged classes does not show the user's entry, so the step
    // has to find it among the user's own.
    w.registry.mergesUserClasses = merged;
    // The batfile edit command alone is set, with no open command, icon or cmdfile entry: that is
    // enough to count as in place.
    w.registry.userValues["batfile\\shell\\edit\\command|"] = sz(w.exe() + " %1");
    shell::EnsureBatAssociation(w.services());
    QVERIFY(w.processes.started.empty());
    // The folder is writable in this test, so a missing script means that none was attempted, not
    // that writing failed.
    QVERIFY(!QFile::exists(QString::fromStdString(w.in(w.program, "Register Quillan.Reg"))));
}

QTEST_GUILESS_MAIN(TestUserAssociation)
#include "tst_userassociation.moc"

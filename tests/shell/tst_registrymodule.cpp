// SPDX-License-Identifier: GPL-3.0-or-later
// The registry module and the start-up step, against a registry and a process starter that
// record what they were asked, and a Windows-like file system in memory.
#include "winfiles.h"

#include "tests/fakes/fakes.h"
#include "platform/posix/posixregistry.h"
#include "shell/association.h"
#include "shell/registrymodule.h"

#include <QFile>
#include <QtTest>

using platform::Registry;

namespace {

// Stands in for the registry and logs the access mask of each query, while the answers still come
// from the base fake. Its set() fills in default values only, which is what the functions under
// test read here.
class RecordingRegistry : public fakes::Registry {
public:
    // Masks in the order of the calls, so front() belongs to the first query made on this object.
    std::vector<std::uint32_t> access;
    // The mask is logged before the lookup, so a query that fails for a missing key or value
    // leaves its mark too.
    Status query(const std::string& subKey, const std::string& valueName, std::uint32_t mask, Value& out) override
    {
        access.push_back(mask);
        return fakes::Registry::query(subKey, valueName, mask, out);
    }
    // The part after the "|" is the value name, empty for a key's default value. The data is kept
    // byte for byte and no closing zero is added: a caller that wants one passes it, which is why
    // many tests build their strings with an explicit length.
    void set(const std::string& key, std::uint32_t type, const std::string& data)
    {
        values[key + "|"] = Value{type, data};
    }
};

// Opened without the Text flag and copied by size, so CR LF pairs, code page bytes and zeros reach
// the comparison unchanged. A fixture that cannot be opened aborts the whole test program, not
// just the current row.
std::string fixture(const char* name)
{
    QFile f(QStringLiteral(QUILLAN_FIXTURES "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    const QByteArray b = f.readAll();
    return std::string(b.constData(), std::size_t(b.size()));
}

// Passes the size along so that embedded and closing zeros take part in the comparison; built from
// the pointer alone, the array would stop at the first zero.
QByteArray q(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

const std::string EditKey = "batfile\\shell\\edit\\command";
const std::string OpenKey = "batfile\\shell\\open\\command";
const std::string IconKey = "batfile\\DefaultIcon";

// One registry, file system and process starter per test or data row, so nothing recorded in one
// run can reach the next.
struct World {
    RecordingRegistry registry;
    WinFiles files;
    fakes::Processes processes;
    // The result holds pointers into this World, so it must not outlive it. Each call gives a new
    // struct over the same three fakes, and tests may change them between calls.
    platform::Services services()
    {
        platform::Services s;
        s.registry = &registry;
        s.files = &files;
        s.processes = &processes;
        return s;
    }
    // Built from files.dir at the time of the call, so a test that changes the folder must do so
    // before it asks for either path.
    std::string association() const { return files.dir + "\\Register Quillan.Reg"; }
    std::string backup() const { return files.dir + "\\Register Original BatFile.Reg"; }
};

} // namespace

class TestRegistryModule : public QObject {
    Q_OBJECT
private slots:
    void getRegString_data();
    void getRegString();
    void regEscape_data();
    void regEscape();
    void associationScript_data();
    void associationScript();
    void backupKeepsQuotedValues();
    void backupRestoresOtherTypes_data();
    void backupRestoresOtherTypes();
    void ensure_data();
    void ensure();
    void controlCharactersCannotAddLines_data();
    void controlCharactersCannotAddLines();
    void unwritableScriptStartsNothing_data();
    void unwritableScriptStartsNothing();
    void textOutsideTheCodePageWritesNothing();
    void systemInstallationIsLeftAlone();
};

// Column "ok" is the returned status and "out" the text, and the two are independent: several rows
// succeed with empty text. The types are the registry's own numbers: 1 text, 2 expandable text, 3
// binary, 4 a 32-bit number.
void TestRegistryModule::getRegString_data()
{
    QTest::addColumn<int>("type");   // -1: no key, -2: no value
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("out");

    QTest::newRow("text") << 1 << QByteArray("C:\\Q\\quillan.exe %1", 19).append('\0') << true
                          << QByteArray("C:\\Q\\quillan.exe %1");
    QTest::newRow("text stored without its zero") << 1 << QByteArray("abc") << true << QByteArray("abc");
    // A lone closing zero counts as a failed read, whereas the next row, with no bytes at all,
    // succeeds. Both give empty text, so the status alone tells them apart, and the start-up step
    // depends on it.
    QTest::newRow("empty text: its zero alone") << 1 << QByteArray(1, '\0') << false << QByteArray();
    QTest::newRow("empty text: nothing stored") << 1 << QByteArray() << true << QByteArray();
    QTest::newRow("text beginning with a zero byte") << 1 << QByteArray("\0abc\0", 5) << true << QByteArray();
    // Stored as the single byte e9 and returned as UTF-8, c3 a9.
    QTest::newRow("text in the code page") << 1 << QByteArray("Caf\xe9\0", 5) << true << QByteArray("Caf\xc3\xa9");
    QTest::newRow("expandable text reads empty") << 2 << QByteArray("%SystemRoot%\\notepad.exe %1\0", 28) << true
                                                 << QByteArray();
    QTest::newRow("empty expandable text") << 2 << QByteArray(1, '\0') << true << QByteArray();
    // The bytes are little-endian and the text has eight lower-case digits: 1f 00 00 00 gives
    // 0x0000001f. The next row has the high bit set in each byte, which would spoil the result if
    // bytes were widened with their sign.
    QTest::newRow("number") << 4 << QByteArray("\x1f\0\0\0", 4) << true << QByteArray("0x0000001f");
    QTest::newRow("number, high bits") << 4 << QByteArray("\xef\xbe\xad\xde", 4) << true << QByteArray("0xdeadbeef");
    QTest::newRow("number of the wrong size") << 4 << QByteArray("\x1f\0", 2) << false << QByteArray();
    QTest::newRow("binary reads empty") << 3 << QByteArray("\x01\x02", 2) << true << QByteArray();
    QTest::newRow("missing key") << -1 << QByteArray() << false << QByteArray();
    QTest::newRow("missing value") << -2 << QByteArray() << false << QByteArray();
}

void TestRegistryModule::getRegString()
{
    QFETCH(int, type);
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    QFETCH(QByteArray, out);

    RecordingRegistry registry;
    // For -2 neither branch runs: the key is not listed as missing, but it has no value either.
    if (type == -1)
        registry.missingKeys.push_back(EditKey);
    else if (type >= 0)
        registry.set(EditKey, std::uint32_t(type), data.toStdString());

    // Starts non-empty so that the failing rows also prove that the output is cleared and not left
    // as it was.
    std::string result = "left over";
    QCOMPARE(shell::GetRegString(registry, EditKey, "", result), ok);
    QCOMPARE(q(result), out);
    QCOMPARE(q(shell::GetRegValue(registry, EditKey, "")), out);
    // The read rights alone (KEY_READ): a user has no more on the machine's classes.
    QCOMPARE(registry.access.front(), std::uint32_t(0x20019));
}

void TestRegistryModule::regEscape_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("backslashes") << QByteArray("C:\\Q\\quillan.exe") << QByteArray("C:\\\\Q\\\\quillan.exe");
    QTest::newRow("quotes") << QByteArray("\"%1\" %*") << QByteArray("\\\"%1\\\" %*");
    // Tells a right escape from one done in the wrong order. The input has one backslash and a
    // quote, and the result must have three backslashes before the quote. Escaping quotes first
    // and doubling backslashes afterwards would give four.
    QTest::newRow("backslash before a quote") << QByteArray("a\\\"") << QByteArray("a\\\\\\\"");
    QTest::newRow("nothing else") << QByteArray("%1 '[x]' ; = \xc3\xa9") << QByteArray("%1 '[x]' ; = \xc3\xa9");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestRegistryModule::regEscape()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    QCOMPARE(q(shell::RegEscape(in.toStdString())), out);
}

void TestRegistryModule::associationScript_data()
{
    QTest::addColumn<QByteArray>("dir");
    QTest::addColumn<QString>("fixture");
    QTest::newRow("C:\\Q") << QByteArray("C:\\Q") << "association-c-q.reg";
    QTest::newRow("folder with a blank: the program is quoted")
        << QByteArray("C:\\Program Files\\Q") << "association-program-files.reg";
    QTest::newRow("folder in the code page") << QByteArray("C:\\Caf\xc3\xa9") << "association-cp1252.reg";
}

void TestRegistryModule::associationScript()
{
    QFETCH(QByteArray, dir);
    QFETCH(QString, fixture);
    World w;
    w.files.dir = dir.toStdString();
    // Unlike the backup, the association script is replaced when it exists, so this old text must
    // be gone afterwards.
    w.files.files[w.association()] = "an older script";
    QVERIFY(shell::WriteAssociationRegFile(w.services()));
    // The leading :: is needed because the fetched column "fixture" is a local variable that hides
    // the function of that name.
    QCOMPARE(q(w.files.files.at(w.association())), q(::fixture(fixture.toLatin1().constData())));
}

void TestRegistryModule::backupKeepsQuotedValues()
{
    World w;
    w.registry.set(OpenKey, Registry::Sz, std::string("\"%1\" %*\0", 8));
    w.registry.set(EditKey, Registry::Sz, std::string("\"C:\\Ed it\\ed.exe\" \"%1\"\0", 24));
    w.registry.missingKeys.push_back(IconKey);   // unreadable: written as ""
    QVERIFY(shell::SaveOriginalAssociation(w.services()));
    QCOMPARE(q(w.files.files.at(w.backup())), q(fixture("backup-quoted.reg")));

    // Never replaced once it is there.
    w.registry.set(OpenKey, Registry::Sz, std::string("other\0", 6));
    // Finding a backup already there is reported as success, although nothing is written.
    QVERIFY(shell::SaveOriginalAssociation(w.services()));
    QCOMPARE(q(w.files.files.at(w.backup())), q(fixture("backup-quoted.reg")));
}

// Values that are not plain text are saved as hex(type) followed by the stored bytes in their
// stored order, closing zero included. The number 0x1f thus becomes hex(4):1f,00,00,00.
void TestRegistryModule::backupRestoresOtherTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("line");   // the value line in the backup
    QTest::newRow("expandable text") << 2 << QByteArray("%SystemRoot%\\n.exe %1\0", 22)
                                     << QByteArray("@=hex(2):25,53,79,73,74,65,6d,52,6f,6f,74,25,5c,6e,2e,65,78,65,"
                                                   "20,25,31,00");
    QTest::newRow("empty expandable text") << 2 << QByteArray(1, '\0') << QByteArray("@=hex(2):00");
    QTest::newRow("number") << 4 << QByteArray("\x1f\0\0\0", 4) << QByteArray("@=hex(4):1f,00,00,00");
    QTest::newRow("binary") << 3 << QByteArray("\x01\xff", 2) << QByteArray("@=hex(3):01,ff");
}

void TestRegistryModule::backupRestoresOtherTypes()
{
    QFETCH(int, type);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, line);
    World w;
    w.registry.set(OpenKey, Registry::Sz, std::string("\"%1\" %*\0", 8));
    w.registry.set(EditKey, std::uint32_t(type), data.toStdString());
    w.registry.set(IconKey, std::uint32_t(type), data.toStdString());
    QVERIFY(shell::SaveOriginalAssociation(w.services()));
    const std::string script = w.files.files.at(w.backup());
    QVERIFY2(script.find(line.toStdString() + "\r\n") != std::string::npos, script.c_str());
    // The same 14 line ends are expected for each type and length, so the 22 bytes of the first
    // row may not spill over onto a continuation line.
    QCOMPARE(int(std::count(script.begin(), script.end(), '\n')), 14);

    // Imported, the backup gives back each value with its type and bytes.
    platform::RegistryStore store;
    // The store starts without the seeded stock values, so whatever is found below came from the
    // script.
    std::string error;
    QVERIFY2(store.import(script, error), error.c_str());
    for (const std::string& key : {EditKey, IconKey}) {
        const platform::RegistryStore::Key* k = store.find(key);
        QVERIFY(k);
        QCOMPARE(k->values.at("").value.type, std::uint32_t(type));
        QCOMPARE(q(k->values.at("").value.data), data);
    }
    // The script holds this value as quoted text without a zero; the import puts the closing zero
    // back, which makes 8 bytes.
    QCOMPARE(q(store.find(OpenKey)->values.at("").value.data), QByteArray("\"%1\" %*\0", 8));
}

// An unreadable edit command leaves the system alone. A readable one is compared with the program
// folder, and anything that does not begin with that folder leads to an installation.
void TestRegistryModule::ensure_data()
{
    QTest::addColumn<QByteArray>("dir");
    QTest::addColumn<int>("type");   // -1: no key, -2: no default value
    QTest::addColumn<QByteArray>("edit");
    QTest::addColumn<bool>("backupThere");
    QTest::addColumn<bool>("installs");

    // Hides the helper function q within this method.
    const QByteArray q = "C:\\Q";
    QTest::newRow("key missing") << q << -1 << QByteArray() << false << false;
    QTest::newRow("no default value") << q << -2 << QByteArray() << false << false;
    QTest::newRow("empty text") << q << 1 << QByteArray(1, '\0') << false << false;
    QTest::newRow("another program") << q << 1 << QByteArray("C:\\Windows\\notepad.exe %1") << false << true;
    QTest::newRow("ours, another letter case") << q << 1 << QByteArray("c:\\q\\QUILLAN.EXE whatever") << false
                                               << false;
    // Only as many characters as the folder has are compared, without regard to case: the first 8
    // of C:\TOOLS2\other.exe match C:\Tools, so this counts as installed.
    QTest::newRow("C:\\Tools against C:\\TOOLS2\\") << QByteArray("C:\\Tools") << 1
                                                    << QByteArray("C:\\TOOLS2\\other.exe %1") << false << false;
    QTest::newRow("shorter than the folder") << q << 1 << QByteArray("C:\\") << false << true;
    // Expandable text reads as empty with success, so it cannot match the folder even when its
    // bytes name it. The empty expandable row and the row with a leading zero install for the same
    // reason, while plain empty text fails to read and does not.
    QTest::newRow("expandable text, even pointing here")
        << q << 2 << QByteArray("C:\\Q\\quillan.exe %1").append('\0') << false << true;
    QTest::newRow("a number") << q << 4 << QByteArray("\1\0\0\0", 4) << false << true;
    QTest::newRow("empty expandable text") << q << 2 << QByteArray(1, '\0') << false << true;
    QTest::newRow("text beginning with a zero byte") << q << 1 << QByteArray("\0C:\\Q\0", 6) << false << true;
    QTest::newRow("backup already there") << q << 1 << QByteArray("notepad.exe %1") << true << true;
    // The opening quote is passed over before the comparison; otherwise a program in a folder with
    // a blank would be installed again at each start.
    QTest::newRow("ours, quoted because of a blank")
        << QByteArray("C:\\Program Files\\Q") << 1 << QByteArray("\"C:\\Program Files\\Q\\quillan.exe\" %1")
        << false << false;
    // The folder is UTF-8 with a small e acute and the stored command has the capital as the code
    // page byte c9. They match only if the command is decoded first and case is ignored beyond
    // ASCII.
    QTest::newRow("non-ASCII folder, another letter case")
        << QByteArray("C:\\Caf\xc3\xa9") << 1 << QByteArray("C:\\CAF\xc9\\quillan.exe %1") << false << false;
}

void TestRegistryModule::ensure()
{
    QFETCH(QByteArray, dir);
    QFETCH(int, type);
    QFETCH(QByteArray, edit);
    QFETCH(bool, backupThere);
    QFETCH(bool, installs);

    World w;
    w.files.dir = dir.toStdString();
    w.registry.set(OpenKey, Registry::Sz, std::string("\"%1\" %*\0", 8));
    if (type == -1)
        w.registry.missingKeys.push_back(EditKey);
    else if (type >= 0)
        w.registry.set(EditKey, std::uint32_t(type), edit.toStdString());
    if (backupThere)
        w.files.files[w.backup()] = "the first backup";

    shell::EnsureBatAssociation(w.services());

    // Returns early because the checks further down index the started process and the written
    // files, which do not exist in these rows.
    if (!installs) {
        QCOMPARE(w.files.writes, 0);
        QVERIFY(w.processes.started.empty());
        return;
    }
    QCOMPARE(w.processes.started.size(), std::size_t(1));
    // The script is named without its folder, so the command works only together with the working
    // directory checked next.
    QCOMPARE(w.processes.started[0].commandLine, std::string("Regedit.exe /s \"Register Quillan.Reg\""));
    QCOMPARE(w.processes.started[0].workDir, w.files.dir);
    QVERIFY(!w.processes.started[0].waited);
    // A second World with an empty registry and the same folder gives the expected script, which
    // shows that the text depends on the folder and not on the association being replaced.
    World fresh;
    fresh.files.dir = w.files.dir;
    QVERIFY(shell::WriteAssociationRegFile(fresh.services()));
    QCOMPARE(q(w.files.files.at(w.association())), q(fresh.files.files.at(fresh.association())));
    if (backupThere)
        QCOMPARE(w.files.files.at(w.backup()), std::string("the first backup"));
    else
        QVERIFY(w.files.files.at(w.backup()).find("@=\"\\\"%1\\\" %*\"") != std::string::npos);
}

// Each value would break out of a quoted string in the script if its control characters were
// written as they are; the first three try to add a key or a value of their own.
void TestRegistryModule::controlCharactersCannotAddLines_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("CR LF and a key line") << QByteArray("x\r\n[HKEY_CLASSES_ROOT\\evil]");
    QTest::newRow("lone LF and a value line") << QByteArray("x\n@=\"evil\"");
    QTest::newRow("lone CR") << QByteArray("x\r\"NullFile\"=\"evil\"");
    QTest::newRow("tab and DEL") << QByteArray("a\tb\x7f");
}

void TestRegistryModule::controlCharactersCannotAddLines()
{
    QFETCH(QByteArray, value);
    World w;
    w.registry.set(OpenKey, Registry::Sz, std::string("open\0", 5));
    w.registry.set(EditKey, Registry::Sz, value.toStdString() + '\0');
    w.registry.set(IconKey, Registry::Sz, std::string("icon\0", 5));
    QVERIFY(shell::SaveOriginalAssociation(w.services()));
    const std::string script = w.files.files.at(w.backup());
    // Only the first row has a fixture for the whole script; the others rely on the import below.
    if (value.startsWith("x\r\n["))
        QCOMPARE(q(script), q(fixture("backup-control.reg")));

    // Read the way the registry editor reads it: the four keys and nothing else, the value exact.
    platform::RegistryStore store;
    std::string error;
    QVERIFY2(store.import(script, error), error.c_str());
    // The edit value itself contains this word in three of the rows, so its absence from the
    // store's text means it became neither a key, nor a separate value, nor plain quoted text.
    QCOMPARE(store.text().find("evil"), std::string::npos);
    const platform::RegistryStore::Key* edit = store.find(EditKey);
    QVERIFY(edit);
    QCOMPARE(q(edit->values.at("").value.data), value + '\0');
    QCOMPARE(int(std::count(script.begin(), script.end(), '\n')), 14);
}

void TestRegistryModule::unwritableScriptStartsNothing_data()
{
    QTest::addColumn<bool>("backupFails");
    QTest::newRow("association script") << false;
    QTest::newRow("backup script") << true;
}

// The old association script must survive in both rows. When the backup is the one that fails,
// this proves the order: the backup is written first, and its failure stops the step before the
// association is touched.
void TestRegistryModule::unwritableScriptStartsNothing()
{
    QFETCH(bool, backupFails);
    World w;
    w.registry.set(EditKey, Registry::Sz, std::string("notepad.exe %1\0", 15));
    w.files.files[w.association()] = "an older script";
    w.files.readOnly.insert(backupFails ? w.backup() : w.association());
    shell::EnsureBatAssociation(w.services());
    QVERIFY(w.processes.started.empty());
    QCOMPARE(w.files.files.at(w.association()), std::string("an older script"));
}

// The program folder has to appear in the script, and its two characters have no byte in the code
// page. The step must give up instead of writing a path with substitutes and importing it.
void TestRegistryModule::textOutsideTheCodePageWritesNothing()
{
    World w;
    w.files.dir = "C:\\\xe6\x97\xa5\xe6\x9c\xac";   // not in Windows-1252
    w.registry.set(EditKey, Registry::Sz, std::string("notepad.exe %1\0", 15));
    shell::EnsureBatAssociation(w.services());
    QVERIFY(w.processes.started.empty());
    QVERIFY(!w.files.exists(w.association()));
}

// Where the registry says the program folder is not one to write into (an installation for all
// users, on a system with the stand-in), no script is written and nothing is started.
void TestRegistryModule::systemInstallationIsLeftAlone()
{
    World w;
    // The command set below is one that leads to an installation in the rows of ensure(), so this
    // flag alone accounts for nothing happening.
    w.registry.scriptsAllowed = false;
    w.registry.set(EditKey, Registry::Sz, std::string("notepad.exe %1\0", 15));
    shell::EnsureBatAssociation(w.services());
    QVERIFY(w.processes.started.empty());
    QCOMPARE(w.files.writes, 0);
}

// Runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestRegistryModule)
#include "tst_registrymodule.moc"

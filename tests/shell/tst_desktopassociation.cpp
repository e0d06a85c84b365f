// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's handler for batch files: the entry's Exec words, the merge into the user's
// mimeapps.list, and the whole step against a desktop whose tools are scripted.
#include "shell/desktopassociation.h"
#include "shell/registrymodule.h"
#include "tests/fakes/fakes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A file that cannot be opened reads as "<missing>", which keeps it apart from an empty file and
// makes a failed comparison say why. Tests also compare against that text to show that a file was
// not made.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes the parent folders first, so callers can name any path under their temporary folder. A
// failed QVERIFY is recorded but returns only from this helper; the calling test goes on. The file
// is closed on return, so its bytes are there for the next reader or for a program that is started
// from it.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every line of the entry but those that name the program, and the types: the installed
// entry declares none, so that installing the program makes it no one's default.
QStringList linesWithoutProgram(const QByteArray& entry)
{
    // The order of the lines is kept, and so is the empty piece after a final line break, so a
    // moved line or a missing last line break shows up as a difference.
    QStringList lines;
    for (const QString& line : QString::fromUtf8(entry).split(u'\n'))
        if (!line.startsWith(QLatin1String("Exec=")) && !line.startsWith(QLatin1String("TryExec="))
            && !line.startsWith(QLatin1String("MimeType=")))
            lines.append(line);
    return lines;
}

} // namespace

// Checks the desktop registration from its smallest parts up to the whole step: quoting a program
// path, merging text into a choices list, refusing paths, then RegisterWithDesktop writing real
// files. Each test that touches files works in its own QTemporaryDir, and fakes::DesktopFiles
// points the data, config and system folders there. Its tools map scripts which commands exist and
// whether they succeed, and its ran list records the command lines for the checks. Only
// glibStartsTheEntry starts real programs.
class TestDesktopAssociation : public QObject {
    Q_OBJECT
private slots:
    void execArgument_data();
    void execArgument();
    void defaults_data();
    void defaults();
    void installedFilesMatch();
    void registers_data();
    void registers();
    void unreadableChoicesAreLeftAlone();
    void unnameablePaths_data();
    void unnameablePaths();
    void glibStartsTheEntry_data();
    void glibStartsTheEntry();
    void choicesFileLeftAsTheUserMadeIt_data();
    void choicesFileLeftAsTheUserMadeIt();
};

// Each row pairs raw path bytes with the bytes expected in the file. The literals carry C++
// escaping on top of the file's own, and an empty result stands for a path that cannot be written.
void TestDesktopAssociation::execArgument_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << QByteArray("/usr/lib/quillan/quillan") << QByteArray("/usr/lib/quillan/quillan");
    QTest::newRow("blank") << QByteArray("/opt/my tools/quillan") << QByteArray("\"/opt/my tools/quillan\"");
    // A quote, a dollar and a backquote get a backslash inside the quotes; the backslash
    // itself is then doubled again as in every value of the file.
    QTest::newRow("quote") << QByteArray("/a\"b/quillan") << QByteArray("\"/a\\\\\"b/quillan\"");
    QTest::newRow("dollar") << QByteArray("/a$b/quillan") << QByteArray("\"/a\\\\$b/quillan\"");
    // One backslash in the path becomes two by the quoting rule and four by the doubling of
    // values, which the C++ literal spells as eight.
    QTest::newRow("backslash") << QByteArray("/a\\b/quillan") << QByteArray("\"/a\\\\\\\\b/quillan\"");
    // A percent sign is doubled but does not by itself call for quotes.
    QTest::newRow("percent") << QByteArray("/100%/quillan") << QByteArray("/100%%/quillan");
    QTest::newRow("non-ASCII") << QByteArray("/h\xc3\xa9/quillan") << QByteArray("/h\xc3\xa9/quillan");
    QTest::newRow("line break") << QByteArray("/a\nb/quillan") << QByteArray();
    // The byte E9 announces a longer UTF-8 sequence, but a slash follows, so the path is not valid
    // text.
    QTest::newRow("not UTF-8") << QByteArray("/h\xe9/quillan") << QByteArray();
    // A single quote forces the double quotes around the path but takes no backslash inside them.
    QTest::newRow("single quote") << QByteArray("/it's/quillan") << QByteArray("\"/it's/quillan\"");
    QTest::newRow("backquote") << QByteArray("/a`b/quillan") << QByteArray("\"/a\\\\`b/quillan\"");
    QTest::newRow("shell's other characters") << QByteArray("/<a>|b&c;d~e*f?g#h(i)/quillan")
                                              << QByteArray("\"/<a>|b&c;d~e*f?g#h(i)/quillan\"");
    QTest::newRow("tab") << QByteArray("/a\tb/quillan") << QByteArray();
}

void TestDesktopAssociation::execArgument()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, written);
    QCOMPARE(QByteArray::fromStdString(shell::DesktopExecArgument(path.toStdString())), written);
}

void TestDesktopAssociation::defaults_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // The two lines appear in the order in which defaults() passes the types.
    const QByteArray ours = "application/x-bat=org.quillan.Quillan.desktop;\n"
                            "application/x-cmd=org.quillan.Quillan.desktop;\n";
    QTest::newRow("no file") << QByteArray() << "[Default Applications]\n" + ours;
    // A missing section is added at the end, with one blank line before it.
    QTest::newRow("other sections kept")
        << QByteArray("# mine\n[Added Associations]\ntext/plain=ed.desktop;\n")
        << "# mine\n[Added Associations]\ntext/plain=ed.desktop;\n\n[Default Applications]\n" + ours;
    // New lines go in before the blank line that separates the sections, so that the gap stays
    // where it was.
    QTest::newRow("other types kept, ours at the section's end")
        << QByteArray("[Default Applications]\ntext/plain=ed.desktop;\n\n[Added Associations]\nx/y=z.desktop;\n")
        << "[Default Applications]\ntext/plain=ed.desktop;\n" + ours +
               "\n[Added Associations]\nx/y=z.desktop;\n";
    // The old value has no final semicolon; the rewritten one ends with one. The handlers that
    // were there keep their order behind ours.
    QTest::newRow("earlier handlers follow ours")
        << QByteArray("[Default Applications]\napplication/x-bat=wine.desktop;ed.desktop\n")
        << QByteArray("[Default Applications]\n"
                      "application/x-bat=org.quillan.Quillan.desktop;wine.desktop;ed.desktop;\n"
                      "application/x-cmd=org.quillan.Quillan.desktop;\n");
    // Merging a second time must change nothing, so registering again does not pile up entries.
    QTest::newRow("already first: unchanged")
        << "[Default Applications]\n" + ours << "[Default Applications]\n" + ours;
    // The x-cmd line is rewritten where it stands, without the blanks around its equals sign and
    // with our entry listed once. The x-bat line did not exist, so it follows at the section's
    // end, which reverses the usual order.
    QTest::newRow("ours later in the list moves first")
        << QByteArray("[Default Applications]\napplication/x-cmd = ed.desktop;org.quillan.Quillan.desktop;\n")
        << QByteArray("[Default Applications]\n"
                      "application/x-cmd=org.quillan.Quillan.desktop;ed.desktop;\n"
                      "application/x-bat=org.quillan.Quillan.desktop;\n");
    // The last line has to be closed first, or our first line would run on from the text/plain
    // value.
    QTest::newRow("no final line break")
        << QByteArray("[Default Applications]\ntext/plain=ed.desktop;")
        << "[Default Applications]\ntext/plain=ed.desktop;\n" + ours;
}

void TestDesktopAssociation::defaults()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // The merge takes text and returns text, so these rows need no files.
    const std::string merged = shell::SetDefaultApplications(before.toStdString(), shell::DesktopEntryId,
                                                             {"application/x-bat", "application/x-cmd"});
    QCOMPARE(QByteArray::fromStdString(merged), after);
}

// The files installed with the program say what the ones written here say.
void TestDesktopAssociation::installedFilesMatch()
{
    const QString dir = QStringLiteral(QUILLAN_SOURCE_DIR "/packaging/");
    // QUILLAN_SOURCE_DIR is set at build time, so the comparison reads the packaging folder of the
    // source tree. A file missing there reads as "<missing>" and fails the comparison.
    QCOMPARE(QByteArray::fromStdString(shell::MimePackageText()), readAll(dir + QStringLiteral("quillan-mime.xml")));
    QCOMPARE(QByteArray::fromStdString(shell::IconSvgText()), readAll(dir + QStringLiteral("quillan.svg")));
    const QByteArray installed = readAll(dir + QLatin1String(shell::DesktopEntryId));
    const QByteArray written = QByteArray::fromStdString(shell::DesktopEntryText("/opt/q/quillan"));
    QCOMPARE(linesWithoutProgram(written), linesWithoutProgram(installed));
    // The leading line feed ties the match to the start of a line. The same holds for the checks
    // below, where the closing line feed also rules out anything after the expected words.
    QVERIFY(!installed.contains("\nMimeType="));
    QVERIFY(written.contains("\nExec=/opt/q/quillan -- %f\n"));
    QVERIFY(written.contains("\nExec=/opt/q/quillan RUN %f\n"));
    QVERIFY(written.contains("\nTryExec=/opt/q/quillan\n"));
}

void TestDesktopAssociation::registers_data()
{
    QTest::addColumn<bool>("xdgMime");       // installed, and succeeds
    QTest::addColumn<bool>("xdgMimeFails");
    QTest::addColumn<bool>("systemTypes");   // the system has the type definitions and the icon
    QTest::newRow("plain files") << false << false << false;
    QTest::newRow("xdg-mime") << true << false << false;
    // The failing tool must end in the same files as no tool at all. xdgMimeFails has a meaning
    // only together with xdgMime.
    QTest::newRow("xdg-mime fails: plain files") << true << true << false;
    QTest::newRow("types and icon installed for all") << false << false << true;
}

void TestDesktopAssociation::registers()
{
    QFETCH(bool, xdgMime);
    QFETCH(bool, xdgMimeFails);
    QFETCH(bool, systemTypes);
    QTemporaryDir tmp;
    fakes::Platform platform;
    const platform::Services services = platform.services();
    fakes::DesktopFiles desktop;
    // All folders lie under the temporary one, so the choices and types of the user running the
    // tests are not touched.
    desktop.dataDir = tmp.filePath(QStringLiteral("data")).toStdString();
    desktop.configDir = tmp.filePath(QStringLiteral("config")).toStdString();
    desktop.systemDirs = {tmp.filePath(QStringLiteral("system")).toStdString()};
    // A name in the map is an installed tool, and its value says whether running it succeeds.
    desktop.tools["update-mime-database"] = true;
    if (xdgMime)
        desktop.tools["xdg-mime"] = !xdgMimeFails;
    if (systemTypes) {
        // As update-mime-database leaves them; the definitions alone are not enough (below).
        writeAll(tmp.filePath(QStringLiteral("system/mime/application/x-bat.xml")), "<mime-type/>");
        writeAll(tmp.filePath(QStringLiteral("system/mime/application/x-cmd.xml")), "<mime-type/>");
        writeAll(tmp.filePath(QStringLiteral("system/icons/hicolor/scalable/apps/quillan.svg")), "<svg/>");
    } else {
        // The system has only the package file here, without the per-type files and the icon, so
        // registration must still write its own copies.
        writeAll(tmp.filePath(QStringLiteral("system/mime/packages/org.quillan.Quillan.xml")), "<mime-info/>");
    }
    const QString list = tmp.filePath(QStringLiteral("config/mimeapps.list"));
    // The list starts with an entry for another type, which has to survive every row.
    writeAll(list, "[Default Applications]\ntext/plain=ed.desktop;\n");

    std::string error;
    QVERIFY2(shell::RegisterWithDesktop(services, desktop, error), error.c_str());

    const QByteArray entry = readAll(tmp.filePath(QStringLiteral("data/applications/org.quillan.Quillan.desktop")));
    const std::string program = shell::ProgramExecutablePath(services);
    // The program path depends on where the test runs, so the expected line is built with the same
    // quoting function that execArgument() checks on its own.
    QVERIFY(entry.contains(QByteArray::fromStdString("\nExec=" + shell::DesktopExecArgument(program) + " RUN %f\n")));

    const QString types = tmp.filePath(QStringLiteral("data/mime/packages/org.quillan.Quillan.xml"));
    QCOMPARE(QFile::exists(types), !systemTypes);
    const QString icon = tmp.filePath(QStringLiteral("data/icons/hicolor/scalable/apps/quillan.svg"));
    QCOMPARE(QFile::exists(icon), !systemTypes);
    const std::vector<std::string> updateMime = {"update-mime-database", desktop.dataDir + "/mime"};
    // The count is for the exact command line. When the system already has the types nothing was
    // added to the user's folder, so there is no database to update.
    QCOMPARE(std::count(desktop.ran.begin(), desktop.ran.end(), updateMime), systemTypes ? 0 : 1);

    const std::vector<std::string> xdg = {"xdg-mime", "default", "org.quillan.Quillan.desktop", "application/x-bat",
                                          "application/x-cmd", "text/x-msdos-batch"};
    // The tool is asked once whenever it is installed, also in the row where it fails; its failure
    // is what leads on to the plain file.
    QCOMPARE(std::count(desktop.ran.begin(), desktop.ran.end(), xdg), xdgMime ? 1 : 0);
    if (xdgMime && !xdgMimeFails) {
        // The scripted tool writes nothing itself, so an unchanged list shows that registration
        // left the choice to xdg-mime and did not write the file as well.
        QCOMPARE(readAll(list), QByteArray("[Default Applications]\ntext/plain=ed.desktop;\n"));
    } else {
        QCOMPARE(readAll(list), QByteArray("[Default Applications]\ntext/plain=ed.desktop;\n"
                                           "application/x-bat=org.quillan.Quillan.desktop;\n"
                                           "application/x-cmd=org.quillan.Quillan.desktop;\n"
                                           "text/x-msdos-batch=org.quillan.Quillan.desktop;\n"));
    }
}

// A list that is there but cannot be read is never replaced by one without the user's entries.
void TestDesktopAssociation::unreadableChoicesAreLeftAlone()
{
    QTemporaryDir tmp;
    fakes::Platform platform;
    fakes::DesktopFiles desktop;
    desktop.dataDir = tmp.filePath(QStringLiteral("data")).toStdString();
    desktop.configDir = tmp.filePath(QStringLiteral("config")).toStdString();
    // With no system folders and no scripted tools, registration has to do everything through
    // plain files.
    desktop.systemDirs = {};
    // A folder where the file should be: it exists, and reading it fails.
    QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("config/mimeapps.list/x"))));
    std::string error;
    QVERIFY(!shell::RegisterWithDesktop(platform.services(), desktop, error));
    // The message must name the file, so that the user knows which one to look at.
    QVERIFY2(QString::fromStdString(error).contains(QLatin1String("mimeapps.list")), error.c_str());
    QVERIFY(QFileInfo(tmp.filePath(QStringLiteral("config/mimeapps.list"))).isDir());
}

void TestDesktopAssociation::unnameablePaths_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("why");   // empty: it can be named
    QTest::newRow("plain") << QByteArray("/usr/lib/quillan/quillan") << QString();
    // These characters are all allowed because quoting can express them; only what no quoting can
    // carry through is refused.
    QTest::newRow("the shell's characters") << QByteArray("/a b\"c'd$e`f\\g/quillan") << QString();
    QTest::newRow("non-ASCII") << QByteArray("/h\xc3\xa9/quillan") << QString();
    QTest::newRow("not UTF-8") << QByteArray("/h\xe9/quillan") << "not UTF-8";
    // C0 AF is a two-byte spelling of the slash, 2F. UTF-8 allows only the shortest form, so a
    // lenient decoder would see a path separator where a strict one sees an error.
    QTest::newRow("overlong form") << QByteArray("/\xc0\xaf/quillan") << "not UTF-8";
    QTest::newRow("line break") << QByteArray("/a\nb/quillan") << "control character";
    // As the format asks, the % would be doubled; launchers built on GLib look for the program
    // under the doubled name, and refuse the entry (glibStartsTheEntry shows it).
    QTest::newRow("percent") << QByteArray("/100%/quillan") << "%";
    // The reason given for an empty path contains the word "empty", while an empty reason in this
    // table means that the path is accepted.
    QTest::newRow("empty") << QByteArray() << "empty";
}

void TestDesktopAssociation::unnameablePaths()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, why);
    // A null result means that the path can be named; otherwise it is the reason. DesktopEntryText
    // has to agree by returning nothing for the same paths. That makes it stricter than
    // DesktopExecArgument, which still writes /100%/quillan with the percent doubled.
    const char* said = shell::UnnameablePath(path.toStdString());
    QCOMPARE(said == nullptr, why.isEmpty());
    QCOMPARE(shell::DesktopEntryText(path.toStdString()).empty(), !why.isEmpty());
    if (said)
        QVERIFY2(QString::fromUtf8(said).contains(why), said);
}

// Each folder is really created, so the names avoid the slash. Names such as a$HOME and a`id`
// would turn into something else if a shell ever expanded them, and the program would then not be
// found.
void TestDesktopAssociation::glibStartsTheEntry_data()
{
    QTest::addColumn<QString>("folder");   // the program folder's name
    QTest::addColumn<bool>("starts");      // else the entry is refused, and GLib would refuse it
    QTest::newRow("plain") << "quillan" << true;
    QTest::newRow("blank") << "my tools" << true;
    QTest::newRow("double quote") << "a\"b" << true;
    QTest::newRow("single quote") << "it's" << true;
    QTest::newRow("dollar") << "a$HOME" << true;
    QTest::newRow("backquote") << "a`id`" << true;
    QTest::newRow("backslash") << "a\\b\\\\c" << true;
    QTest::newRow("redirections and pipes") << "<a>|b&c;d" << true;
    QTest::newRow("tilde, wildcards, comment") << "~x*y?z#w" << true;
    QTest::newRow("parentheses") << "(a)" << true;
    QTest::newRow("non-ASCII") << QString::fromUtf8("Caf\xc3\xa9 \xe6\x97\xa5") << true;
    // The blanks at both ends would be lost if the path were trimmed or left unquoted.
    QTest::newRow("everything at once") << " \"'$`\\<>|&;~*?#() " << true;
    QTest::newRow("percent") << "100%" << false;
    // Here the percent sign and its letter look like the entry's own code for the file.
    QTest::newRow("percent and a letter") << "%f" << false;
}

// The entry as a launcher built on GLib reads it: it finds the program, and the program gets the
// file as its one argument after "--". desktop-file-validate finds nothing to say.
void TestDesktopAssociation::glibStartsTheEntry()
{
    QFETCH(QString, folder);
    QFETCH(bool, starts);
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    // Without gio there is nothing to launch with, so the row is skipped rather than failed.
    if (gio.isEmpty())
        QSKIP("gio (GLib's tools) is not installed");
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(folder);
    QVERIFY(QDir().mkpath(dir));
    const QString program = dir + QStringLiteral("/quillan");
    // The script writes to a .tmp name and then renames it, so once this file exists it is
    // complete. The wait further down relies on that, since it looks only for existence.
    const QString out = tmp.filePath(QStringLiteral("arguments"));
    // Says how it was started: its own name and its arguments, one a line.
    writeAll(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$QUILLAN_TEST_OUT.tmp\" && "
                      "mv \"$QUILLAN_TEST_OUT.tmp\" \"$QUILLAN_TEST_OUT\"\n");
    // The owner needs the execute permission, because a launcher accepts only a program that can
    // be run.
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));

    const std::string path = program.toStdString();
    std::string entry = shell::DesktopEntryText(path);
    // A refused path gives an empty entry, which is never written out as a file.
    QCOMPARE(entry.empty(), !starts);
    if (!starts) {
        // What the format alone asks for, so that GLib's refusal shows.
        entry = "[Desktop Entry]\nType=Application\nName=Quillan\nExec=" + shell::DesktopExecArgument(path) +
                " -- %f\n";
    }
    const QString file = tmp.filePath(QStringLiteral("org.quillan.Quillan.desktop"));
    writeAll(file, QByteArray::fromStdString(entry));

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The validator is optional and its check is left out when it is not installed. It also sees
    // the hand-built percent entries, so these are well formed and a later refusal comes from
    // GLib, not from a broken file.
    if (!validator.isEmpty()) {
        QProcess v;
        v.start(validator, {file});
        QVERIFY(v.waitForFinished(60000));
        QCOMPARE(v.readAll(), QByteArray());
        QCOMPARE(v.exitCode(), 0);
    }

    // The blank, $HOME and %f must reach the program unchanged. The file itself is never created,
    // since only its name is passed along.
    const QString batch = tmp.filePath(QStringLiteral("a file $HOME %f.bat"));
    QProcess launch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The script learns where to write from the environment, so its argument list holds nothing
    // but what the entry gave it.
    env.insert(QStringLiteral("QUILLAN_TEST_OUT"), out);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    launch.setProcessEnvironment(env);
    launch.start(gio, {QStringLiteral("launch"), file, batch});
    QVERIFY(launch.waitForFinished(60000));
    if (!starts) {
        // Both signs are needed: gio reports failure, and the program left no trace of having been
        // started.
        QVERIFY(launch.exitCode() != 0);
        QVERIFY(!QFile::exists(out));
        return;
    }
    QVERIFY2(launch.exitCode() == 0, launch.readAllStandardError().constData());
    // The program runs on its own, once gio has started it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 60000);
    // The script prints its own path, then each argument on a line. A batch name split at its
    // blanks would give more lines than these three.
    QCOMPARE(QString::fromUtf8(readAll(out)), program + QStringLiteral("\n--\n") + batch + u'\n');
}

// The test reads the setup out of these names: "link" anywhere makes a symbolic link and
// "read-only" takes the write permission away. Renaming a row can therefore change what it tests.
void TestDesktopAssociation::choicesFileLeftAsTheUserMadeIt_data()
{
    QTest::addColumn<QString>("list");   // what config/mimeapps.list is
    QTest::addColumn<QString>("cause");  // empty: set through it
    QTest::newRow("a link to a file") << "link" << QString();
    QTest::newRow("a link to a file not made yet") << "dangling link" << QString();
    QTest::newRow("a link into a folder that does not exist") << "link nowhere" << "does not exist";
    QTest::newRow("a read-only file") << "read-only" << "read-only";
    QTest::newRow("a link to a read-only file") << "link to read-only" << "read-only";
}

// A link stays a link and the file it leads to gets the choices (made when it is not there yet,
// where its folder is); a read-only list is the user's word that it stays as it is. xdg-mime,
// which would put a file of its own in the link's place, is not asked.
void TestDesktopAssociation::choicesFileLeftAsTheUserMadeIt()
{
    QFETCH(QString, list);
    QFETCH(QString, cause);
    QTemporaryDir tmp;
    fakes::Platform platform;
    fakes::DesktopFiles desktop;
    desktop.dataDir = tmp.filePath(QStringLiteral("data")).toStdString();
    desktop.configDir = tmp.filePath(QStringLiteral("config")).toStdString();
    desktop.systemDirs = {};
    // xdg-mime is installed and would succeed, so a count of zero below shows that it was passed
    // over and not merely absent.
    desktop.tools["xdg-mime"] = true;
    const QString path = tmp.filePath(QStringLiteral("config/mimeapps.list"));
    // The file a link leads to. The folder "nowhere" is never made by the test, while "dotfiles"
    // is made for every linked row.
    const QString kept = tmp.filePath(list == QLatin1String("link nowhere") ? QStringLiteral("nowhere/mimeapps.list")
                                                                             : QStringLiteral("dotfiles/mimeapps.list"));
    const QByteArray mine = "[Default Applications]\ntext/plain=ed.desktop;\n";
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // True for every row but "a read-only file", where the list is an ordinary file in the config
    // folder.
    const bool linked = list.contains(QLatin1String("link"));
    // These two rows leave the target out, so their links lead to nothing when registration
    // starts.
    const bool made = list != QLatin1String("dangling link") && list != QLatin1String("link nowhere");
    if (linked) {
        QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("dotfiles"))));
        QVERIFY(QFile::link(kept, path));
    }
    // The file that really holds the choices, with or without a link in front of it.
    const QString file = linked ? kept : path;
    if (made)
        writeAll(file, mine);
    // The permissions change only after the contents are written, because the file could not be
    // opened for writing afterwards.
    if (list.contains(QLatin1String("read-only")))
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    std::string error;
    const bool ok = shell::RegisterWithDesktop(platform.services(), desktop, error);
    QCOMPARE(ok, cause.isEmpty());
    // Holds for success and refusal alike: a link is not replaced by a file, nor a file by a link.
    QCOMPARE(QFileInfo(path).isSymLink(), linked);
    const std::vector<std::string> xdg = {"xdg-mime", "default", "org.quillan.Quillan.desktop", "application/x-bat",
                                          "application/x-cmd", "text/x-msdos-batch"};
    QCOMPARE(std::count(desktop.ran.begin(), desktop.ran.end(), xdg), 0);
    if (!ok) {
        // The message names the path in the config folder even when the fault lies with the file
        // behind the link.
        QVERIFY2(QString::fromStdString(error).contains(cause) && QString::fromStdString(error).contains(path),
                 error.c_str());
        QCOMPARE(readAll(file), made ? mine : QByteArray("<missing>"));
        QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("nowhere"))));
        // The missing data folder shows that the list is checked before the entry, types or icon
        // are written, so a refusal leaves no half-finished registration.
        QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("data"))));   // nothing written at all
        struct stat st {};
        if (made) {
            QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
            // 0440 is the owner and group read permission set above; registration must not have
            // loosened it to get its write through.
            QCOMPARE(int(st.st_mode & 0777), 0440);
        }
        return;
    }
    // Only the two linked rows without a cause get this far, so the choices are read from the
    // link's target.
    const QByteArray after = readAll(kept);
    // The user's lines stay at the top, unchanged. A file made new starts with the section header
    // instead.
    QVERIFY2(after.startsWith(made ? mine : QByteArray("[Default Applications]\n")), after.constData());
    for (const char* type : {"application/x-bat", "application/x-cmd", "text/x-msdos-batch"})
        QVERIFY2(after.contains(QByteArray("\n") + type + "=org.quillan.Quillan.desktop;\n"), after.constData());
}

// The tests use files, processes and text but no windows, so this main creates no GUI application
// and needs no display.
QTEST_GUILESS_MAIN(TestDesktopAssociation)
#include "tst_desktopassociation.moc"

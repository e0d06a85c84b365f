// The desktop's handler for batch files: the entry's Exec words, the merge into the user's
// mimeapps.list, and the whole step against a desktop whose tools are scripted.
#include "shell/desktopassociation.h"
#include "shell/registrymodule.h"
#include "tests/fakes/fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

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
    QStringList lines;
    for (const QString& line : QString::fromUtf8(entry).split(u'\n'))
        if (!line.startsWith(QLatin1String("Exec=")) && !line.startsWith(QLatin1String("TryExec="))
            && !line.startsWith(QLatin1String("MimeType=")))
            lines.append(line);
    return lines;
}

} // namespace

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
};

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
    QTest::newRow("backslash") << QByteArray("/a\\b/quillan") << QByteArray("\"/a\\\\\\\\b/quillan\"");
    QTest::newRow("percent") << QByteArray("/100%/quillan") << QByteArray("/100%%/quillan");
    QTest::newRow("non-ASCII") << QByteArray("/h\xc3\xa9/quillan") << QByteArray("/h\xc3\xa9/quillan");
    QTest::newRow("line break") << QByteArray("/a\nb/quillan") << QByteArray();
    QTest::newRow("not UTF-8") << QByteArray("/h\xe9/quillan") << QByteArray();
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
    const QByteArray ours = "application/x-bat=org.quillan.Quillan.desktop;\n"
                            "application/x-cmd=org.quillan.Quillan.desktop;\n";
    QTest::newRow("no file") << QByteArray() << "[Default Applications]\n" + ours;
    QTest::newRow("other sections kept")
        << QByteArray("# mine\n[Added Associations]\ntext/plain=ed.desktop;\n")
        << "# mine\n[Added Associations]\ntext/plain=ed.desktop;\n\n[Default Applications]\n" + ours;
    QTest::newRow("other types kept, ours at the section's end")
        << QByteArray("[Default Applications]\ntext/plain=ed.desktop;\n\n[Added Associations]\nx/y=z.desktop;\n")
        << "[Default Applications]\ntext/plain=ed.desktop;\n" + ours +
               "\n[Added Associations]\nx/y=z.desktop;\n";
    QTest::newRow("earlier handlers follow ours")
        << QByteArray("[Default Applications]\napplication/x-bat=wine.desktop;ed.desktop\n")
        << QByteArray("[Default Applications]\n"
                      "application/x-bat=org.quillan.Quillan.desktop;wine.desktop;ed.desktop;\n"
                      "application/x-cmd=org.quillan.Quillan.desktop;\n");
    QTest::newRow("already first: unchanged")
        << "[Default Applications]\n" + ours << "[Default Applications]\n" + ours;
    QTest::newRow("ours later in the list moves first")
        << QByteArray("[Default Applications]\napplication/x-cmd = ed.desktop;org.quillan.Quillan.desktop;\n")
        << QByteArray("[Default Applications]\n"
                      "application/x-cmd=org.quillan.Quillan.desktop;ed.desktop;\n"
                      "application/x-bat=org.quillan.Quillan.desktop;\n");
    QTest::newRow("no final line break")
        << QByteArray("[Default Applications]\ntext/plain=ed.desktop;")
        << "[Default Applications]\ntext/plain=ed.desktop;\n" + ours;
}

void TestDesktopAssociation::defaults()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const std::string merged = shell::SetDefaultApplications(before.toStdString(), shell::DesktopEntryId,
                                                             {"application/x-bat", "application/x-cmd"});
    QCOMPARE(QByteArray::fromStdString(merged), after);
}

// The files installed with the program say what the ones written here say.
void TestDesktopAssociation::installedFilesMatch()
{
    const QString dir = QStringLiteral(QUILLAN_SOURCE_DIR "/packaging/");
    QCOMPARE(QByteArray::fromStdString(shell::MimePackageText()), readAll(dir + QStringLiteral("quillan-mime.xml")));
    QCOMPARE(QByteArray::fromStdString(shell::IconSvgText()), readAll(dir + QStringLiteral("quillan.svg")));
    const QByteArray installed = readAll(dir + QLatin1String(shell::DesktopEntryId));
    const QByteArray written = QByteArray::fromStdString(shell::DesktopEntryText("/opt/q/quillan"));
    QCOMPARE(linesWithoutProgram(written), linesWithoutProgram(installed));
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
    desktop.dataDir = tmp.filePath(QStringLiteral("data")).toStdString();
    desktop.configDir = tmp.filePath(QStringLiteral("config")).toStdString();
    desktop.systemDirs = {tmp.filePath(QStringLiteral("system")).toStdString()};
    desktop.tools["update-mime-database"] = true;
    if (xdgMime)
        desktop.tools["xdg-mime"] = !xdgMimeFails;
    if (systemTypes) {
        // As update-mime-database leaves them; the definitions alone are not enough (below).
        writeAll(tmp.filePath(QStringLiteral("system/mime/application/x-bat.xml")), "<mime-type/>");
        writeAll(tmp.filePath(QStringLiteral("system/mime/application/x-cmd.xml")), "<mime-type/>");
        writeAll(tmp.filePath(QStringLiteral("system/icons/hicolor/scalable/apps/quillan.svg")), "<svg/>");
    } else {
        writeAll(tmp.filePath(QStringLiteral("system/mime/packages/org.quillan.Quillan.xml")), "<mime-info/>");
    }
    const QString list = tmp.filePath(QStringLiteral("config/mimeapps.list"));
    writeAll(list, "[Default Applications]\ntext/plain=ed.desktop;\n");

    std::string error;
    QVERIFY2(shell::RegisterWithDesktop(services, desktop, error), error.c_str());

    const QByteArray entry = readAll(tmp.filePath(QStringLiteral("data/applications/org.quillan.Quillan.desktop")));
    const std::string program = shell::ProgramExecutablePath(services);
    QVERIFY(entry.contains(QByteArray::fromStdString("\nExec=" + shell::DesktopExecArgument(program) + " RUN %f\n")));

    const QString types = tmp.filePath(QStringLiteral("data/mime/packages/org.quillan.Quillan.xml"));
    QCOMPARE(QFile::exists(types), !systemTypes);
    const QString icon = tmp.filePath(QStringLiteral("data/icons/hicolor/scalable/apps/quillan.svg"));
    QCOMPARE(QFile::exists(icon), !systemTypes);
    const std::vector<std::string> updateMime = {"update-mime-database", desktop.dataDir + "/mime"};
    QCOMPARE(std::count(desktop.ran.begin(), desktop.ran.end(), updateMime), systemTypes ? 0 : 1);

    const std::vector<std::string> xdg = {"xdg-mime", "default", "org.quillan.Quillan.desktop", "application/x-bat",
                                          "application/x-cmd", "text/x-msdos-batch"};
    QCOMPARE(std::count(desktop.ran.begin(), desktop.ran.end(), xdg), xdgMime ? 1 : 0);
    if (xdgMime && !xdgMimeFails) {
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
    desktop.systemDirs = {};
    // A folder where the file should be: it exists, and reading it fails.
    QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("config/mimeapps.list/x"))));
    std::string error;
    QVERIFY(!shell::RegisterWithDesktop(platform.services(), desktop, error));
    QVERIFY2(QString::fromStdString(error).contains(QLatin1String("mimeapps.list")), error.c_str());
    QVERIFY(QFileInfo(tmp.filePath(QStringLiteral("config/mimeapps.list"))).isDir());
}

QTEST_GUILESS_MAIN(TestDesktopAssociation)
#include "tst_desktopassociation.moc"

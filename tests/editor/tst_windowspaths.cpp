// SPDX-License-Identifier: GPL-3.0-or-later
// Windows' names of one file in different spellings: one key, one entry of the recent list.
#include "editor/paths.h"
#include "editor/recentfiles.h"

#include <QtTest>

class TestWindowsPaths : public QObject {
    Q_OBJECT
private slots:
    void sameFile_data();
    void sameFile();
    void recentListHoldsEachFileOnce();
    void nativeForm();
};

void TestWindowsPaths::sameFile_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    // The paths are only compared as text, so none of these files or servers has to exist.
    QTest::newRow("letter case") << "C:\\Bat\\Go.bat" << "c:\\BAT\\go.BAT" << true;
    QTest::newRow("a dropped name with slashes") << "C:/Bat/go.bat" << "C:\\Bat\\go.bat" << true;
    QTest::newRow("doubled separators") << "C:\\Bat\\\\go.bat" << "C:\\Bat\\go.bat" << true;
    // "." drops out and ".." takes "old" with it, which leaves C:\Bat\go.bat.
    QTest::newRow(". and ..") << "C:\\Bat\\.\\old\\..\\go.bat" << "C:\\Bat\\go.bat" << true;
    QTest::newRow(".. stops at the drive") << "C:\\..\\go.bat" << "C:\\go.bat" << true;
    // Both the server and the share stay, however many ".." follow them.
    QTest::newRow("a network path keeps its server") << "\\\\srv\\share\\..\\..\\go.bat" << "\\\\srv\\share\\go.bat"
                                                     << true;
    QTest::newRow("another folder") << "C:\\Bat\\go.bat" << "C:\\Bat2\\go.bat" << false;
    QTest::newRow("another drive") << "C:\\go.bat" << "D:\\go.bat" << false;
    // Doubled separators become one inside a path, but the two at its start must not, or a server
    // would turn into a folder.
    QTest::newRow("a network path is not a rooted one") << "\\\\srv\\go.bat" << "\\srv\\go.bat" << false;
    QTest::newRow("a blank is part of the name") << "C:\\go .bat" << "C:\\go.bat" << false;
}

void TestWindowsPaths::sameFile()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    // Comparing the equality with same lets one check serve the rows that expect different keys
    // too.
    QCOMPARE(editor::paths::windowsKey(a) == editor::paths::windowsKey(b), same);
}

void TestWindowsPaths::recentListHoldsEachFileOnce()
{
    // The last argument tells whether names that differ only in letter case are different files.
    QStringList list = editor::recentfiles::added({}, QStringLiteral("C:\\Bat\\go.bat"), false);
    list = editor::recentfiles::added(list, QStringLiteral("D:\\other.bat"), false);
    list = editor::recentfiles::added(list, QStringLiteral("c:/bat/GO.bat"), false);
    // The third path is the first file in another spelling: its old entry goes, and the new
    // spelling stands at the front as the latest.
    QCOMPARE(list, (QStringList{QStringLiteral("c:/bat/GO.bat"), QStringLiteral("D:\\other.bat")}));
    // Where names tell letter case apart, they are kept apart.
    list = editor::recentfiles::added({QStringLiteral("/b/go.bat")}, QStringLiteral("/b/GO.bat"), true);
    QCOMPARE(list.size(), 2);
}

void TestWindowsPaths::nativeForm()
{
    QCOMPARE(editor::paths::nativePath(QStringLiteral("C:/Bat/go.bat"), u'\\'), QStringLiteral("C:\\Bat\\go.bat"));
    // Where the separator is a slash, a backslash is an ordinary character of the name and must
    // stay.
    QCOMPARE(editor::paths::nativePath(QStringLiteral("/home/me/a\\b.bat"), u'/'), QStringLiteral("/home/me/a\\b.bat"));
}

QTEST_GUILESS_MAIN(TestWindowsPaths)
#include "tst_windowspaths.moc"

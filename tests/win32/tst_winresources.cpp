// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows programs' resources as the system reads them: the icon group the shell shows, the
// version record with its copyright line, and the manifest with what it asks of Windows.
#include <QtTest>

#include <windows.h>

namespace {

// The build's program folder as this system names it: under Wine the build's Unix path is
// drive Z.
QString programFolder()
{
    // The tests add a backslash and the program's name to the result, so the folder is given
    // without one at its end.
    QString dir = QStringLiteral(QUILLAN_BIN_DIR);
    // A path that starts with a slash, such as "/build/bin", becomes "Z:/build/bin" and then
    // "Z:\build\bin"; any other path only has its separators turned.
    if (dir.startsWith(u'/'))
        dir.prepend(QStringLiteral("Z:"));
    return QDir::toNativeSeparators(dir);
}

std::wstring wide(const QString& s) { return s.toStdWString(); }

// Holds a program opened as data for the length of one test: none of its code runs. The handle is
// null when the load fails, so a test checks h before it asks for a resource.
struct Module {
    HMODULE h = nullptr;
    explicit Module(const QString& path)
        : h(LoadLibraryExW(wide(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }
    ~Module()
    {
        if (h)
            FreeLibrary(h);
    }
    // Gives a copy of the resource's bytes, which may outlive the module, or an empty array when
    // it is not there. The type comes first here, while FindResourceW takes the name first.
    QByteArray resource(LPCWSTR type, LPCWSTR name) const
    {
        HRSRC r = FindResourceW(h, name, type);
        if (!r)
            return QByteArray();
        HGLOBAL g = LoadResource(h, r);
        const void* p = g ? LockResource(g) : nullptr;
        return p ? QByteArray(static_cast<const char*>(p), int(SizeofResource(h, r))) : QByteArray();
    }
};

// Asks for the record's size, reads the record into data and looks the text up in it. Each failure
// gives an empty text, which a comparison in the test then shows.
QString versionString(const QString& path, const char* name)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(wide(path).c_str(), &ignored);
    if (!size)
        return QString();
    QByteArray data(int(size), '\0');
    if (!GetFileVersionInfoW(wide(path).c_str(), 0, size, data.data()))
        return QString();
    void* value = nullptr;
    UINT length = 0;
    // The path names one language and code page, 0409 and 04B0 in hex; a text kept only under
    // another pair is not found.
    const std::wstring key = L"\\StringFileInfo\\040904B0\\" + QString::fromLatin1(name).toStdWString();
    if (!VerQueryValueW(data.data(), key.c_str(), &value, &length) || !length)
        return QString();
    // The value points into data, so it is copied before data goes.
    return QString::fromWCharArray(static_cast<const wchar_t*>(value)).trimmed();
}

} // namespace

class TestWinResources : public QObject {
    Q_OBJECT
private slots:
    void programs_data();
    void iconGroup();
    void iconGroup_data() { programs_data(); }
    void versionRecord();
    void versionRecord_data() { programs_data(); }
    void manifest();
    void manifest_data() { programs_data(); }
};

// Fills the table for all three tests, so each runs once per program. Qt Test does not run a slot
// as a test when its name ends in _data.
void TestWinResources::programs_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"quillan", "quillan-help", "Pelnor", "quillan-run"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestWinResources::iconGroup()
{
    QFETCH(QString, name);
    const QString path = programFolder() + u'\\' + name + QStringLiteral(".exe");
    Module m(path);
    QVERIFY2(m.h, qPrintable(path));
    // The group: a header of three words, then an entry of 14 bytes per picture.
    const QByteArray group = m.resource(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
    QVERIFY(group.size() >= 6);
    // The third word of the header, low byte first, is the number of pictures: 05 00 gives 5, and
    // the group must then be 6 + 14 * 5 = 76 bytes long.
    const int count = quint8(group[4]) | (quint8(group[5]) << 8);
    QCOMPARE(group.size(), 6 + 14 * count);
    QSet<int> sides;
    for (int i = 0; i < count; ++i) {
        // The width has one byte, which cannot hold 256; such a picture is stored with 0.
        const int side = quint8(group[6 + 14 * i]);
        sides.insert(side ? side : 256);
        // The last word of an entry is the number of its RT_ICON resource; for the second entry it
        // lies at bytes 32 and 33.
        const int id = quint8(group[6 + 14 * i + 12]) | (quint8(group[6 + 14 * i + 13]) << 8);
        QVERIFY2(!m.resource(RT_ICON, MAKEINTRESOURCEW(id)).isEmpty(), "a picture of the group is missing");
    }
    for (const int side : {16, 24, 32, 48, 256})
        QVERIFY2(sides.contains(side), qPrintable(QStringLiteral("no %1-pixel picture").arg(side)));
    // And the shell's own reader finds the file's icon, large and small.
    HICON large = nullptr, small = nullptr;
    // With index -1 and no arrays the call only counts the icons in the file.
    QCOMPARE(ExtractIconExW(wide(path).c_str(), -1, nullptr, nullptr, 0), UINT(1));
    QVERIFY(ExtractIconExW(wide(path).c_str(), 0, &large, &small, 1) >= 1);
    QVERIFY(large && small);
    // Icons handed out by ExtractIconExW belong to the caller.
    DestroyIcon(large);
    DestroyIcon(small);
}

void TestWinResources::versionRecord()
{
    QFETCH(QString, name);
    const QString path = programFolder() + u'\\' + name + QStringLiteral(".exe");
    QCOMPARE(versionString(path, "OriginalFilename"), name + QStringLiteral(".exe"));
    QCOMPARE(versionString(path, "ProductName"), QStringLiteral("Quillan"));
    QVERIFY(versionString(path, "LegalCopyright").contains(QStringLiteral("GPL-3.0-or-later")));
    QCOMPARE(versionString(path, "FileVersion"), QStringLiteral(QUILLAN_VERSION));
    QVERIFY(!versionString(path, "FileDescription").isEmpty());
}

void TestWinResources::manifest()
{
    QFETCH(QString, name);
    Module m(programFolder() + u'\\' + name + QStringLiteral(".exe"));
    QVERIFY(m.h);
    // Type 24 is RT_MANIFEST. The checks below search its bytes as they stand, so the same XML
    // with other quotes or spacing would fail them.
    const QByteArray xml = m.resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
    QVERIFY2(!xml.isEmpty(), "no manifest");
    QVERIFY(xml.contains("level=\"asInvoker\""));
    // Windows 7, 8, 8.1, 10 and 11.
    for (const char* id : {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        QVERIFY2(xml.contains(QByteArray("<supportedOS Id=\"") + id + "\"/>"), id);
    QVERIFY(xml.contains(">true</longPathAware>"));
    // The closing tag is left out of the search, so a list such as "PerMonitorV2, PerMonitor"
    // passes too.
    QVERIFY(xml.contains(">PerMonitorV2"));
    QVERIFY(xml.contains("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
    // The system's ANSI code page stays the programs' code page.
    QVERIFY(!xml.contains("activeCodePage"));
}

QTEST_GUILESS_MAIN(TestWinResources)
#include "tst_winresources.moc"

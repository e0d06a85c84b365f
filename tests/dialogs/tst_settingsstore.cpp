// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's settings store as the program uses it: changes wait for the event loop and go
// to the file in one write, in the format the toolkit's own store writes; a value set to what
// the file holds writes nothing.
#include "platform/qt/qtui.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QString App = QStringLiteral("QuillanStoreTest");

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

platform::Settings::Values recentList(const QStringList& files)
{
    platform::Settings::Values values;
    for (int i = 0; i < 8; ++i)
        values.append({QStringLiteral("File%1").arg(i + 1), i < files.size() ? files.at(i) : QString()});
    return values;
}

} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void changesWaitAndGoInOneWrite();
    void theEventLoopWritesThem();
    void unchangedValuesWriteNothing();
    void aNewStoreReadsWhatWasWritten();

private:
    QString file() const { return m_dir.filePath(App + u'/' + App + QStringLiteral(".conf")); }
    QTemporaryDir m_dir;
};

void TestSettingsStore::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Before any store is opened: the toolkit reads the folder once.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
}

void TestSettingsStore::init()
{
    QFile::remove(file());
}

void TestSettingsStore::changesWaitAndGoInOneWrite()
{
    {
        platform::QtSettings store;
        store.set(App, QStringLiteral("Recent Files"), recentList({QStringLiteral("/a/b.bat"), QStringLiteral("c d.bat")}));
        store.set(App, QStringLiteral("Window"), QStringLiteral("Top"), QStringLiteral("1500"));
        store.set(App, QStringLiteral("Window"), QStringLiteral("Top"), QStringLiteral("1515"));
        // Read back before any write: the store answers with what was set.
        QCOMPARE(store.get(App, QStringLiteral("Window"), QStringLiteral("Top"), QString()), QStringLiteral("1515"));
        QCOMPARE(store.get(App, QStringLiteral("Recent Files"), QStringLiteral("File2"), QString()), QStringLiteral("c d.bat"));
        QVERIFY(!QFileInfo::exists(file()));
        store.flush();
        QVERIFY(QFileInfo::exists(file()));
    }
    // The same bytes as the toolkit's own store writes for the same keys.
    const QString reference = m_dir.filePath(QStringLiteral("reference.conf"));
    {
        QSettings direct(reference, QSettings::IniFormat);
        for (const auto& v : recentList({QStringLiteral("/a/b.bat"), QStringLiteral("c d.bat")}))
            direct.setValue(QStringLiteral("Recent Files/") + v.first, v.second);
        direct.setValue(QStringLiteral("Window/Top"), QStringLiteral("1515"));
    }
    QCOMPARE(contents(file()), contents(reference));
}

void TestSettingsStore::theEventLoopWritesThem()
{
    platform::QtSettings store;
    store.set(App, QStringLiteral("Editor"), QStringLiteral("WordWrap"), QStringLiteral("1"));
    QVERIFY(!QFileInfo::exists(file()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(file()), platform::QtSettings::WriteDelayMs * 10);
    QVERIFY(contents(file()).contains("WordWrap=1"));
}

void TestSettingsStore::unchangedValuesWriteNothing()
{
    {
        platform::QtSettings store;
        store.set(App, QStringLiteral("Recent Files"), recentList({QStringLiteral("x.bat")}));
    }
    const ino_t written = inodeOf(file());
    QVERIFY(written != 0);
    {
        // Another start: the same list again, and a key set back to what it was.
        platform::QtSettings store;
        store.set(App, QStringLiteral("Recent Files"), recentList({QStringLiteral("x.bat")}));
        store.set(App, QStringLiteral("Recent Files"), QStringLiteral("File1"), QStringLiteral("y.bat"));
        store.set(App, QStringLiteral("Recent Files"), QStringLiteral("File1"), QStringLiteral("x.bat"));
    }
    // Each write replaces the file: the same file means no write.
    QCOMPARE(inodeOf(file()), written);
}

void TestSettingsStore::aNewStoreReadsWhatWasWritten()
{
    {
        platform::QtSettings store;
        store.set(App, QStringLiteral("Window"), QStringLiteral("Width"), QStringLiteral("9000"));
    }
    platform::QtSettings again;
    QCOMPARE(again.get(App, QStringLiteral("Window"), QStringLiteral("Width"), QString()), QStringLiteral("9000"));
    QCOMPARE(again.get(App, QStringLiteral("Window"), QStringLiteral("Left"), QStringLiteral("none")), QStringLiteral("none"));
}

QTEST_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"

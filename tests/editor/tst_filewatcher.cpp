// SPDX-License-Identifier: GPL-3.0-or-later
// The watch on the document's file: a change written in place, a file replaced by a rename
// (as editors save) and a removal are each noticed, and a replaced file goes on being watched.
#include "editor/filewatcher.h"
#include "tests/fakes/fakes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

using fakes::writeAll;

class TestFileWatcher : public QObject {
    Q_OBJECT
private slots:
    void noticesEachKindOfChange();
};

void TestFileWatcher::noticesEachKindOfChange()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("go.bat"));
    QVERIFY(writeAll(file, "A\r\n"));
    editor::FileWatcher watcher;
    watcher.watch(file);
    QSignalSpy changed(&watcher, &editor::FileWatcher::changed);
    const auto replace = [&](const QByteArray& bytes) {
        const QString beside = dir.filePath(QStringLiteral("go.bat.new"));
        QVERIFY(writeAll(beside, bytes));
        std::error_code failed;
        std::filesystem::rename(std::filesystem::u8path(beside.toStdString()), std::filesystem::u8path(file.toStdString()),
                                failed);
        QVERIFY2(!failed, failed.message().c_str());
    };

    QVERIFY(writeAll(file, "B\r\n"));
    QVERIFY(changed.wait());
    changed.clear();
    replace("C\r\n");
    QVERIFY(changed.wait());
    changed.clear();
    // Still watched after the rename.
    QVERIFY(writeAll(file, "D\r\n"));
    QVERIFY(changed.wait());
    changed.clear();
    QVERIFY(QFile::remove(file));
    QVERIFY(changed.wait());
}

QTEST_MAIN(TestFileWatcher)
#include "tst_filewatcher.moc"

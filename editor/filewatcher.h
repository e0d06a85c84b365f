// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells when the document's file may have changed on disk. The system's notices are a hint
// only (network folders and some systems send none): the window checks on focus and before a
// save in any case, and this only brings the check forward.

#include <QObject>
#include <QString>

class QFileSystemWatcher;

namespace editor {

class FileWatcher : public QObject {
    Q_OBJECT
public:
    explicit FileWatcher(QObject* parent = nullptr);
    // The file to watch; empty: none.
    void watch(const QString& fileName);

signals:
    // Something happened to the file, or in its folder (a file saved by renaming a new one
    // over it, or removed). Several notices in a row come as one.
    void changed();

private:
    void notice();
    QFileSystemWatcher* m_watcher;
    QString m_file;
    bool m_pending = false;
};

} // namespace editor

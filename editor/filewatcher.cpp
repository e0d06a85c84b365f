// SPDX-License-Identifier: GPL-3.0-or-later
#include "filewatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace editor {

// Watches one file together with its folder, so that a file removed, or not there yet, is still
// noticed when it turns up. Both kinds of notice end in notice(), which takes the file up again if
// needed and emits changed() from the event loop.
FileWatcher::FileWatcher(QObject* parent) : QObject(parent), m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { notice(); });
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { notice(); });
}

void FileWatcher::watch(const QString& fileName)
{
    if (fileName == m_file)
        return;
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    m_file = fileName;
    if (m_file.isEmpty())
        return;
    const QFileInfo info(m_file);
    if (info.exists())
        m_watcher->addPath(m_file);
    if (info.absoluteDir().exists())
        m_watcher->addPath(info.absolutePath());
}

void FileWatcher::notice()
{
    // A file replaced by a rename is no longer the one watched: the new one is.
    if (!m_file.isEmpty() && !m_watcher->files().contains(m_file) && QFileInfo::exists(m_file))
        m_watcher->addPath(m_file);
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal goes out, so that a notice that comes while its receivers run
        // queues another one.
        m_pending = false;
        emit changed();
    });
}

} // namespace editor

// SPDX-License-Identifier: GPL-3.0-or-later
// The recent files (editor/recentfiles) in the File menu, and files dropped on the window.
#include "frmBatEditor.h"

#include "editor/paths.h"
#include "editor/recentfiles.h"
#include "platform/filesystem.h"
#include "platform/ui.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>

namespace {

bool fileNamesIgnoreCase(const platform::FileSystem& files) { return files.separator() == '\\'; }

} // namespace

void frmBatEditor::wireRecentFiles()
{
    m_recentFiles = editor::recentfiles::load(*m_services.settings);
    rebuildRecentMenu();
    // A file dropped on the window opens as File > Open would; text dropped on the editor
    // is inserted as Paste does.
    setAcceptDrops(true);
    connect(txtEditor, &editor::BatchEdit::fileDropped, this, &frmBatEditor::OpenFile);
}

void frmBatEditor::rememberRecent(const QString& fileName)
{
    if (!m_loaded) {
        m_pendingRecent = fileName;
        return;
    }
    const QStringList files = editor::recentfiles::added(m_recentFiles, fileName, !fileNamesIgnoreCase(*m_services.files));
    if (files == m_recentFiles)
        return;
    m_recentFiles = files;
    editor::recentfiles::save(*m_services.settings, m_recentFiles);
    rebuildRecentMenu();
}

void frmBatEditor::rebuildRecentMenu()
{
    for (int i = 0; i < m_recentActions.size(); ++i) {
        QAction* a = m_recentActions.at(i);
        const bool used = i < m_recentFiles.size();
        a->setVisible(used);
        if (used) {
            a->setText(editor::recentfiles::caption(i, m_recentFiles.at(i)));
            a->setStatusTip(m_recentFiles.at(i));
        }
    }
    m_recentSeparator->setVisible(!m_recentFiles.isEmpty());
}

void frmBatEditor::OpenRecentFile(int index)
{
    if (index < 0 || index >= m_recentFiles.size())
        return;
    const QString fileName = m_recentFiles.at(index);
    if (!m_services.files->exists(fileName.toStdString())) {
        m_recentFiles = editor::recentfiles::removed(m_recentFiles, fileName, true);
        editor::recentfiles::save(*m_services.settings, m_recentFiles);
        rebuildRecentMenu();
        tell(QStringLiteral("%1 cannot be found: it may have been moved, renamed or deleted. It has been "
                            "removed from the list of recent files.")
                 .arg(fileName));
        return;
    }
    OpenFile(fileName);
}

namespace {
QString localFile(const QMimeData* mime)
{
    if (mime && mime->hasUrls())
        for (const QUrl& url : mime->urls())   // the first file of several
            if (url.isLocalFile())
                return url.toLocalFile();
    return QString();
}
} // namespace

void frmBatEditor::dragEnterEvent(QDragEnterEvent* event)
{
    if (!localFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void frmBatEditor::dropEvent(QDropEvent* event)
{
    const QString file = localFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    OpenFile(file);
}

void frmBatEditor::OpenFile(const QString& fileName)
{
    if (isBusy() || SaveBatchFile(true) == platform::mb::Cancel)
        return;
    // A dropped file comes as a URL, "C:/..." on Windows: shown and kept in the system's form.
    openChosenFile(editor::paths::nativePath(fileName, QChar::fromLatin1(m_services.files->separator())));
}


// SPDX-License-Identifier: GPL-3.0-or-later
#include "commondialog.h"

#include <QFileInfo>

namespace platform {

QString withDefaultExtension(const QString& path, const QString& ext)
{
    if (ext.isEmpty() || path.isEmpty())
        return path;
    // Both slashes end a folder name on every platform, so a dot in a folder does not count:
    // "/my.dir/run" with "bat" becomes "/my.dir/run.bat".
    qsizetype nameStart = path.size();
    while (nameStart > 0 && path.at(nameStart - 1) != u'/' && path.at(nameStart - 1) != u'\\')
        --nameStart;
    const QStringView name = QStringView(path).mid(nameStart);
    // Any dot in the name counts as an extension, so ".profile" and "run." stay as they are, as
    // does a path that ends in a separator.
    if (name.isEmpty() || name.contains(u'.'))
        return path;
    return ext.startsWith(u'.') ? path + ext : path + u'.' + ext;
}

bool CommonDialog::show(QWidget* parent, FileDialogRequest::Kind kind)
{
    // Without a backend the result is the same as a cancelled dialog.
    if (!m_backend)
        return false;
    FileDialogRequest request;
    request.kind = kind;
    request.title = DialogTitle;
    request.filter = Filter;
    request.defaultExt = DefaultExt;
    request.initDir = InitDir;
    request.fileName = FileName;
    const std::optional<QString> chosen = m_backend->show(parent, request);
    if (!chosen || chosen->isEmpty())
        return false;
    QString name = *chosen;
    // An open dialog takes an existing file as it is named.
    if (kind == FileDialogRequest::Save || !QFileInfo::exists(name))
        name = withDefaultExtension(name, DefaultExt);
    // Stored only on success; the next showing passes it on as the proposed name.
    FileName = name;
    return true;
}

bool CommonDialog::ShowOpen(QWidget* parent) { return show(parent, FileDialogRequest::Open); }
bool CommonDialog::ShowSave(QWidget* parent) { return show(parent, FileDialogRequest::Save); }

} // namespace platform

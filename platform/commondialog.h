// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file dialog object that keeps its title, filter, default extension, initial folder and
// file name from one showing to the next.

#include "ui.h"

#include <QString>

class QWidget;

namespace platform {

class CommonDialog {
public:
    explicit CommonDialog(FileDialogs* backend) : m_backend(backend) {}

    QString DialogTitle;
    QString Filter;
    QString DefaultExt;
    QString InitDir;
    QString FileName;

    // Each returns false when the user cancelled or the dialog failed; FileName is then kept.
    // On success FileName holds the chosen path, with DefaultExt added to a name that has no
    // extension of its own.
    bool ShowOpen(QWidget* parent);
    bool ShowSave(QWidget* parent);

private:
    bool show(QWidget* parent, FileDialogRequest::Kind kind);
    FileDialogs* m_backend;
};

// The name with ext added when its last component has no extension (".bat" or "bat").
QString withDefaultExtension(const QString& path, const QString& ext);

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"
#include "platform/programname.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

namespace app {

void prepareApplication()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(platform::ProgramName));
    QCoreApplication::setOrganizationName(QString::fromLatin1(platform::ProgramName));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLAN_VERSION));
    // The desktop matches the windows to the entry of this name (the Wayland application id).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillan.Quillan"));
}

EndRequest::EndRequest(QWidget& window) : m_window(window) {}

void EndRequest::request()
{
    if (m_window.isVisible()) {
        m_window.close();
        return;
    }
    if (!m_beforeShown) {
        m_beforeShown = true;
        qApp->installEventFilter(this);
    }
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->reject();
}

bool EndRequest::eventFilter(QObject* watched, QEvent* event)
{
    // A dialog that comes up once the request is in is cancelled as soon as it runs.
    if (event->type() == QEvent::Show && !m_window.isVisible())
        if (auto* dialog = qobject_cast<QDialog*>(watched))
            QTimer::singleShot(0, dialog, [dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
    return QObject::eventFilter(watched, event);
}

} // namespace app

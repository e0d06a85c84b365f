#include "startup.h"

#include <QGuiApplication>

namespace startup {

void prepareApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLAN_VERSION));
    // The desktop matches the windows to the entry of this name (the Wayland application id).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillan.Quillan"));
}

} // namespace startup

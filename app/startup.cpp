#include "startup.h"

#include <QCoreApplication>

namespace startup {

void prepareApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLAN_VERSION));
}

} // namespace startup

#include "startup.h"

#include "app/help.h"

#include <QCoreApplication>
#include <QDir>

namespace startup {

void prepareApplication(const QString& commandLine)
{
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLAN_VERSION));
    if (commandLine.toUpper() != QLatin1String("REGISTER"))
        help::setHelpFile(
            QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/Quillan.Hlp")));
}

} // namespace startup

#include "startup.h"

#include "app/help.h"

#include <QCoreApplication>
#include <QDir>

namespace startup {

void prepareApplication(const QString& commandLine)
{
    prepareApplication(commandline::parse(commandLine));
}

void prepareApplication(const commandline::Parsed& command)
{
    QCoreApplication::setApplicationName(QStringLiteral("Quillan"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillan"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLAN_VERSION));
    if (command.mode != commandline::Mode::Register)
        help::setHelpFile(
            QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/Quillan.Hlp")));
}

} // namespace startup

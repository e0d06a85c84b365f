// Start-up: sets the help file, builds the platform bundle and shows the main window.
#include "app/frmBatEditor.h"
#include "app/help.h"
#ifdef _WIN32
#include "platform/win32/win32environment.h"
#include "platform/win32/win32filesystem.h"
#include "platform/win32/win32helpviewer.h"
#include "platform/win32/win32processes.h"
#include "platform/win32/win32registry.h"
namespace backend {
using FileSystem = platform::Win32FileSystem;
using Environment = platform::Win32Environment;
using Processes = platform::Win32Processes;
using Registry = platform::Win32Registry;
using HelpViewer = platform::Win32HelpViewer;
} // namespace backend
#else
#include "platform/posix/posixenvironment.h"
#include "platform/posix/posixfilesystem.h"
#include "platform/posix/posixhelpviewer.h"
#include "platform/posix/posixprocesses.h"
#include "platform/posix/posixregistry.h"
namespace backend {
using FileSystem = platform::PosixFileSystem;
using Environment = platform::PosixEnvironment;
using Processes = platform::PosixProcesses;
using Registry = platform::PosixRegistry;
using HelpViewer = platform::PosixHelpViewer;
} // namespace backend
#endif
#include "platform/qt/qtui.h"
#include "platform/termination.h"

#include <QApplication>
#include <QDir>

namespace {

// The text after the program's name. The system hands the words over one by one; they are
// joined again with single blanks, which is how the command line reads.
QString commandLineTail(const QStringList& args)
{
    return args.mid(1).join(u' ');
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillan"));
    QApplication::setOrganizationName(QStringLiteral("Quillan"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLAN_VERSION));

    const QString startDir = QDir::currentPath();
    const QString commandLine = commandLineTail(QApplication::arguments());

    backend::FileSystem files;
    backend::Environment env;
    backend::Processes processes;
    backend::Registry registry;
    backend::HelpViewer helpViewer;
    platform::QtMessageBoxes messages;
    platform::QtFileDialogs dialogs;
    platform::QtSettings settings;
    platform::QtClipboard clipboard;
    platform::Services services;
    services.files = &files;
    services.env = &env;
    services.processes = &processes;
    services.registry = &registry;
    services.help = &helpViewer;
    services.messages = &messages;
    services.dialogs = &dialogs;
    services.settings = &settings;
    services.clipboard = &clipboard;

    if (commandLine.toUpper() != QLatin1String("REGISTER"))
        help::setHelpFile(QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/Quillan.Hlp")));

    frmBatEditor window(services, commandLine, startDir);
    // A request from the system to end is a close request like any other; before the window
    // is shown there is nothing of the user's to keep.
    platform::TerminationRequests termination;
    QObject::connect(&termination, &platform::TerminationRequests::requested, &window, [&window] {
        if (window.isVisible())
            window.close();
    });
    if (!window.Load())
        return 0;
    window.show();
    return app.exec();
}

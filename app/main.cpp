// Start-up: names the application, builds the platform bundle and shows the main window.
#include "app/frmBatEditor.h"
#include "app/backends.h"
#include "app/startup.h"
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
    const QString startDir = QDir::currentPath();
    const QString commandLine = commandLineTail(QApplication::arguments());
    startup::prepareApplication();

    backend::Platform backends;
    const platform::Services services = backends.services();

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

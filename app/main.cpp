// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: reads the command line, names the application, builds the platform bundle and shows
// the main window. The options that print and the register mode end without a window, and
// without the GUI platform, so that they also run where there is no display.
#include "app/frmBatEditor.h"
#include "app/backends.h"
#include "app/checkmode.h"
#include "app/commandline.h"
#include "app/startup.h"
#include "platform/console.h"
#include "platform/pathtext.h"
#include "platform/termination.h"
#include "shell/association.h"
#include "shell/desktopassociation.h"
#include "shell/unregister.h"

#include <QApplication>
#include <QDir>

namespace {

// The arguments as the system hands them over, before any application object exists: enough
// to tell the modes apart, whose words are plain ASCII.
QStringList rawArguments(int argc, char* argv[])
{
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    return words;
}

// The command line as the system hands it over: on Windows the line as it stands after the
// program's name (two blanks in a row, quotes), elsewhere the words; options as words.
app::Parsed fromSystem(const QStringList& words)
{
    const QString whole = platform::wholeCommandLine();
    if (whole.isEmpty())
        return app::parseArguments(words);
    const QString line = app::afterProgramName(whole);
    // Options are words (--check names several files, a toolkit option is the toolkit's); only
    // a file name is taken as the line stands.
    if (line.startsWith(u'-') && line != QLatin1String("--") && !line.startsWith(QLatin1String("-- ")))
        return app::parseArguments(words);
    return app::parseCommandLine(line);
}

int endWithoutWindow(const app::Parsed& cmd)
{
    switch (cmd.mode) {
    case app::Mode::Help:
        platform::writeStandardOutput(app::usageText().toStdString());
        return 0;
    case app::Mode::Version:
        platform::writeStandardOutput(app::versionText().toStdString());
        return 0;
    case app::Mode::BadOption:
        platform::writeStandardError(
            QStringLiteral("quillan: unknown option %1 (a file name that begins with \"-\" goes after \"--\")\n"
                           "Try \"quillan --help\".\n")
                .arg(cmd.fileName)
                .toStdString());
        return 2;
    default:
        break;
    }
    app::prepareApplication();
    app::Platform backends;
    const platform::Services services = backends.services();
    if (cmd.mode == app::Mode::Check)
        return app::run(
            cmd.files, services, QDir::currentPath(),
            [](const QString& text) { platform::writeStandardOutput(text.toStdString()); },
            [](const QString& text) { platform::writeStandardError(text.toStdString()); });
    if (cmd.mode == app::Mode::Unregister) {
        std::string error;
        bool done = shell::UndoBatAssociation(services, error);
#ifdef QUILLAN_DESKTOP_FILES
        app::DesktopFiles desktop(backends.env);
        std::string desktopError;
        if (!shell::UnregisterFromDesktop(services, desktop, desktopError)) {
            error += (error.empty() ? "" : "; ") + desktopError;
            done = false;
        }
#endif
        if (!done) {
            platform::writeStandardError("quillan: the registration was not undone: " + error + "\n");
            return 1;
        }
        return 0;
    }
    shell::EnsureBatAssociation(services);
#ifdef QUILLAN_DESKTOP_FILES
    app::DesktopFiles desktop(backends.env);
    std::string error;
    if (!shell::RegisterWithDesktop(services, desktop, error)) {
        platform::writeStandardError("quillan: the desktop's handler for batch files was not set: " + error + "\n");
        return 1;
    }
#endif
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // An option the toolkit takes for its own (-style, -platform...) is left to it, and what
    // follows it is read once the toolkit has removed it; any other is refused here, before
    // anything needs a display.
    const app::Parsed early = fromSystem(rawArguments(argc, argv));
    if (app::endsWithoutWindow(early.mode)
        && (early.mode != app::Mode::BadOption || !app::isToolkitOption(early.fileName))) {
        QCoreApplication app(argc, argv);
        // File names byte for byte, as the window takes them.
        if (early.mode == app::Mode::Check)
            return endWithoutWindow(app::parseArguments(platform::programArguments(argc, argv)));
        return endWithoutWindow(fromSystem(QCoreApplication::arguments().mid(1)));
    }

    QApplication app(argc, argv);
    const QString startDir = QDir::currentPath();
    // File names byte for byte: one that is not UTF-8 is still the file it names.
    const app::Parsed cmd = fromSystem(platform::programArguments(argc, argv));
    if (app::endsWithoutWindow(cmd.mode))
        return endWithoutWindow(cmd);
    app::prepareApplication();

    app::Platform backends;
    const platform::Services services = backends.services();

    frmBatEditor window(services, cmd, startDir);
    // A request from the system to end is a close request like any other; before the window
    // is shown it is a Cancel of whatever is being asked.
    platform::TerminationRequests termination;
    app::EndRequest endRequest(window);
    QObject::connect(&termination, &platform::TerminationRequests::requested, &endRequest,
                     &app::EndRequest::request);
    if (!window.Load() || endRequest.endsBeforeShown())
        return 0;
    window.show();
    return app.exec();
}

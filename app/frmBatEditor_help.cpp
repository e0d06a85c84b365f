// The Help menu, F1 and What's This.
#include "frmBatEditor.h"

#include "app/frmAbout.h"
#include "app/help.h"
#include "app/helpkeys.h"
#include "resources/resources.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>

void frmBatEditor::wireHelpMenu()
{
    // The program's icon, for this window and every dialog that does not set its own; set
    // once the event loop runs, so that it does not hold up the first showing of the window.
    QTimer::singleShot(0, this, [this] {
        QApplication::setWindowIcon(resources::quillanIcon());
        setWindowIcon(resources::quillanIcon());
    });

    // One viewer for the program, the one the main window was given; it is let go with the
    // window, so that no help call reaches a viewer that has gone.
    platform::HelpViewer* viewer = m_services.help;
    help::setViewer(viewer);
    connect(this, &QObject::destroyed, [viewer] {
        if (help::viewer() == viewer)
            help::setViewer(nullptr);
    });
    helpkeys::install();

    connect(findAction("mnuHelpContents"), &QAction::triggered, this, &frmBatEditor::mnuHelpContents);
    connect(findAction("mnuHelpSearch"), &QAction::triggered, this, &frmBatEditor::mnuHelpSearch);
    connect(findAction("mnuHelpAbout"), &QAction::triggered, this, &frmBatEditor::mnuHelpAbout);
}

// Topic 1 is the contents; the viewer's own contents command is not used.
void frmBatEditor::mnuHelpContents() { help::HelpContext(this, help::ContentsTopic); }

void frmBatEditor::mnuHelpSearch() { help::HelpSearch(this); }

void frmBatEditor::mnuHelpAbout()
{
    frmAbout about(m_services, this);
    about.lblVersion->setText(
        frmAbout::versionText(QUILLAN_VERSION_MAJOR, QUILLAN_VERSION_MINOR, QUILLAN_VERSION_REVISION));
    about.exec();
}

void frmBatEditor::helpOnF1() { helpkeys::helpOnF1(focusWidget()); }

void frmBatEditor::HelpQuitOnClose() { help::HelpQuit(this); }

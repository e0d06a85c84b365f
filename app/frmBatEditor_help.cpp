// SPDX-License-Identifier: GPL-3.0-or-later
// The Help menu, F1 and What's This.
#include "frmBatEditor.h"

#include "app/frmAbout.h"
#include "app/help.h"
#include "app/helpkeys.h"
#include "language/helptopics.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>

void frmBatEditor::wireHelpMenu()
{
    help::install();
}

// Topic 1 is the contents; the viewer's own contents command is not used.
void frmBatEditor::mnuHelpContents() { help::HelpContext(this, help::ContentsTopic); }

void frmBatEditor::mnuHelpSearch() { help::HelpSearch(this); }

void frmBatEditor::mnuHelpAbout()
{
    app::frmAbout about(m_services, this);
    about.lblVersion->setText(
        app::frmAbout::versionText(QUILLAN_VERSION_MAJOR, QUILLAN_VERSION_MINOR, QUILLAN_VERSION_REVISION));
    about.exec();
}

void frmBatEditor::mnuHelpWord()
{
    const QTextCursor cursor = txtEditor->textCursor();
    help::HelpContext(this, language::helpTopicAt(cursor.block().text(), cursor.positionInBlock()));
}

void frmBatEditor::HelpQuitOnClose() { help::HelpQuit(this); }

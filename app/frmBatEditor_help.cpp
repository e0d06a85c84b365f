// The Help menu, F1 and What's This.
#include "frmBatEditor.h"

void frmBatEditor::wireHelpMenu() {}

void frmBatEditor::mnuHelpContents() {}
void frmBatEditor::mnuHelpSearch() {}
void frmBatEditor::mnuHelpAbout() {}
void frmBatEditor::helpOnF1() {}
void frmBatEditor::HelpQuitOnClose() {}

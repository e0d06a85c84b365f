// The Edit menu: the clipboard, Select all, Copy To and Paste From.
#include "frmBatEditor.h"

#include <QAction>
#include <QTimer>

void frmBatEditor::wireEditMenu() {}
void frmBatEditor::mnuEditCopy() {}
void frmBatEditor::mnuEditCut() {}
void frmBatEditor::mnuEditPaste() {}
void frmBatEditor::mnuEditAll() {}
void frmBatEditor::tmrClipboardTick() {}
void frmBatEditor::WriteSelection() {}
void frmBatEditor::ReadSelection() {}

// The DOS menu: running the edited text, recording a DOS session, the DOS shell.
#include "frmBatEditor.h"

void frmBatEditor::wireDosMenu() {}

void frmBatEditor::RunBatchFile(bool) {}
bool frmBatEditor::GetBatchParameters(bool, QString&, bool&) { return false; }
bool frmBatEditor::ShellWait(const QString&) { return false; }
void frmBatEditor::DosSessionRecord() {}
void frmBatEditor::ShellPelnor(const QString&) {}
void frmBatEditor::mnuDOSShell() {}

// The Options menu: the batch directives and the Batch File Options dialog.
#include "frmBatEditor.h"

void frmBatEditor::wireDirectivesMenu() {}

QString frmBatEditor::ReadBatchOption(const QString&) { return QString(); }
void frmBatEditor::EditBatchOptions() {}
void frmBatEditor::WriteBatchOptions(const QString&, const QString&, bool, bool) {}

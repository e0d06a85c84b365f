// The Options menu: the batch directives and the Batch File Options dialog.
#include "frmBatEditor.h"

#include "directives/batchoptions.h"

#include <QAction>

void frmBatEditor::wireDirectivesMenu() {}

QString frmBatEditor::ReadBatchOption(const QString& tag)
{
    return directives::ReadBatchOption(text(), tag, mblnOptionFound);
}

void frmBatEditor::EditBatchOptions() {}
void frmBatEditor::WriteBatchOptions(const QString&, const QString&, bool, bool) {}

// The Options menu: the batch directives and the Batch File Options dialog.
#include "frmBatEditor.h"

#include "directives/batchoptions.h"
#include "directives/frmOptions.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

void frmBatEditor::wireDirectivesMenu()
{
    connect(m_actions.mnuOptionsBatch, &QAction::triggered, this, &frmBatEditor::EditBatchOptions);
}

QString frmBatEditor::ReadBatchOption(const QString& tag)
{
    return directives::ReadBatchOption(text(), tag, mblnOptionFound);
}

void frmBatEditor::EditBatchOptions()
{
    directives::frmOptions dlg(this);
    mblnOptionFound = false;
    dlg.txtTitle->setText(ReadBatchOption(directives::TitleTag));
    dlg.txtUsage->setText(ReadBatchOption(directives::UsageTag));
    dlg.chkPause->setChecked(directives::isOn(ReadBatchOption(directives::PauseTag)));
    dlg.chkUcase->setChecked(directives::isOn(ReadBatchOption(directives::UppercaseTag)));
    dlg.exec();
    if (dlg.OK)
        WriteBatchOptions(dlg.txtTitle->text(), dlg.txtUsage->text(), dlg.chkPause->isChecked(),
                          dlg.chkUcase->isChecked());
}

void frmBatEditor::WriteBatchOptions(const QString& title, const QString& usage, bool pause, bool uppercase)
{
    const QString old = text();
    const QString updated = directives::WriteBatchOptions(old, title, usage, pause, uppercase);
    // A rewrite that changes nothing leaves the document, its modified flag and its undo alone.
    if (updated != old)
        replaceText(old, updated);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmOutput.h"

#include "platform/qt/forms.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace run {

// Shows how a run ended and what it wrote, in a dialog with a read-only text box. The constructor
// builds the controls, which belong to the dialog and go with it; setRun then fills them and can
// be called again, as it replaces both texts.
frmOutput::frmOutput(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("frmOutput"));
    setWindowTitle(QStringLiteral("Batch File Output"));
    setProperty(platform::HelpContextID, 940);

    auto* layout = new QVBoxLayout(this);
    lblOutcome = new QLabel(this);
    lblOutcome->setObjectName(QStringLiteral("lblOutcome"));
    lblOutcome->setWordWrap(true);
    txtOutput = new QPlainTextEdit(this);
    txtOutput->setObjectName(QStringLiteral("txtOutput"));
    txtOutput->setReadOnly(true);
    txtOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtOutput->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txtOutput->setMinimumSize(560, 300);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cmdClose = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(lblOutcome);
    layout->addWidget(txtOutput);
    layout->addWidget(buttons);
}

void frmOutput::setRun(const QString& outcome, const QString& message, const QString& output, bool cut)
{
    // outcome comes without its full stop: "Done" gives "Done.", and with the message "No errors"
    // it gives "Done. No errors".
    lblOutcome->setText(message.isEmpty() ? outcome + QLatin1Char('.') : outcome + QStringLiteral(". ") + message);
    QString text = output;
    // Before the test for an empty text, so a cut output never reads as if nothing had been
    // written.
    if (cut)
        text.prepend(QStringLiteral("[The output was longer; only its end is shown.]\n"));
    if (text.isEmpty())
        text = QStringLiteral("[The batch file wrote nothing.]");
    txtOutput->setPlainText(text);
    // setPlainText leaves the cursor at the start; moving it afterwards scrolls to the last lines.
    txtOutput->moveCursor(QTextCursor::End);
}

} // namespace run

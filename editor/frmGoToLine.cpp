// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmGoToLine.h"

#include "platform/qt/forms.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace editor {

// Asks for a line number in a spin box that starts at the current line; OK and Cancel end the
// dialog as accepted or rejected, and line() gives the box's value.
frmGoToLine::frmGoToLine(int current, int last, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGoToLine"));
    setWindowTitle(tr("Go to Line"));
    setProperty(platform::HelpContextID, 722);
    auto* label = new QLabel(tr("&Line number (1 - %1):").arg(last), this);
    txtLine = new QSpinBox(this);
    txtLine->setObjectName(QStringLiteral("txtLine"));
    txtLine->setRange(1, std::max(1, last));
    // The inner max keeps the upper bound from falling below the lower, which std::clamp does not
    // allow. A current of 500 with a last of 120 starts at 120.
    txtLine->setValue(std::clamp(current, 1, std::max(1, last)));
    // Typing then replaces the number.
    txtLine->selectAll();
    label->setBuddy(txtLine);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    cmdOK = buttons->button(QDialogButtonBox::Ok);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = buttons->button(QDialogButtonBox::Cancel);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(txtLine);
    layout->addWidget(buttons);
}

int frmGoToLine::line() const { return txtLine->value(); }

} // namespace editor

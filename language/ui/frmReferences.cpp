// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmReferences.h"

#include "platform/qt/forms.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Lists the jumps it is given and remembers which one the user chose; it moves no caret itself.
// List rows are added in the order of m_rows, so a list row number is also an index into that
// vector. The chosen index is stored before the dialog is accepted, and the caller then reads it
// through chosen(). That pointer leads into m_rows, so it must not be used after the dialog is
// destroyed.
language::frmReferences::frmReferences(const QString& label, std::vector<Row> rows, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_rows(std::move(rows))
{
    setObjectName(QStringLiteral("frmReferences"));
    setWindowTitle(QStringLiteral("Find References"));
    setProperty(platform::HelpContextID, 871);
    auto* layout = new QVBoxLayout(this);
    auto* lblReferences = new QLabel(QStringLiteral("&Jumps to :%1:").arg(label), this);
    lblReferences->setObjectName(QStringLiteral("lblReferences"));
    lstReferences = new QListWidget(this);
    lstReferences->setObjectName(QStringLiteral("lstReferences"));
    lstReferences->setMinimumSize(480, 160);
    lstReferences->setUniformItemSizes(true);
    // Lines count from 0 and are shown from 1. The text is filled in last, so a %1 in a batch line
    // is not taken for a place to fill.
    for (const Row& r : m_rows)
        lstReferences->addItem(QStringLiteral("line %1\t%2").arg(r.line + 1).arg(r.text.trimmed()));
    if (!m_rows.empty())
        lstReferences->setCurrentRow(0);
    lblReferences->setBuddy(lstReferences);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cmdGoTo = buttons->addButton(QStringLiteral("&Go to Line"), QDialogButtonBox::AcceptRole);
    cmdGoTo->setObjectName(QStringLiteral("cmdGoTo"));
    cmdGoTo->setDefault(true);
    QPushButton* cmdClose = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // Shared by the button and by activating a row. With no current row, as in an empty list, the
    // dialog stays open.
    const auto goTo = [this] {
        const int row = lstReferences->currentRow();
        if (row < 0 || std::size_t(row) >= m_rows.size())
            return;
        m_chosen = row;
        accept();
    };
    connect(cmdGoTo, &QPushButton::clicked, this, goTo);
    connect(lstReferences, &QListWidget::itemActivated, this, goTo);
    // Rejecting leaves m_chosen at -1, so chosen() returns null.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(lblReferences);
    layout->addWidget(lstReferences);
    layout->addWidget(buttons);
    lstReferences->setFocus();
}

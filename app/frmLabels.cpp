// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmLabels.h"

#include "platform/qt/forms.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Lets the user narrow a list of labels by typing and keeps the line of the one picked. The
// constructor takes over the labels, builds the controls and calls filter with an empty text, so
// that the list is filled before the dialog is shown. After that each change in the find box
// rebuilds the list, and choose stores the current row's line and accepts. An event filter hands
// the movement keys to the list, so the focus can stay in the find box.
frmLabels::frmLabels(std::vector<language::Label> labels, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_labels(std::move(labels))
{
    setObjectName(QStringLiteral("frmLabels"));
    setWindowTitle(QStringLiteral("Go to Label"));
    setProperty(forms::HelpContextID, 910);

    auto* layout = new QVBoxLayout(this);
    auto* lblFind = new QLabel(QStringLiteral("&Label:"), this);
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    lblFind->setBuddy(txtFind);
    lstLabels = new QListWidget(this);
    lstLabels->setObjectName(QStringLiteral("lstLabels"));
    lstLabels->setMinimumSize(320, 240);
    auto* buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(QStringLiteral("&Go To"), QDialogButtonBox::AcceptRole);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    QPushButton* cmdCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(lblFind);
    layout->addWidget(txtFind);
    layout->addWidget(lstLabels);
    layout->addWidget(buttons);

    connect(txtFind, &QLineEdit::textChanged, this, &frmLabels::filter);
    connect(lstLabels, &QListWidget::itemActivated, this, &frmLabels::choose);
    connect(cmdOK, &QPushButton::clicked, this, &frmLabels::choose);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Up and Down in the find box move through the list.
    txtFind->installEventFilter(this);
    filter(QString());
}

void frmLabels::filter(const QString& text)
{
    lstLabels->clear();
    for (const std::size_t k : language::rankLabels(m_labels, text)) {
        const language::Label& l = m_labels[k];
        auto* item = new QListWidgetItem(QStringLiteral(":%1\tline %2").arg(l.name, QString::number(l.line + 1)),
                                         lstLabels);
        // choose reads the line from here, still counted from 0, and need not take the shown text
        // apart.
        item->setData(Qt::UserRole, l.line);
    }
    // The first match is made current, so that Enter goes to it at once; with no match nothing is
    // current and the button is off.
    lstLabels->setCurrentRow(lstLabels->count() > 0 ? 0 : -1);
    cmdOK->setEnabled(lstLabels->count() > 0);
}

void frmLabels::choose()
{
    const QListWidgetItem* item = lstLabels->currentItem();
    if (!item)
        return;
    m_chosen = item->data(Qt::UserRole).toInt();
    accept();
}

bool frmLabels::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtFind && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // The list moves its current row as if it had the focus; returning true then keeps the
            // key from the find box.
            QCoreApplication::sendEvent(lstLabels, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

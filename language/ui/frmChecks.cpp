// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmChecks.h"

#include "platform/qt/forms.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace language {

// Shows one ticked or unticked row for each known rule, plus a box for checking while typing, and
// hands the choices back. The constructor fills the widgets from the given RuleSet and flag, and
// stores each rule's number in its row; rules() and live() read the widgets back. Nothing is
// written to the caller's settings here. Both getters answer the same way after Cancel, so the
// caller must look at the dialog's result before using them.
frmChecks::frmChecks(const language::RuleSet& rules, bool live, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmChecks"));
    setWindowTitle(QStringLiteral("Checks"));
    setProperty(platform::HelpContextID, language::RulesTopic);

    auto* layout = new QVBoxLayout(this);
    chkLive = new QCheckBox(QStringLiteral("Check the text as you &type"), this);
    chkLive->setObjectName(QStringLiteral("chkLive"));
    chkLive->setChecked(live);
    auto* lblRules = new QLabel(QStringLiteral("&Rules (a rule that is not ticked is never reported):"), this);
    lstRules = new QTreeWidget(this);
    lstRules->setObjectName(QStringLiteral("lstRules"));
    lstRules->setRootIsDecorated(false);
    lstRules->setColumnCount(3);
    lstRules->setHeaderLabels({QStringLiteral("Code"), QStringLiteral("Kind"), QStringLiteral("Rule")});
    // The code and kind columns fit their contents, which leaves the rest of the width to the
    // rule's title.
    lstRules->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    lstRules->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    lstRules->setMinimumSize(520, 300);
    lblRules->setBuddy(lstRules);
    for (const language::RuleInfo& r : language::rules()) {
        // Constructing the item with the tree as parent appends it and gives the tree ownership.
        auto* item = new QTreeWidgetItem(lstRules, {QLatin1String(r.code), language::severityName(r.severity),
                                                    QString::fromUtf8(r.title)});
        item->setCheckState(0, rules.isOn(r.rule) ? Qt::Checked : Qt::Unchecked);
        // The rule travels with its row, so the help lookup and rules() do not depend on the order
        // of the rows.
        item->setData(0, Qt::UserRole, int(r.rule));
    }
    // F1 on a rule explains it.
    connect(lstRules, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The item is null when no row is current; F1 then falls back to the topic for the rules
        // as a whole.
        const int topic = item ? language::ruleInfo(language::Rule(item->data(0, Qt::UserRole).toInt())).helpTopic
                               : language::RulesTopic;
        lstRules->setProperty(platform::HelpContextID, topic);
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    layout->addWidget(chkLive);
    layout->addWidget(lblRules);
    layout->addWidget(lstRules);
    layout->addWidget(buttons);
}

language::RuleSet frmChecks::rules() const
{
    language::RuleSet set;
    for (int k = 0; k < lstRules->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* item = lstRules->topLevelItem(k);
        // Sets each listed rule on or off explicitly, so the state a new RuleSet starts with does
        // not show through for them.
        set.setOn(language::Rule(item->data(0, Qt::UserRole).toInt()), item->checkState(0) == Qt::Checked);
    }
    return set;
}

bool frmChecks::live() const { return chkLive->isChecked(); }

} // namespace language

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Options > Checks: which rules the program applies to every file, and whether the text is
// checked as it is typed.

#include "language/diagnostics.h"

#include <QDialog>

class QCheckBox;
class QTreeWidget;

namespace language {

class frmChecks : public QDialog {
    Q_OBJECT
public:
    frmChecks(const language::RuleSet& rules, bool live, QWidget* parent = nullptr);
    language::RuleSet rules() const;
    bool live() const;

    QTreeWidget* lstRules = nullptr;
    QCheckBox* chkLive = nullptr;
};

} // namespace language

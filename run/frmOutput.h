// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The output of a run that no terminal window showed, with how the run ended.

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace run {

class frmOutput : public QDialog {
    Q_OBJECT
public:
    explicit frmOutput(QWidget* parent = nullptr);
    // outcome: what the status bar says; message: more, when there is something to tell.
    void setRun(const QString& outcome, const QString& message, const QString& output, bool cut);

private:
    QLabel* lblOutcome = nullptr;
    QPlainTextEdit* txtOutput = nullptr;
};

} // namespace run

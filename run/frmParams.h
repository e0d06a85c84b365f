// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parameters dialog: asks for a run's parameters, or asks to confirm a run. Loaded afresh
// for every prompt; the buttons hide it, so the caller reads the outcome before it goes.

#include "run/batchparameters.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace run {

class frmParams : public QDialog {
    Q_OBJECT
public:
    explicit frmParams(QWidget* parent = nullptr);

    // The dialog was closed with its OK button.
    bool OK() const { return m_ok; }
    // The present contents of the parameters box.
    QString Text() const;
    bool pauseTicked() const;
    bool upperTicked() const;
    // The parameters last used for this file, newest first, offered below the box.
    void offerParameters(const QStringList& used);

    // Sets the dialog up for the prompt: caption, usage text, ticks, the edit button, and for
    // the confirmation the layout without the parameters box.
    void apply(const run::Prompt& prompt);

signals:
    // "Edit Bat File" was pressed; the dialog hides right after.
    void editChosen();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void acceptParameters();
    void chooseEdit();
    void moveTop(QWidget* w, int top);

    bool m_ok = false;
    QLabel* lblUsage = nullptr;
    QLabel* lblParams = nullptr;
    QLineEdit* txtParams = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdEdit = nullptr;
    QCheckBox* chkUpper = nullptr;
    QCheckBox* chkPause = nullptr;
    QLabel* imgQuillan = nullptr;
};

} // namespace run

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Go to Label: the labels of the batch file with their lines; the chosen one is where the caret
// goes. Typing narrows the list to the labels that contain what was typed, the label of that very
// name first, then those that begin with it.

#include "language/labels.h"

#include <QDialog>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

class frmLabels : public QDialog {
    Q_OBJECT
public:
    explicit frmLabels(std::vector<language::Label> labels, QWidget* parent = nullptr);
    // The line of the label chosen with OK (from 0); -1 when the dialog was cancelled.
    int chosenLine() const { return m_chosen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void filter(const QString& text);
    void choose();

    std::vector<language::Label> m_labels;
    int m_chosen = -1;
    QLineEdit* txtFind = nullptr;
    QListWidget* lstLabels = nullptr;
    QPushButton* cmdOK = nullptr;
};

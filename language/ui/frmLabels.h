// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Go to Label: the labels of the batch file with their lines and the section each one starts (up
// to the line before the next label); the chosen one is where the caret goes. Typing narrows the
// list to the labels that contain what was typed, the label of that very name first, then those
// that begin with it. The list is a view over the labels: a file of 100,000 labels opens and
// narrows as fast as the ranking runs, whatever the number of rows.

#include "language/labels.h"

#include <QDialog>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeView;
class QModelIndex;

namespace language {

class LabelRows;

class frmLabels : public QDialog {
    Q_OBJECT
public:
    // lineCount: the lines of the text, where the last section ends.
    explicit frmLabels(std::vector<language::Label> labels, int lineCount, QWidget* parent = nullptr);
    // The line of the label chosen with OK (from 0); -1 when the dialog was cancelled.
    int chosenLine() const { return m_chosen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void filter(const QString& text);
    void choose();

    LabelRows* m_rows = nullptr;
    int m_chosen = -1;
    QLineEdit* txtFind = nullptr;
    QTreeView* lstLabels = nullptr;
    QPushButton* cmdOK = nullptr;
};

} // namespace language

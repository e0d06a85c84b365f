// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Go to Line dialog: a line number between 1 and the last line.

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

namespace editor {

class frmGoToLine : public QDialog {
    Q_OBJECT
public:
    frmGoToLine(int current, int last, QWidget* parent = nullptr);
    int line() const;

    QSpinBox* txtLine;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};

} // namespace editor

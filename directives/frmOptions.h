// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Batch File Options dialog: the title, the usage text and the two flags of a batch file.
// Loaded afresh for each use; OK tells whether it was closed with its OK button.

#include <QDialog>
#include <QPlainTextEdit>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;

namespace directives {

// A multi-line box whose text, counted with each line break as CR LF, does not grow past a
// limit by typing or pasting. A longer text set from the program stays whole, so nothing read
// from a file is lost; it can then only shrink.
class LimitedTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    LimitedTextBox(int maxLength, QWidget* parent = nullptr);
    int maxLength() const { return m_maxLength; }
    // The text as lines joined by CR LF.
    QString text() const;
    void setText(const QString& text);
    // The length of text().
    qsizetype length() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    qsizetype selectedLength() const;
    int m_maxLength;
};

class frmOptions : public QDialog {
    Q_OBJECT
public:
    // The load step: the controls as the dialog first shows them, OK false, centred on the screen.
    explicit frmOptions(QWidget* parent = nullptr);

    // The dialog was closed with its OK button; false from the load until then.
    bool OK() const { return m_ok; }

    QLabel* Label1;
    QLineEdit* txtTitle;
    QLabel* Label2;
    LimitedTextBox* txtUsage;
    QGroupBox* Frame1;
    QCheckBox* chkUcase;
    QCheckBox* chkPause;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_ok = false;
};

} // namespace directives

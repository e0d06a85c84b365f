// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Find and Replace dialog: one modeless window for both, the replace row shown for
// Replace. It holds what to look for and how; the main window does the searching.

#include "editor/search.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace editor {

class frmFind : public QDialog {
    Q_OBJECT
public:
    explicit frmFind(QWidget* parent = nullptr);

    // Shows the dialog for finding only, or for replacing too, with text to look for.
    void start(bool replacing, const QString& text);
    bool isReplacing() const { return m_replacing; }

    QString findText() const;
    QString replaceText() const;
    editor::Options options() const;
    bool wrap() const;
    void setFindText(const QString& text);
    bool highlightAll() const;
    // The count of matches as it goes (done of lines), and when it is complete.
    void showCounting(int linesDone, int lines, qint64 matchesSoFar);
    void showCount(qint64 matches);
    void showStopped();

    QLineEdit* txtFind;
    QLineEdit* txtReplace;
    QCheckBox* chkMatchCase;
    QCheckBox* chkWholeWord;
    QCheckBox* chkWrap;
    QCheckBox* chkRegex;
    QCheckBox* chkHighlight;
    // What is wrong with the pattern, or how many matches it has.
    QLabel* lblMessage;
    QPushButton* cmdStopCount;
    QPushButton* cmdFindNext;
    QPushButton* cmdFindPrevious;
    QPushButton* cmdReplace;
    QPushButton* cmdReplaceAll;
    QPushButton* cmdClose;

signals:
    void findNext();
    void findPrevious();
    void replaceOne();
    void replaceAll();
    // What to look for or how changed (also the highlight's box), or the dialog was shown or
    // hidden: the highlighted matches follow.
    void patternChanged();
    void stopCount();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateButtons();

    QLabel* m_replaceLabel;
    bool m_replacing = false;
};

} // namespace editor

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Outline panel: a dock beside the editor with the labels of the batch file and the sections
// they start, a box that narrows the list as you type, the section of the caret's line marked.
// Enter (or a double click) on a label takes the caret there. Labels no jump reaches are faint.

#include "language/outline.h"

#include <QDockWidget>

class QLineEdit;
class QListView;

namespace language {

class frmOutline : public QDockWidget {
    Q_OBJECT
public:
    explicit frmOutline(QWidget* parent = nullptr);

    void setScript(const language::Script& script);
    // Marks the section that holds the line (counted from 0), without moving the caret.
    void follow(int line);
    language::OutlineModel* model() const { return m_model; }
    QListView* list() const { return lstOutline; }
    QLineEdit* filterBox() const { return txtOutlineFilter; }

signals:
    // The line (counted from 0) of a label chosen with Enter or a double click.
    void jumpTo(int line);
    // Closed by the user (its close box).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose();

    language::OutlineModel* m_model = nullptr;
    QLineEdit* txtOutlineFilter = nullptr;
    QListView* lstOutline = nullptr;
    int m_followed = -1;
};

} // namespace language

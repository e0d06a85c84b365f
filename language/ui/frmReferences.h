// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Find References: the jumps to a label, one a row with its line; Enter or Go to Line takes
// the caret to the chosen one.

#include <QDialog>
#include <QString>
#include <vector>

class QListWidget;

namespace language {

class frmReferences : public QDialog {
    Q_OBJECT
public:
    struct Row {
        int line = 0;     // from 0
        int column = 0;
        QString text;     // the line's text
    };
    frmReferences(const QString& label, std::vector<Row> rows, QWidget* parent = nullptr);
    // The row chosen with Go to Line, or null when the dialog was closed.
    const Row* chosen() const { return m_chosen < 0 ? nullptr : &m_rows[std::size_t(m_chosen)]; }

private:
    std::vector<Row> m_rows;
    int m_chosen = -1;
    QListWidget* lstReferences = nullptr;
};

} // namespace language

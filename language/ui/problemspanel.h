// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Problems panel: the problems of the text, one a row (line, code, message), a dock of the
// main window. Enter or a click on a row goes to its place; F1 on a row shows its rule's topic.

#include "language/diagnostics.h"

#include <QAbstractItemModel>
#include <QDockWidget>

#include <vector>

class QTreeView;

namespace language {

// The rows, for any view: column 0 the line, 1 the code, 2 the message.
class ProblemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setDiagnostics(std::vector<Diagnostic> diagnostics);
    const std::vector<Diagnostic>& diagnostics() const { return m_diagnostics; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Diagnostic> m_diagnostics;
};

class ProblemsPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit ProblemsPanel(QWidget* parent = nullptr);
    void setDiagnostics(std::vector<Diagnostic> diagnostics);
    const std::vector<Diagnostic>& diagnostics() const { return m_model->diagnostics(); }
    QTreeView* view() const { return m_view; }

signals:
    // Line and column from 0.
    void goTo(int line, int column);
    // The user chose the problem's quick fix (the row's context menu, or Ctrl+.).
    void applyFix(const language::Fix& fix);

private:
    void currentChanged();
    void activate(const QModelIndex& index);
    void fixCurrent();
    void contextMenu(const QPoint& at);

    ProblemsModel* m_model;
    QTreeView* m_view;
};

} // namespace language

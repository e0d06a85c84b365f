// SPDX-License-Identifier: GPL-3.0-or-later
#include "problemspanel.h"

#include "platform/qt/forms.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTreeView>

#include <functional>
#include <optional>

namespace language {

// Shows diagnostics as a table in a dock and turns the user's choice into signals; it neither
// moves the caret nor edits the text. New diagnostics enter through the panel, which hands them to
// the model and then restores the current row, the help topic and the title. A row number is also
// the index into the model's vector, so a click, Enter, the menu and the Fix shortcut find their
// diagnostic by row. The result leaves as goTo with a place or applyFix with a fix.
void ProblemsModel::setDiagnostics(std::vector<Diagnostic> diagnostics)
{
    // The vector may change only between these two calls: they tell the view to drop its old
    // indexes and read the row count again.
    beginResetModel();
    m_diagnostics = std::move(diagnostics);
    endResetModel();
}

int ProblemsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row of the table, and rows have no children; without this test the tree
    // view would find the whole list again under each row.
    return parent.isValid() ? 0 : int(m_diagnostics.size());
}

int ProblemsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant ProblemsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_diagnostics.size()))
        return QVariant();
    const Diagnostic& d = m_diagnostics[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return d.line + 1;
        case 1:
            return QLatin1String(d.code());
        default:
            return d.message;
        }
    case Qt::ToolTipRole:
        return QStringLiteral("%1 %2: %3").arg(severityName(d.severity()), QLatin1String(d.code()), d.message);
    case Qt::DecorationRole:
        // The icon stands in the line column alone; otherwise each column would repeat it.
        if (index.column() != 0)
            return QVariant();
        switch (d.severity()) {
        case Severity::Error:
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
        case Severity::Warning:
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        case Severity::Note:
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
        }
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant ProblemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return QStringLiteral("Line");
    case 1:
        return QStringLiteral("Code");
    default:
        return QStringLiteral("Problem");
    }
}

namespace {

// Enter goes to the problem's place on every style (the view's own "activated" needs a
// double-click on some).
class EnterKey : public QObject {
public:
    // The view becomes the parent, so the filter is deleted with it and needs no other owner.
    EnterKey(QTreeView* view, std::function<void(const QModelIndex&)> go) : QObject(view), m_view(view), m_go(std::move(go)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        if (m_view->currentIndex().isValid())
            m_go(m_view->currentIndex());
        // Enter is consumed even without a current row. The view therefore does not handle the key
        // as well, and a style that activates on Enter does not send a second goTo.
        return true;
    }

private:
    QTreeView* m_view;
    std::function<void(const QModelIndex&)> m_go;
};

} // namespace

ProblemsPanel::ProblemsPanel(QWidget* parent) : QDockWidget(QStringLiteral("Problems"), parent)
{
    setObjectName(QStringLiteral("dockProblems"));
    m_model = new ProblemsModel(this);
    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("lstProblemsPanel"));
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);   // a row height measured once: 100,000 rows stay quick
    m_view->setAllColumnsShowFocus(true);
    m_view->setModel(m_model);
    m_view->header()->setStretchLastSection(true);
    m_view->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_view->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_view->setProperty(platform::HelpContextID, RulesTopic);
    m_view->installEventFilter(new EnterKey(m_view, [this](const QModelIndex& i) { activate(i); }));
    setWidget(m_view);
    connect(m_view, &QTreeView::clicked, this, &ProblemsPanel::activate);
    connect(m_view, &QTreeView::activated, this, &ProblemsPanel::activate);
    // This must follow setModel(), which gives the view a new selection model; a connection made
    // earlier would be to the old one.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &ProblemsPanel::currentChanged);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &ProblemsPanel::contextMenu);
    auto* fix = new QAction(QStringLiteral("&Fix"), m_view);
    fix->setObjectName(QStringLiteral("mnuProblemFix"));
    fix->setShortcut(QKeySequence(QStringLiteral("Ctrl+.")));
    // The shortcut works while the list itself has the focus, which leaves Ctrl+. free for other
    // widgets.
    fix->setShortcutContext(Qt::WidgetShortcut);
    connect(fix, &QAction::triggered, this, &ProblemsPanel::fixCurrent);
    // Adding the action to the view is what makes its shortcut work; the context menu builds its
    // own Fix entry.
    m_view->addAction(fix);
}

void ProblemsPanel::fixCurrent()
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid() || current.row() >= int(m_model->diagnostics().size()))
        return;
    const Diagnostic& d = m_model->diagnostics()[std::size_t(current.row())];
    // A diagnostic may carry no fix; the shortcut then does nothing.
    if (d.fix)
        emit applyFix(*d.fix);
}

void ProblemsPanel::contextMenu(const QPoint& at)
{
    const QModelIndex index = m_view->indexAt(at);
    if (!index.isValid())
        return;
    // fixCurrent() works on the current row, so the row under the pointer has to become current
    // first.
    m_view->setCurrentIndex(index);
    const Diagnostic& d = m_model->diagnostics()[std::size_t(index.row())];
    QMenu menu(m_view);
    QAction* go = menu.addAction(QStringLiteral("&Go to Line"));
    QAction* fix = menu.addAction(d.fix ? QStringLiteral("&Fix: %1").arg(d.fix->title) : QStringLiteral("&Fix"));
    fix->setEnabled(d.fix.has_value());
    // The point is in viewport coordinates, as indexAt() expects, so it is mapped from the
    // viewport and not from the view, whose origin lies above the header. A dismissed menu returns
    // null, which matches neither action.
    QAction* chosen = menu.exec(m_view->viewport()->mapToGlobal(at));
    if (chosen == go)
        activate(index);
    else if (chosen == fix)
        fixCurrent();
}

void ProblemsPanel::setDiagnostics(std::vector<Diagnostic> diagnostics)
{
    // The row the user stood on stays chosen when its problem is still there.
    const QModelIndex current = m_view->currentIndex();
    // A copy is needed, because the model's vector is replaced before the comparison below.
    std::optional<Diagnostic> was;
    if (current.isValid())
        was = m_model->diagnostics()[std::size_t(current.row())];
    m_model->setDiagnostics(std::move(diagnostics));
    if (was) {
        const std::vector<Diagnostic>& now = m_model->diagnostics();
        for (std::size_t k = 0; k < now.size(); ++k)
            if (now[k].rule == was->rule && now[k].line == was->line && now[k].column == was->column) {
                m_view->setCurrentIndex(m_model->index(int(k), 0));
                break;
            }
    }
    // A model reset clears the current index without a currentChanged signal, so the help topic is
    // refreshed by hand.
    currentChanged();
    setWindowTitle(m_model->diagnostics().empty() ? QStringLiteral("Problems")
                                                  : QStringLiteral("Problems (%1)").arg(m_model->diagnostics().size()));
}

void ProblemsPanel::currentChanged()
{
    const QModelIndex current = m_view->currentIndex();
    const bool valid = current.isValid() && current.row() < int(m_model->diagnostics().size());
    // Help opens on the current problem's own topic, or on the general rules topic when no row is
    // current.
    m_view->setProperty(platform::HelpContextID,
                        valid ? m_model->diagnostics()[std::size_t(current.row())].helpTopic() : RulesTopic);
}

void ProblemsPanel::activate(const QModelIndex& index)
{
    if (!index.isValid() || index.row() >= int(m_model->diagnostics().size()))
        return;
    const Diagnostic& d = m_model->diagnostics()[std::size_t(index.row())];
    emit goTo(d.line, d.column);
}

} // namespace language

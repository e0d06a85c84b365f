// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmLabels.h"

#include "platform/qt/forms.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace language {

// The labels shown, in the ranking's order: the rows are indices into the labels, so a new
// filter replaces one vector and the view asks only for the rows it paints.
class LabelRows : public QAbstractTableModel {
public:
    // Columns comes last, so its value is the number of real columns, 3, as columnCount() returns
    // it.
    enum Column { Name, Line, Section, Columns };

    LabelRows(std::vector<language::Label> labels, int lineCount, QObject* parent)
        : QAbstractTableModel(parent), m_labels(std::move(labels)), m_sectionEnd(m_labels.size())
    {
        // A label's section ends on the line before the next label down the text.
        std::vector<std::size_t> byLine(m_labels.size());
        // byLine holds label indices in text order, while m_labels keeps the order it came in,
        // since m_shown and m_sectionEnd refer to labels by index.
        std::iota(byLine.begin(), byLine.end(), std::size_t(0));
        const auto lineOrder = [this](std::size_t a, std::size_t b) { return m_labels[a].line < m_labels[b].line; };
        // Labels already in text order skip the sort.
        if (!std::is_sorted(byLine.begin(), byLine.end(), lineOrder))
            std::stable_sort(byLine.begin(), byLine.end(), lineOrder);
        for (std::size_t i = 0; i < byLine.size(); ++i) {
            const int start = m_labels[byLine[i]].line;
            const int next = i + 1 < byLine.size() ? m_labels[byLine[i + 1]].line : std::max(lineCount, start + 1);
            // Two labels on one line give next - 1 below start; the max keeps the section from
            // ending before it begins.
            m_sectionEnd[byLine[i]] = std::max(start, next - 1);
        }
    }

    void filter(QStringView typed)
    {
        // The reset tells the view that all its rows are replaced, which also clears its current
        // index; frmLabels::filter() therefore selects a row again.
        beginResetModel();
        m_shown = language::rankLabels(m_labels, typed);
        endResetModel();
    }

    // Maps a row of the view to a label and gives its line, counted from 0. The row is not
    // checked, so it must come from a valid index of this model.
    int lineAt(int row) const { return m_labels[m_shown[std::size_t(row)]].line; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_shown.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : Columns; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
            return QVariant();
        // k is the label's place in m_labels, not the row, and so also fits m_sectionEnd.
        const std::size_t k = m_shown[std::size_t(index.row())];
        const language::Label& l = m_labels[k];
        switch (index.column()) {
        case Name:
            return QString(u':' + l.name);
        case Line:
            return QStringLiteral("line %1").arg(l.line + 1);
        case Section:
            return m_sectionEnd[k] == l.line ? QStringLiteral("line %1").arg(l.line + 1)
                                             : QStringLiteral("lines %1-%2").arg(l.line + 1).arg(m_sectionEnd[k] + 1);
        default:
            return QVariant();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        return section == Name ? QStringLiteral("Label") : section == Line ? QStringLiteral("Line") : QStringLiteral("Section");
    }

private:
    // Must stay declared before m_sectionEnd: members are initialised in this order, and the
    // constructor sizes m_sectionEnd from m_labels once the labels have been moved in.
    std::vector<language::Label> m_labels;
    std::vector<int> m_sectionEnd;   // per label, the last line of its section
    // Indices into m_labels, best match first. Empty until the first filter(), so the model starts
    // with no rows.
    std::vector<std::size_t> m_shown;
};

frmLabels::frmLabels(std::vector<language::Label> labels, int lineCount, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmLabels"));
    setWindowTitle(QStringLiteral("Go to Label"));
    setProperty(platform::HelpContextID, 910);

    auto* layout = new QVBoxLayout(this);
    auto* lblFind = new QLabel(QStringLiteral("&Label:"), this);
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    lblFind->setBuddy(txtFind);
    m_rows = new LabelRows(std::move(labels), lineCount, this);
    lstLabels = new QTreeView(this);
    lstLabels->setObjectName(QStringLiteral("lstLabels"));
    lstLabels->setMinimumSize(320, 240);
    lstLabels->setRootIsDecorated(false);
    lstLabels->setItemsExpandable(false);
    lstLabels->setUniformRowHeights(true);   // no row measured but the first
    lstLabels->setAllColumnsShowFocus(true);
    lstLabels->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstLabels->setSelectionMode(QAbstractItemView::SingleSelection);
    lstLabels->setModel(m_rows);
    lstLabels->header()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(QStringLiteral("&Go To"), QDialogButtonBox::AcceptRole);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    QPushButton* cmdCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(lblFind);
    layout->addWidget(txtFind);
    layout->addWidget(lstLabels);
    layout->addWidget(buttons);

    connect(txtFind, &QLineEdit::textChanged, this, &frmLabels::filter);
    connect(lstLabels, &QAbstractItemView::activated, this, &frmLabels::choose);
    connect(cmdOK, &QPushButton::clicked, this, &frmLabels::choose);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Up and Down in the find box move through the list.
    txtFind->installEventFilter(this);
    // Fills the list before anything is typed. It needs the model and cmdOK to exist, and must
    // precede the measuring below, which would otherwise find no rows.
    filter(QString());
    // Widths from the first rows, once: measured again at each letter typed, they would cost
    // more than the filter.
    lstLabels->header()->setResizeContentsPrecision(200);
    // Section is not measured, as the last column stretches over what is left.
    lstLabels->resizeColumnToContents(LabelRows::Name);
    lstLabels->resizeColumnToContents(LabelRows::Line);
}

// Runs at each change of the text in the find box, and once from the constructor.
void frmLabels::filter(const QString& text)
{
    m_rows->filter(text);
    const bool any = m_rows->rowCount() > 0;
    // The first row becomes current, so that Enter in the find box, through the default button,
    // goes to the best match. With no match the button is disabled instead.
    if (any)
        lstLabels->setCurrentIndex(m_rows->index(0, 0));
    cmdOK->setEnabled(any);
}

// Reached from the button and from activating a row. Without a current row the dialog stays open
// and m_chosen is unchanged.
void frmLabels::choose()
{
    const QModelIndex current = lstLabels->currentIndex();
    if (!current.isValid())
        return;
    m_chosen = m_rows->lineAt(current.row());
    accept();
}

// Lets the user move through the list while the focus, and so the typing, stays in the find box.
bool frmLabels::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtFind && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            QCoreApplication::sendEvent(lstLabels, event);
            // True stops the event here, so the find box does not handle the same key as well.
            return true;
        }
    }
    // Other keys and events, such as letters and Enter, take their usual way.
    return QDialog::eventFilter(watched, event);
}

} // namespace language

// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmOutline.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace language {

namespace {

// Labels that no jump reaches, in the text colour half-way to the base.
class FaintUnreached : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class fills the option and this override then changes its palette alone, so a faint
    // row keeps its normal font, layout and selection.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // This must come first: it fills the option from the index, and may itself set the text
        // colour from the model, which would overwrite a blend made earlier.
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(language::OutlineModel::JumpedToRole).toBool())
            return;
        const QColor text = option->palette.color(QPalette::Text);
        const QColor base = option->palette.color(QPalette::Base);
        // The blend is taken channel by channel with integer division: black text (0) on a white
        // base (255) gives 127, a middle grey. Both ends come from the palette, so it follows a
        // dark theme too.
        option->palette.setColor(QPalette::Text, QColor((text.red() + base.red()) / 2, (text.green() + base.green()) / 2,
                                                        (text.blue() + base.blue()) / 2));
    }
};

} // namespace

frmOutline::frmOutline(QWidget* parent) : QDockWidget(QStringLiteral("Outline"), parent)
{
    setObjectName(QStringLiteral("dockOutline"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    txtOutlineFilter = new QLineEdit(body);
    txtOutlineFilter->setObjectName(QStringLiteral("txtOutlineFilter"));
    txtOutlineFilter->setPlaceholderText(QStringLiteral("Filter labels"));
    txtOutlineFilter->setClearButtonEnabled(true);
    lstOutline = new QListView(body);
    lstOutline->setObjectName(QStringLiteral("lstOutline"));
    lstOutline->setUniformItemSizes(true);   // no item is measured: a long list stays quick
    lstOutline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model = new language::OutlineModel(this);
    lstOutline->setModel(m_model);
    // A view does not own its delegate; the list is passed as parent so that the delegate is
    // deleted with it.
    lstOutline->setItemDelegate(new FaintUnreached(lstOutline));
    layout->addWidget(txtOutlineFilter);
    layout->addWidget(lstOutline);
    setWidget(body);
    // The filter is applied before the first row is marked, so Enter takes the top match of the
    // narrowed list.
    connect(txtOutlineFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->setFilter(text);
        if (m_model->rowCount() > 0)
            lstOutline->setCurrentIndex(m_model->index(0));
    });
    connect(lstOutline, &QListView::activated, this, [this] { choose(); });
    txtOutlineFilter->installEventFilter(this);
}

void frmOutline::setScript(const language::Script& script)
{
    // The row number is kept rather than the index, since a plain QModelIndex is not to be held
    // across a change of the model. It is -1 when no row is current.
    const int row = lstOutline->currentIndex().row();
    m_model->setScript(script);
    if (row >= 0 && row < m_model->rowCount())
        lstOutline->setCurrentIndex(m_model->index(row));
    // This comes last, so the section of the followed line wins over the row just put back. Until
    // follow() is first called, m_followed is -1 and nothing is marked here.
    if (m_followed >= 0)
        follow(m_followed);
}

void frmOutline::follow(int line)
{
    // The line is stored even when no row holds it, so that the next setScript() looks for it
    // again.
    m_followed = line;
    const int row = m_model->rowOfLine(line);
    if (row < 0) {
        lstOutline->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row);
    if (lstOutline->currentIndex() != index)
        lstOutline->setCurrentIndex(index);
    lstOutline->scrollTo(index);
}

void frmOutline::closeEvent(QCloseEvent* event)
{
    QDockWidget::closeEvent(event);
    emit closed();
}

// Both the list's activated signal and Enter in the filter box end here; without a current row
// nothing is emitted.
void frmOutline::choose()
{
    const QModelIndex index = lstOutline->currentIndex();
    if (index.isValid())
        emit jumpTo(index.data(language::OutlineModel::LineRole).toInt());
}

bool frmOutline::eventFilter(QObject* watched, QEvent* event)
{
    // From the filter box: Enter takes the marked label, the arrow keys move the mark.
    if (watched == txtOutlineFilter && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!lstOutline->currentIndex().isValid() && m_model->rowCount() > 0)
                lstOutline->setCurrentIndex(m_model->index(0));
            choose();
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            // An unmarked list has row -1, so Down gives 0, and Up gives -2, which is clamped to
            // 0. With 5 rows, Down on row 4 gives 5 and stays at 4: there is no wrapping. The
            // std::max keeps the upper bound at 0 for an empty list, as std::clamp needs bounds in
            // order.
            const int row = std::clamp(lstOutline->currentIndex().row() + (key->key() == Qt::Key_Down ? 1 : -1), 0,
                                       std::max(0, m_model->rowCount() - 1));
            if (m_model->rowCount() > 0)
                lstOutline->setCurrentIndex(m_model->index(row));
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

} // namespace language

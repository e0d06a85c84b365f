// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmCheck.h"

#include "platform/qt/forms.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QAbstractListModel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The problems as rows, each described only when the view shows it: 100,000 problems open as
// fast as a few.
class ProblemRows : public QAbstractListModel {
public:
    ProblemRows(const std::vector<language::Problem>& problems, QObject* parent)
        : QAbstractListModel(parent), m_problems(problems)
    {
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The rows hang from the root only; a valid parent is itself a row, and a row has no
        // children.
        return parent.isValid() ? 0 : int(m_problems.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Roles other than the text get an empty value, which leaves the view its defaults. The
        // row is tested here because the subscript below checks no range.
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
            return QVariant();
        return language::describe(m_problems[std::size_t(index.row())]);
    }

private:
    // Held by reference, so the vector must stay in place and unchanged while rows are read: the
    // model signals no change of rows.
    const std::vector<language::Problem>& m_problems;
};

} // namespace

frmCheck::frmCheck(std::vector<language::Problem> problems, Purpose purpose, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_problems(std::move(problems))
{
    setObjectName(QStringLiteral("frmCheck"));
    const bool beforeRun = purpose == BeforeRun;
    setWindowTitle(beforeRun ? QStringLiteral("Missing Labels") : QStringLiteral("Check Batch"));
    setProperty(forms::HelpContextID, 911);

    auto* layout = new QVBoxLayout(this);
    auto* lblProblems = new QLabel(
        beforeRun ? QStringLiteral("This batch file jumps to labels it does not have. A GOTO to one of them ends the "
                                   "batch file there (inside a routine run by CALL, it ends that routine); a CALL "
                                   "of one prints an error, and the batch file goes on without it.")
                  : QStringLiteral("Problems found in this batch file:"),
        this);
    lblProblems->setObjectName(QStringLiteral("lblProblems"));
    lblProblems->setWordWrap(true);
    lstProblems = new QListView(this);
    lstProblems->setObjectName(QStringLiteral("lstProblems"));
    lstProblems->setMinimumSize(560, 160);
    lstProblems->setUniformItemSizes(true);   // no row measured but the first
    lstProblems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The member is passed, since the parameter was emptied by the move. setModel takes no
    // ownership; the parent given here makes the list delete the model.
    lstProblems->setModel(new ProblemRows(m_problems, lstProblems));
    if (!m_problems.empty())
        lstProblems->setCurrentIndex(lstProblems->model()->index(0, 0));
    lblProblems->setBuddy(lstProblems);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cmdGoTo = buttons->addButton(QStringLiteral("&Go to Line"), QDialogButtonBox::AcceptRole);
    cmdGoTo->setObjectName(QStringLiteral("cmdGoTo"));
    cmdGoTo->setDefault(true);
    // Each button is connected by itself, not through the box's accepted signal, because Go to
    // Line and Run Anyway both accept the dialog and differ only in the outcome.
    connect(cmdGoTo, &QPushButton::clicked, this, [this] { finish(GoToLine); });
    if (beforeRun) {
        QPushButton* cmdRun = buttons->addButton(QStringLiteral("&Run Anyway"), QDialogButtonBox::ApplyRole);
        cmdRun->setObjectName(QStringLiteral("cmdRun"));
        connect(cmdRun, &QPushButton::clicked, this, [this] { finish(RunAnyway); });
    }
    QPushButton* cmdCancel =
        buttons->addButton(beforeRun ? QStringLiteral("Cancel") : QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // reject() does not pass through finish, so m_outcome keeps its starting value, Cancelled.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstProblems, &QAbstractItemView::activated, this, [this] { finish(GoToLine); });

    layout->addWidget(lblProblems);
    layout->addWidget(lstProblems);
    layout->addWidget(buttons);
    lstProblems->setFocus();
}

const language::Problem& frmCheck::chosen() const
{
    // at() throws std::out_of_range on an empty list; finish rules that case out for GoToLine.
    return m_problems.at(std::size_t(m_chosen));
}

void frmCheck::finish(Outcome outcome)
{
    // With no problems there is no line to go to. The dialog is still accepted below, so a caller
    // has to read outcome() and not the dialog's result alone.
    if (outcome == GoToLine && m_problems.empty())
        outcome = Cancelled;
    m_outcome = outcome;
    // With no current row, row() is -1 and max makes it 0, the first problem. Both fields are set
    // before accept(), which ends the dialog.
    m_chosen = std::max(0, lstProblems->currentIndex().row());
    accept();
}

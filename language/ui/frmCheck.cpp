// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmCheck.h"

#include "platform/qt/forms.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QAbstractListModel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace language {

namespace {

// The rows of the list, read by the view as it shows them.
class ProblemRows : public QAbstractListModel {
public:
    // Keeps a reference to the rows, not a copy, and sends no change signals: the vector must stay
    // as it is while the view shows it.
    ProblemRows(const std::vector<frmCheck::Row>& rows, QObject* parent) : QAbstractListModel(parent), m_rows(rows) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The list is flat: a valid parent is a row, and a row has no children.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
            return QVariant();
        return m_rows[std::size_t(index.row())].text;
    }

private:
    const std::vector<frmCheck::Row>& m_rows;
};

// These problems carry no help topic of their own, so each row gets the same number that the
// dialog sets for itself below.
std::vector<frmCheck::Row> rowsOf(const std::vector<language::Problem>& problems)
{
    std::vector<frmCheck::Row> rows;
    rows.reserve(problems.size());
    for (const language::Problem& p : problems)
        rows.push_back({p.line, p.column, language::describe(p), 911});
    return rows;
}

// Here the topic comes from the diagnostic, so F1 can differ from row to row. Both overloads
// reduce their input to Row, which lets one private constructor serve both.
std::vector<frmCheck::Row> rowsOf(const std::vector<language::Diagnostic>& problems)
{
    std::vector<frmCheck::Row> rows;
    rows.reserve(problems.size());
    for (const language::Diagnostic& d : problems)
        rows.push_back({d.line, d.column, language::describe(d), d.helpTopic()});
    return rows;
}

} // namespace

frmCheck::frmCheck(const std::vector<language::Problem>& problems, Purpose purpose, QWidget* parent)
    : frmCheck(rowsOf(problems), purpose, parent)
{
}

frmCheck::frmCheck(const std::vector<language::Diagnostic>& problems, QWidget* parent)
    : frmCheck(rowsOf(problems), OnDemand, parent)
{
}

// Both public constructors end here. rows is moved into m_problems and must not be read
// afterwards; the model, the help topics and chosen() all work on m_problems.
frmCheck::frmCheck(std::vector<Row> rows, Purpose purpose, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_problems(std::move(rows))
{
    setObjectName(QStringLiteral("frmCheck"));
    const bool beforeRun = purpose == BeforeRun;
    setWindowTitle(beforeRun ? QStringLiteral("Missing Labels") : QStringLiteral("Check Batch"));
    setProperty(platform::HelpContextID, 911);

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
    // setModel() gives the view a new selection model, so the connection below has to come after
    // it.
    lstProblems->setModel(new ProblemRows(m_problems, lstProblems));
    // F1 on a row explains its rule.
    connect(lstProblems->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // An invalid index, when no row is current, has row -1; the help topic then stays
                // as it was.
                const int row = current.row();
                if (row >= 0 && std::size_t(row) < m_problems.size())
                    lstProblems->setProperty(platform::HelpContextID, m_problems[std::size_t(row)].helpTopic);
            });
    // Done after the connection above, so that making row 0 current also sets its help topic on
    // the list. With no problems there is no row to choose.
    if (!m_problems.empty())
        lstProblems->setCurrentIndex(lstProblems->model()->index(0, 0));
    lblProblems->setBuddy(lstProblems);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cmdGoTo = buttons->addButton(QStringLiteral("&Go to Line"), QDialogButtonBox::AcceptRole);
    cmdGoTo->setObjectName(QStringLiteral("cmdGoTo"));
    cmdGoTo->setDefault(true);
    connect(cmdGoTo, &QPushButton::clicked, this, [this] { finish(GoToLine); });
    // Only the check before a run offers to go on; on demand there is nothing to run, and the last
    // button reads Close.
    if (beforeRun) {
        QPushButton* cmdRun = buttons->addButton(QStringLiteral("&Run Anyway"), QDialogButtonBox::ApplyRole);
        cmdRun->setObjectName(QStringLiteral("cmdRun"));
        connect(cmdRun, &QPushButton::clicked, this, [this] { finish(RunAnyway); });
    }
    QPushButton* cmdCancel =
        buttons->addButton(beforeRun ? QStringLiteral("Cancel") : QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // reject() bypasses finish(), so m_outcome keeps its initial value, Cancelled. Closing the
    // window ends the same way.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a row, by a double-click or Enter depending on the platform, does the same as the
    // Go to Line button.
    connect(lstProblems, &QAbstractItemView::activated, this, [this] { finish(GoToLine); });

    layout->addWidget(lblProblems);
    layout->addWidget(lstProblems);
    layout->addWidget(buttons);
    lstProblems->setFocus();
}

// Before finish() has run, m_chosen is 0 and this is the first row. With no rows at() throws
// std::out_of_range, so ask outcome() first.
const frmCheck::Row& frmCheck::chosen() const
{
    return m_problems.at(std::size_t(m_chosen));
}

void frmCheck::finish(Outcome outcome)
{
    // With no rows there is no line to go to, so the request becomes Cancelled and chosen() need
    // not be called.
    if (outcome == GoToLine && m_problems.empty())
        outcome = Cancelled;
    m_outcome = outcome;
    // No current row gives -1, which becomes 0, the first problem.
    m_chosen = std::max(0, lstProblems->currentIndex().row());
    // Accepts whatever the outcome is, even one just turned into Cancelled; callers must read
    // outcome(), not the dialog's result code.
    accept();
}

} // namespace language

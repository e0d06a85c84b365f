// SPDX-License-Identifier: GPL-3.0-or-later
#include "runspanel.h"

#include "editor/bulkload.h"
#include "run/runner.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace run {

namespace {

// Shows the session's runs in a dock: a tree row for each, and the transcript, messages and
// variables of the selected one. A run's index in the runner's list is also its row number, so
// rows are only appended, in the runner's order. The runner's signals add or refresh rows, and a
// change of the current row leads to showRun, which loads the transcript before showStops marks
// links in it. m_stopLines ties transcript rows to text lines for double-clicks. Running again and
// going to a line are left to whoever receives the panel's signals.
QString durationText(qint64 ms)
{
    if (ms < 0)
        return QStringLiteral("running");
    if (ms < 10000)
        return QStringLiteral("%1 s").arg(double(ms) / 1000.0, 0, 'f', 1);
    // From ten seconds on the fraction is dropped: 65400 ms is 65 s, shown as 1:05. There is no
    // hours part, so an hour reads 60:00.
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString fileName(const QString& path)
{
    // Both separators count, whatever the system. With neither, both searches give -1 and mid(0)
    // keeps the whole name.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.isEmpty() ? QStringLiteral("Untitled") : path.mid(slash + 1);
}

} // namespace

RunsPanel::RunsPanel(const Runner& runner, QWidget* parent) : QDockWidget(QStringLiteral("Runs"), parent), m_runner(runner)
{
    setObjectName(QStringLiteral("dockRuns"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* split = new QSplitter(Qt::Horizontal, body);
    lstRuns = new QTreeWidget(split);
    lstRuns->setObjectName(QStringLiteral("lstRuns"));
    lstRuns->setRootIsDecorated(false);
    lstRuns->setUniformRowHeights(true);
    lstRuns->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Parameters"), QStringLiteral("Start"),
                              QStringLiteral("Duration"), QStringLiteral("Exit status"), QStringLiteral("Ended")});
    lstRuns->header()->setStretchLastSection(false);

    auto* shown = new QWidget(split);
    auto* shownLayout = new QVBoxLayout(shown);
    shownLayout->setContentsMargins(0, 0, 0, 0);
    lblNote = new QLabel(shown);
    lblNote->setObjectName(QStringLiteral("lblTranscriptNote"));
    lblNote->setWordWrap(true);
    lblNote->hide();
    lstStops = new QListWidget(shown);
    lstStops->setObjectName(QStringLiteral("lstStops"));
    lstStops->setToolTip(QStringLiteral("Where the run stopped: double-click a message to go to the line it names"));
    lstStops->hide();
    txtTranscript = new QPlainTextEdit(shown);
    txtTranscript->setObjectName(QStringLiteral("txtTranscript"));
    txtTranscript->setReadOnly(true);
    txtTranscript->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtTranscript->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txtTranscript->setUndoRedoEnabled(false);   // its links are formats, not edits to undo
    shownLayout->addWidget(lblNote);
    shownLayout->addWidget(lstStops);
    shownLayout->addWidget(txtTranscript, 1);

    auto* env = new QWidget(split);
    auto* envLayout = new QVBoxLayout(env);
    envLayout->setContentsMargins(0, 0, 0, 0);
    lblEnvironment = new QLabel(QStringLiteral("Variables it left:"), env);
    lblEnvironment->setObjectName(QStringLiteral("lblEnvironment"));
    txtEnvironment = new QPlainTextEdit(env);
    txtEnvironment->setObjectName(QStringLiteral("txtEnvironment"));
    txtEnvironment->setReadOnly(true);
    txtEnvironment->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtEnvironment->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    envLayout->addWidget(lblEnvironment);
    envLayout->addWidget(txtEnvironment, 1);
    // The box stays hidden until showRun has variables to put in it.
    env->hide();
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 1);

    auto* buttons = new QHBoxLayout;
    cmdRunAgain = new QPushButton(QStringLiteral("Run &Again"), body);
    cmdRunAgain->setObjectName(QStringLiteral("cmdRunAgain"));
    cmdRunAgain->setToolTip(QStringLiteral("Runs the text again with the parameters, Uppercase and Pause of the selected run"));
    cmdRunAgain->setEnabled(false);
    buttons->addWidget(cmdRunAgain);
    buttons->addStretch(1);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    setWidget(body);

    // Mouse events of a scrolling text widget arrive at its viewport, so the filter must sit there
    // and not on the widget itself.
    txtTranscript->viewport()->installEventFilter(this);
    // A click on a row and a call of selectRun both arrive here, so this one connection keeps the
    // details in step with the selection.
    connect(lstRuns, &QTreeWidget::currentItemChanged, this, [this] { showRun(selectedRun()); });
    connect(cmdRunAgain, &QPushButton::clicked, this, [this] {
        if (selectedRun() >= 0)
            emit runAgainChosen(selectedRun());
    });
    connect(lstStops, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int line = item->data(Qt::UserRole).toInt();
        if (line >= 0)
            emit lineChosen(line);
    });
    // The row must exist before it can be selected, and selecting it is what shows the new run.
    connect(&runner, &Runner::runStarted, this, [this](int index) {
        addRun(index);
        selectRun(index);
    });
    // The row is always refreshed, but the details only when this run is the selected one, so that
    // reading an older run is not disturbed.
    connect(&runner, &Runner::runEnded, this, [this](int index) {
        updateRun(index);
        if (selectedRun() == index)
            showRun(index);
    });
    // Only the links and the list are redone. Loading the transcript again would lose the reader's
    // place in it with each edit.
    connect(&runner, &Runner::stopsMoved, this, [this](int index) {
        if (selectedRun() == index)
            showStops(index);
    });
    // Runs made before the panel existed sent their signals to nobody here, so their rows are
    // added now. This comes after the connections because selecting the last one relies on them to
    // show it.
    for (int i = 0; i < int(runner.runs().size()); ++i)
        addRun(i);
    if (!runner.runs().empty())
        selectRun(int(runner.runs().size()) - 1);
}

bool RunsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtTranscript->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The event's position is relative to the viewport, which is what cursorForPosition
        // expects. Each transcript line is one block, so the block number is the key used in
        // m_stopLines.
        const int row = txtTranscript->cursorForPosition(static_cast<QMouseEvent*>(event)->position().toPoint()).blockNumber();
        const auto it = m_stopLines.find(row);
        if (it != m_stopLines.end()) {
            emit lineChosen(it->second);
            // Taking the event keeps the text widget from also selecting the word under the mouse.
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

int RunsPanel::lineOfTranscriptRow(int row) const
{
    const auto it = m_stopLines.find(row);
    return it == m_stopLines.end() ? -1 : it->second;
}

void RunsPanel::closeEvent(QCloseEvent* event)
{
    // Closing sends this event while a plain hide() does not, so hiding the dock from code leaves
    // the flag alone.
    m_closedByUser = true;
    QDockWidget::closeEvent(event);
}

int RunsPanel::selectedRun() const
{
    const QTreeWidgetItem* item = lstRuns->currentItem();
    // The cast is needed only because indexOfTopLevelItem takes a non-const pointer; nothing is
    // changed through it.
    return item ? lstRuns->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

void RunsPanel::selectRun(int index)
{
    // An index without a row gives null and leaves the selection as it is. Choosing the row that
    // is already current emits no change, so showRun does not run again.
    if (QTreeWidgetItem* item = lstRuns->topLevelItem(index))
        lstRuns->setCurrentItem(item);
}

void RunsPanel::addRun(int index)
{
    auto* item = new QTreeWidgetItem;
    lstRuns->addTopLevelItem(item);
    updateRun(index);
}

void RunsPanel::updateRun(int index)
{
    QTreeWidgetItem* item = lstRuns->topLevelItem(index);
    // A negative index is caught here too, since the tree has no item for it.
    if (!item || index >= int(m_runner.runs().size()))
        return;
    const Record& r = m_runner.runs()[std::size_t(index)];
    item->setText(File, fileName(r.file));
    item->setToolTip(File, r.file);
    item->setText(Parameters, r.parameters);
    item->setText(Start, r.start.toString(QStringLiteral("HH:mm:ss")));
    item->setText(Duration, durationText(r.durationMs));
    // The cell stays empty while the run goes, as the outcome is not filled in yet, and also when
    // the exit status never became known.
    item->setText(ExitStatus, r.going() || !r.outcome.exitKnown ? QString() : QString::number(r.outcome.exitCode));
    item->setText(Ended, r.going() ? QString() : endingText(r.ending));
}

void RunsPanel::showRun(int index)
{
    const bool valid = index >= 0 && index < int(m_runner.runs().size());
    cmdRunAgain->setEnabled(valid);
    if (!valid) {
        txtTranscript->clear();
        lblNote->hide();
        lstStops->hide();
        txtEnvironment->parentWidget()->hide();
        return;
    }
    const Record& r = m_runner.runs()[std::size_t(index)];
    // Ten thousand lines go in through the fast loader, as a file does.
    editor::setPlainText(txtTranscript, r.transcript);
    m_stopLines.clear();
    showStops(index);
    // The end is shown first, where the last output of the run stands.
    txtTranscript->moveCursor(QTextCursor::End);
    lblNote->setText(r.transcriptNote);
    lblNote->setVisible(!r.transcriptNote.isEmpty());
    // The variables only of a run that reached its end: an early end left them half way.
    const bool env = r.ending == Ending::Reached && !r.environment.isEmpty();
    txtEnvironment->setPlainText(r.environment.join(u'\n'));
    // The parent is the box that holds the label as well, so both appear and go together.
    txtEnvironment->parentWidget()->setVisible(env);
}

void RunsPanel::showStops(int index)
{
    const Record& r = m_runner.runs()[std::size_t(index)];
    // The messages that name a line are links in the transcript too: a double-click goes there.
    // A message whose lines went with an edit is a link no more.
    std::map<int, int> links;
    for (const Stop& stop : r.stops)
        if (!stop.lines.empty())
            links.emplace(stop.transcriptLine, stop.lines.front());
    // Merging adds the link's look to what the row has; setting a default format wipes it off
    // again. The selection covers the row's text without its line break.
    const auto format = [this](int row, const QTextCharFormat& f, bool merge) {
        const QTextBlock block = txtTranscript->document()->findBlockByNumber(row);
        if (!block.isValid())
            return;
        QTextCursor c(block);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        if (merge)
            c.mergeCharFormat(f);
        else
            c.setCharFormat(f);
    };
    // Rows that were links and are none now go back to plain text. This needs the old map, so
    // m_stopLines is replaced only after both loops.
    for (const auto& [row, line] : m_stopLines)
        if (!links.count(row))
            format(row, QTextCharFormat(), false);
    for (const auto& [row, line] : links) {
        // A link that still leads to the same line is left alone. One whose line moved is
        // formatted again, because its tip names the line.
        const auto was = m_stopLines.find(row);
        if (was != m_stopLines.end() && was->second == line)
            continue;
        QTextCharFormat link;
        link.setForeground(palette().color(QPalette::Link));
        link.setFontUnderline(true);
        link.setToolTip(QStringLiteral("Double-click to go to line %1").arg(line + 1));
        format(row, link, true);
    }
    m_stopLines = std::move(links);
    lstStops->clear();
    for (const Stop& stop : r.stops) {
        // Lines count from 0 inside and from 1 for the user. The message is put in last, so a %1
        // within it is not mistaken for a place to fill.
        auto* item = new QListWidgetItem(stop.lines.empty()
                                             ? stop.message
                                             : QStringLiteral("Line %1: %2").arg(stop.lines.front() + 1).arg(stop.message),
                                         lstStops);
        // A message that leads nowhere is still listed, with -1 so that activating it does
        // nothing.
        item->setData(Qt::UserRole, stop.lines.empty() ? -1 : stop.lines.front());
        for (std::size_t i = 1; i < stop.lines.size(); ++i) {
            auto* more = new QListWidgetItem(QStringLiteral("Line %1: %2").arg(stop.lines[i] + 1).arg(stop.message), lstStops);
            more->setData(Qt::UserRole, stop.lines[i]);
        }
    }
    lstStops->setVisible(lstStops->count() > 0);
    // At most four entries show without scrolling, which leaves the room to the transcript: seven
    // entries 18 pixels high give 18 * 4 + 6 = 78.
    lstStops->setMaximumHeight(lstStops->sizeHintForRow(0) * std::min(lstStops->count(), 4) + 6);
}

} // namespace run

// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS menu: running the edited text, recording a DOS session, the DOS shell.
#include "frmBatEditor.h"
#include "platform/utf8text.h"
#include "platform/programname.h"

#include "editor/textpieces.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/processes.h"
#include "platform/ui.h"
#include "run/batchparameters.h"
#include "run/frmOutput.h"
#include "run/frmParams.h"
#include "run/runoutcome.h"
#include "run/parameterhistory.h"
#include "run/parameterprompt.h"
#include "run/recorder.h"
#include "run/runner.h"
#include "run/runspanel.h"
#include "run/runstatus.h"

#include <QAction>
#include <algorithm>
#include <memory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace {

using platform::fromUtf8;

} // namespace

void frmBatEditor::showRunsPanel(bool on)
{
    runsPanel()->setClosedByUser(!on);
    m_runsPanel->setVisible(on);
}

void frmBatEditor::RunBatchFile(bool blnShowEditButton)
{
    // One wait at a time.
    if (isBusy())
        return;
    // A jump to a missing label stops the batch half way; the user hears of it first.
    if (!CheckTargetsBeforeRun() || !confirmLineFeeds(true))
        return;
    QString parameters;
    bool pause = false;
    m_lastUppercase = true;
    if (!GetBatchParameters(blnShowEditButton, parameters, pause))
        return;
    startRun(parameters, pause, m_lastUppercase, blnShowEditButton);
}

void frmBatEditor::RunAgain(int index)
{
    if (isBusy())
        return;
    const run::Record* last = nullptr;
    if (index < 0)
        last = m_runner ? m_runner->lastRunOf(BatchFilename()) : nullptr;
    else if (m_runner && index < int(m_runner->runs().size()))
        last = &m_runner->runs()[std::size_t(index)];
    if (!last) {
        RunBatchFile(false);
        return;
    }
    if (last->file != BatchFilename()) {
        tell(QStringLiteral("That run was of %1, not of the file open now. Open it to run it again.")
                 .arg(last->file.isEmpty() ? QStringLiteral("an untitled text") : last->file));
        return;
    }
    if (!CheckTargetsBeforeRun() || !confirmLineFeeds(true))
        return;
    const run::Record again = *last;   // the list grows with the run
    startRun(again.parameters, again.pause, again.uppercase, false);
}

void frmBatEditor::startRun(const QString& parameters, bool pause, bool uppercase, bool runMode)
{
    if (refuseLiteralKeptByte(run::Runner::firstRunFilePath(DefaultPathName(), m_services.files->separator())))
        return;
    run::Request request;
    request.folder = DefaultPathName();
    request.documentFile = BatchFilename();
    request.parameters = parameters;
    request.pause = pause;
    request.uppercase = uppercase;
    request.text = [document = txtEditor->document()]() -> editor::Document::TextPieces {
        auto pieces = std::make_shared<editor::DocumentPieces>(document);
        return [pieces](QString& piece) { return pieces->next(piece); };
    };
    request.document = txtEditor->document();
    platform::BatchOutcome outcome;
    const bool ran = RunAndWait(request, outcome);
    // The parameters of a run are offered at the next prompt for this file; a run from the
    // shell's open leaves no trace in the settings.
    if (ran && !runMode && !parameters.isEmpty())
        run::rememberParameters(*m_services.settings, request.documentFile, parameters);
    if (ran && !m_closingAnyway)
        ShowRunOutcome(outcome, runMode, pause);
}

run::Runner& frmBatEditor::runner()
{
    if (!m_runner) {
        m_runner = new run::Runner(m_services, m_document, this);
        m_runStatus = new run::RunStatus(*m_runner, statusBar(), this);
        // The panel comes with a run, unless the user closed it.
        connect(m_runner, &run::Runner::runStarted, this, [this] {
            txtEditor->setMarks(editor::BatchEdit::MarkKind::RunStop, {});
            if (!m_runsPanel || !m_runsPanel->closedByUser())
                runsPanel()->show();
        });
        // The lines that the last run's messages name are marked beside the text, as they move.
        const auto markStops = [this](int index) {
            if (index == int(m_runner->runs().size()) - 1)
                txtEditor->setMarks(editor::BatchEdit::MarkKind::RunStop, run::stopMarks(m_runner->runs()[std::size_t(index)]));
        };
        connect(m_runner, &run::Runner::runEnded, this, markStops);
        connect(m_runner, &run::Runner::stopsMoved, this, markStops);
    }
    return *m_runner;
}

run::RunsPanel* frmBatEditor::runsPanel()
{
    if (!m_runsPanel) {
        m_runsPanel = new run::RunsPanel(runner(), this);
        addDockWidget(Qt::BottomDockWidgetArea, m_runsPanel);
        // A strip below the text, which stays the larger part of the window.
        resizeDocks({m_runsPanel}, {std::max(120, height() / 4)}, Qt::Vertical);
        connect(m_runsPanel, &run::RunsPanel::runAgainChosen, this, [this](int index) { RunAgain(index); });
        connect(m_runsPanel, &run::RunsPanel::lineChosen, this, [this](int line) { goToLine(line, 0); });
        // Also told while the window is being destroyed: nothing of frmBatEditor is touched.
        QAction* const view = m_actions.mnuViewRuns;
        QWidget* const window = this;
        connect(m_runsPanel, &QDockWidget::visibilityChanged, view,
                [view, dock = m_runsPanel, window] { view->setChecked(dock->isVisibleTo(window)); });
    }
    return m_runsPanel;
}

bool frmBatEditor::RunAndWait(const run::Request& request, platform::BatchOutcome& outcome)
{
    run::Runner& runs = runner();
    setBusy(true);
    m_runGoing = true;
    showStop(true);
    QString error;
    const run::Runner::Result result = runs.run(request, error);
    showStop(false);
    m_runGoing = false;
    if (result == run::Runner::Result::NotStarted && !m_closingAnyway)
        tell(error);
    setBusy(false);
    if (result != run::Runner::Result::Ran)
        return false;
    outcome = runs.runs().back().outcome;
    return true;
}

void frmBatEditor::clearRunOutcome()
{
    if (m_runStatus)
        m_runStatus->clearOutcome();
}

void frmBatEditor::showStop(bool shown)
{
    if (!m_cmdStop) {
        m_cmdStop = new QPushButton(QStringLiteral("Stop"), statusBar());
        m_cmdStop->setObjectName(QStringLiteral("cmdStop"));
        m_cmdStop->setToolTip(QStringLiteral("Stops the batch file and every program it started"));
        m_cmdStop->setFocusPolicy(Qt::NoFocus);
        statusBar()->addPermanentWidget(m_cmdStop);
        connect(m_cmdStop, &QPushButton::clicked, this, [this] {
            m_cmdStop->setEnabled(false);
            m_runStatus->pause();
            statusBar()->showMessage(QStringLiteral("Stopping the run..."));
            m_runner->stop();
        });
    }
    m_cmdStop->setEnabled(shown);
    m_cmdStop->setVisible(shown);
}

bool frmBatEditor::CloseDuringWait()
{
    // One question at a time: a further request (File > Exit, a signal) waits for its answer.
    if (m_askingClose)
        return false;
    const bool run = m_runGoing;
    QStringList buttons{QStringLiteral("Wait")};
    if (run)
        buttons << QStringLiteral("Stop");
    buttons << QStringLiteral("Close anyway");
    m_askingClose = true;
    const int answer = m_services.messages->choose(
        this,
        run ? QStringLiteral("A batch file is running. Quillan closes when it ends.")
            : QStringLiteral("A DOS session is being recorded. Quillan closes when it ends."),
        buttons, 0, 0, platform::mb::Question, QString::fromLatin1(platform::ProgramName));
    m_askingClose = false;
    const QString chosen = buttons.value(answer, buttons.first());
    if (!isBusy())
        return true;   // it ended while the question was open
    if (chosen == QLatin1String("Close anyway"))
        return true;
    if (chosen == QLatin1String("Stop") && m_runGoing) {
        m_runStatus->pause();
        statusBar()->showMessage(QStringLiteral("Stopping the run..."));
        if (m_cmdStop)
            m_cmdStop->setEnabled(false);
        m_runner->stop();
    }
    m_closeAfterWait = true;
    return false;
}

void frmBatEditor::ShowRunOutcome(const platform::BatchOutcome& outcome, bool runMode, bool pause)
{
    const run::OutcomeReport report = run::reportOutcome(outcome);
    m_runStatus->showOutcome(report.status);
    if (!outcome.captured) {
        if (!report.message.isEmpty())
            tell(report.message);
        return;
    }
    // No terminal showed the run: its output is shown here, with how it ended.
    if (!m_output)
        m_output = new run::frmOutput(this);
    m_output->setRun(report.status, report.message, m_runner->runs().back().transcript,
                     m_runner->runs().back().transcriptCut);
    if (runMode) {
        // The program ends after a run from the command line. Its output waits to be read when
        // the pause trailer would have waited, or when something went wrong.
        if (pause || !report.message.isEmpty())
            m_output->exec();
        return;
    }
    m_output->show();
    m_output->raise();
}

bool frmBatEditor::GetBatchParameters(bool blnShowEditButton, QString& parameters, bool& pause)
{
    const run::PromptAnswer answer =
        run::askBeforeRun(this, *m_services.settings, text(), BatchFilename(), blnShowEditButton);
    mblnOptionFound = answer.optionFound;
    if (answer.editChosen)
        gblnShowEditor = true;
    parameters = answer.parameters;
    pause = answer.pause;
    if (answer.go)
        m_lastUppercase = answer.uppercase;
    return answer.go;
}

bool frmBatEditor::ShellWait(const QString& CommandLine)
{
    setBusy(true);
    QString error;
    const bool started = m_recorder.startAndWait(CommandLine, error);
    if (!started)
        tell(error);
    setBusy(false);
    return started;
}

void frmBatEditor::setBusy(bool busy)
{
    m_busyDepth += busy ? 1 : -1;
    const bool idle = m_busyDepth == 0;
    m_actions.mnuRecRun->setEnabled(idle);
    m_actions.mnuRecRunAgain->setEnabled(idle);
    m_actions.mnuRecStart->setEnabled(idle);
    if (idle && m_closeAfterWait) {
        m_closeAfterWait = false;
        // Queued, so that the command that waited finishes (and deletes its file) first.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void frmBatEditor::DosSessionRecord()
{
    if (isBusy())
        return;
    QString error;
    const std::optional<QString> recording = m_recorder.newRecordingFile(BatchFilename(), error);
    if (!recording) {
        tell(error);
        return;
    }
    // Closed meanwhile: the recording is not the window's to read any more.
    if (!ShellPelnor(*recording) || m_closingAnyway)
        return;
    if (txtEditor->document()->isEmpty())
        setText(run::Recorder::header());
    // Once the recording file is gone the recorded lines live only in the editor: the document
    // takes lines read from a file not its own as unsaved text like any other.
    ReadBatchFileIntoEditor(*recording);
    m_recorder.discard(*recording);
}

bool frmBatEditor::ShellPelnor(const QString& strTempFilename)
{
    QString error;
    const QString commandLine = m_recorder.commandLine(strTempFilename, error);
    if (commandLine.isEmpty()) {
        tell(error);
        return false;
    }
    return ShellWait(commandLine);
}

void frmBatEditor::mnuDOSShell()
{
    std::string error;
    if (!m_services.processes->startShell(*m_services.env, error))
        tell(fromUtf8(error));
}

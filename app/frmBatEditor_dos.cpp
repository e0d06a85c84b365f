// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS menu: running the edited text, recording a DOS session, the DOS shell.
#include "frmBatEditor.h"
#include "platform/utf8text.h"
#include "platform/programname.h"

#include "directives/batchoptions.h"
#include "editor/textpieces.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/processes.h"
#include "platform/ui.h"
#include "run/batchparameters.h"
#include "run/frmOutput.h"
#include "run/frmParams.h"
#include "run/runoutcome.h"
#include "run/runcommand.h"
#include "run/parameterhistory.h"
#include "run/runner.h"
#include "run/runspanel.h"
#include "run/runstatus.h"

#include <QAction>
#include <algorithm>
#include <memory>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace {

const QString RecordingHeader = QStringLiteral("@Echo Off\r\nRem Title Quillan Recorded Batch File\r\n");

using platform::fromUtf8;
using platform::toUtf8;

} // namespace

void frmBatEditor::wireDosMenu()
{
    connect(m_actions.mnuRecRun, &QAction::triggered, this, [this] { RunBatchFile(false); });
    connect(m_actions.mnuDOSShell, &QAction::triggered, this, &frmBatEditor::mnuDOSShell);
    connect(m_actions.mnuRecStart, &QAction::triggered, this, &frmBatEditor::DosSessionRecord);
    connect(m_actions.mnuRecRunAgain, &QAction::triggered, this, [this] { RunAgain(); });
    m_actions.mnuViewRuns->setCheckable(true);
    connect(m_actions.mnuViewRuns, &QAction::triggered, this, [this](bool on) {
        runsPanel()->setClosedByUser(!on);
        m_runsPanel->setVisible(on);
    });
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
    if (refuseLiteralKeptByte(fromUtf8(run::runFilePath(toUtf8(DefaultPathName()), m_services.files->separator(), 1))))
        return;
    run::Request request;
    request.folder = DefaultPathName();
    request.documentFile = BatchFilename();
    request.parameters = parameters;
    request.pause = pause;
    request.uppercase = uppercase;
    request.text = [document = txtEditor->document()]() -> editor::Document::TextPieces {
        auto pieces = std::make_shared<editortext::DocumentPieces>(document);
        return [pieces](QString& piece) { return pieces->next(piece); };
    };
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
            txtEditor->setMarkedLines({}, QString());
            if (!m_runsPanel || !m_runsPanel->closedByUser())
                runsPanel()->show();
        });
        // The lines that the run's messages name are marked beside the text.
        connect(m_runner, &run::Runner::runEnded, this, [this](int index) {
            std::vector<int> lines;
            QStringList messages;
            for (const run::Stop& stop : m_runner->runs()[std::size_t(index)].stops) {
                lines.insert(lines.end(), stop.lines.begin(), stop.lines.end());
                messages << stop.message;
            }
            txtEditor->setMarkedLines(lines, QStringLiteral("Where the last run stopped:\n") + messages.join(u'\n'));
        });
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
        m_output = new frmOutput(this);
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
    parameters.clear();
    pause = false;
    // The text is read once; the directives are read from it.
    const QString body = text();
    run::Directives d;
    d.title = directives::ReadBatchOption(body, directives::TitleTag, d.found);
    d.usage = directives::ReadBatchOption(body, directives::UsageTag, d.found);
    d.pause = directives::ReadBatchOption(body, directives::PauseTag, d.found);
    mblnOptionFound = d.found;
    if (run::hasParameterReference(body))
        d.uppercase = directives::ReadBatchOption(body, directives::UppercaseTag, mblnOptionFound);

    const run::Prompt prompt = run::choosePrompt(body, d, blnShowEditButton);
    if (prompt.kind == run::Prompt::None)
        return true;

    frmParams dlg(this);
    dlg.apply(prompt);
    if (prompt.kind == run::Prompt::Parameters)
        dlg.offerParameters(run::loadParameters(*m_services.settings, BatchFilename()));
    connect(&dlg, &frmParams::editChosen, this, [this] { gblnShowEditor = true; });
    dlg.exec();
    if (!dlg.OK())
        return false;
    if (prompt.kind == run::Prompt::Parameters)
        parameters = dlg.Text();
    pause = dlg.pauseTicked();
    m_lastUppercase = dlg.upperTicked();
    return true;
}

bool frmBatEditor::ShellWait(const QString& CommandLine)
{
    setBusy(true);
    std::string error;
    const bool started = m_services.processes->startAndWait(toUtf8(CommandLine), std::string(), error);
    if (!started)
        tell(fromUtf8(error));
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
    std::string folder, error;
    if (!m_services.processes->tempFolder(*m_services.env, folder, error)) {
        tell(fromUtf8(error));
        return;
    }
    // A name nobody has yet, in our own folder: the recorder makes the file new, so what it
    // leaves there is its recording alone, never a file of the user's nor the document's own.
    const char separator = m_services.files->separator();
    std::string recording;
    do
        recording = run::recordingFilePath(folder, separator, QRandomGenerator::system()->generate64());
    while (m_services.files->exists(recording) || fromUtf8(recording) == BatchFilename());
    // Closed meanwhile: the recording is not the window's to read any more.
    if (!ShellPelnor(fromUtf8(recording)) || m_closingAnyway)
        return;

    if (txtEditor->document()->isEmpty())
        setText(RecordingHeader);
    // Once the recording file is gone the recorded lines live only in the editor: the document
    // takes lines read from a file not its own as unsaved text like any other.
    ReadBatchFileIntoEditor(fromUtf8(recording));
    m_services.files->remove(recording);
}

bool frmBatEditor::ShellPelnor(const QString& strTempFilename)
{
    platform::FileSystem& fs = *m_services.files;
    const std::string program = fs.programDir() + fs.separator() + m_services.processes->programFileName("Pelnor");
    if (!fs.exists(program)) {
        tell(QStringLiteral("The recorder \"%1\" was not found. It records a DOS session and must lie in the "
                            "folder of this program.")
                 .arg(fromUtf8(program)));
        return false;
    }
    return ShellWait(fromUtf8(run::recorderCommandLine(program, toUtf8(strTempFilename))));
}

void frmBatEditor::mnuDOSShell()
{
    std::string error;
    if (!m_services.processes->startShell(*m_services.env, error))
        tell(fromUtf8(error));
}

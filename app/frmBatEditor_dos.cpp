// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS menu: running the edited text, recording a DOS session, the DOS shell.
#include "frmBatEditor.h"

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

#include <QAction>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace {

const QString RecordingHeader = QStringLiteral("@Echo Off\r\nRem Title Quillan Recorded Batch File\r\n");

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }
std::string toUtf8(const QString& text) { return text.toStdString(); }

} // namespace

void frmBatEditor::wireDosMenu()
{
    connect(m_actions.mnuRecRun, &QAction::triggered, this, [this] { RunBatchFile(false); });
    connect(m_actions.mnuDOSShell, &QAction::triggered, this, &frmBatEditor::mnuDOSShell);
    connect(m_actions.mnuRecStart, &QAction::triggered, this, &frmBatEditor::DosSessionRecord);
}

void frmBatEditor::RunBatchFile(bool blnShowEditButton)
{
    // One wait at a time.
    if (isWaiting())
        return;
    // A jump to a missing label stops the batch half way; the user hears of it first.
    if (!CheckTargetsBeforeRun() || !confirmLineFeeds(true))
        return;
    QString parameters;
    bool pause = false;
    if (!GetBatchParameters(blnShowEditButton, parameters, pause))
        return;

    // The run copy goes into a file that this run makes itself, under the first free name: a
    // file of the user's, or another instance's run copy, is never written over or deleted.
    // It is not a save: the document keeps its modified state.
    const std::string folder = toUtf8(DefaultPathName());
    if (refuseLiteralKeptByte(fromUtf8(run::runFilePath(folder, m_services.files->separator(), 1))))
        return;
    std::string runFile;
    std::optional<editor::FileError> error;
    // The trailer announces the end with this run's own token, which the batch's own output
    // cannot hold.
    const std::string token = run::newRunToken();
    for (int attempt = 1; attempt <= run::RunFileNames; ++attempt) {
        runFile = run::runFilePath(folder, m_services.files->separator(), attempt);
        editortext::DocumentPieces pieces(txtEditor->document());
        error = m_document.writeNewCopy(fromUtf8(runFile), [&pieces](QString& piece) { return pieces.next(piece); },
                                        pause, pause ? token : std::string());
        if (!error || error->kind != editor::FileError::Exists)
            break;
    }
    if (error) {
        if (error->kind == editor::FileError::Exists)
            tell(QStringLiteral("There is no free name for the run file in %1: %2 to %3 are all there. "
                                "Nothing was run.")
                     .arg(fromUtf8(folder), QStringLiteral("quillan.bat"),
                          QStringLiteral("quillan%1.bat").arg(run::RunFileNames)));
        else
            tell(error->message);
        return;   // there is nothing to start or delete
    }
    platform::BatchRun batch;
    batch.commandLine = run::runCommandLine(runFile, toUtf8(parameters));
    batch.endMarker = pause ? run::endMarker(token) : "";
    batch.runFile = runFile;
    platform::BatchOutcome outcome;
    const bool ran = RunAndWait(batch, outcome);
    // A run let go on while the program closes removes its run file itself, once it has ended.
    if (!outcome.letGo)
        m_services.files->remove(runFile);
    if (ran && !m_closingAnyway)
        ShowRunOutcome(outcome, blnShowEditButton, pause);
}

bool frmBatEditor::RunAndWait(const platform::BatchRun& batch, platform::BatchOutcome& outcome)
{
    setWaiting(true);
    m_runGoing = true;
    showStop(true);
    std::string error;
    const bool started = m_services.processes->runBatch(batch, outcome, error);
    showStop(false);
    m_runGoing = false;
    if (!started && !m_closingAnyway)
        tell(fromUtf8(error));
    setWaiting(false);
    return started;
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
            statusBar()->showMessage(QStringLiteral("Stopping the run..."));
            m_services.processes->stopRun();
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
        buttons, 0, 0, platform::mb::Question, QStringLiteral("Quillan"));
    m_askingClose = false;
    const QString chosen = buttons.value(answer, buttons.first());
    if (!isWaiting())
        return true;   // it ended while the question was open
    if (chosen == QLatin1String("Close anyway"))
        return true;
    if (chosen == QLatin1String("Stop") && m_runGoing) {
        statusBar()->showMessage(QStringLiteral("Stopping the run..."));
        if (m_cmdStop)
            m_cmdStop->setEnabled(false);
        m_services.processes->stopRun();
    }
    m_closeAfterWait = true;
    return false;
}

void frmBatEditor::ShowRunOutcome(const platform::BatchOutcome& outcome, bool runMode, bool pause)
{
    const run::OutcomeReport report = run::reportOutcome(outcome);
    statusBar()->showMessage(report.status);
    if (!outcome.captured) {
        if (!report.message.isEmpty())
            tell(report.message);
        return;
    }
    // No terminal showed the run: its output is shown here, with how it ended.
    if (!m_output)
        m_output = new frmOutput(this);
    m_output->setRun(report.status, report.message,
                     run::outputText(outcome.output, m_document.codePage().name()), outcome.outputCut);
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
    connect(&dlg, &frmParams::editChosen, this, [this] { gblnShowEditor = true; });
    dlg.exec();
    if (!dlg.OK())
        return false;
    if (prompt.kind == run::Prompt::Parameters)
        parameters = dlg.Text();
    pause = dlg.pauseTicked();
    return true;
}

bool frmBatEditor::ShellWait(const QString& CommandLine)
{
    setWaiting(true);
    std::string error;
    const bool started = m_services.processes->startAndWait(toUtf8(CommandLine), std::string(), error);
    if (!started)
        tell(fromUtf8(error));
    setWaiting(false);
    return started;
}

void frmBatEditor::setWaiting(bool waiting)
{
    m_waitDepth += waiting ? 1 : -1;
    const bool idle = m_waitDepth == 0;
    m_actions.mnuRecRun->setEnabled(idle);
    m_actions.mnuRecStart->setEnabled(idle);
    if (idle && m_closeAfterWait) {
        m_closeAfterWait = false;
        // Queued, so that the command that waited finishes (and deletes its file) first.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void frmBatEditor::DosSessionRecord()
{
    if (isWaiting())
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

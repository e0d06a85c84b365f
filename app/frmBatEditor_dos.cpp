// The DOS menu: running the edited text, recording a DOS session, the DOS shell.
#include "frmBatEditor.h"

#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/processes.h"
#include "platform/ui.h"
#include "run/batchparameters.h"
#include "run/frmParams.h"
#include "run/runcommand.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

const QString AppTitle = QStringLiteral("Quillan");
const QString RecordingHeader = QStringLiteral("@Echo Off\r\nRem Title Quillan Recorded Batch File\r\n");

QString s(const std::string& text) { return QString::fromStdString(text); }
std::string s(const QString& text) { return text.toStdString(); }

} // namespace

void frmBatEditor::wireDosMenu()
{
    connect(findAction("mnuRecRun"), &QAction::triggered, this, [this] { RunBatchFile(false); });
    connect(findAction("mnuDOSShell"), &QAction::triggered, this, [this] { mnuDOSShell(); });
    connect(findAction("mnuRecStart"), &QAction::triggered, this, [this] { DosSessionRecord(); });
}

void frmBatEditor::RunBatchFile(bool blnShowEditButton)
{
    // The run file and the recording file have fixed names: one wait at a time.
    if (isWaiting())
        return;
    const std::string runFile =
        run::runFilePath(s(DefaultPathName()), m_services.files->separator(), s(BatchFilename()));
    QString parameters;
    bool pause = false;
    if (!GetBatchParameters(blnShowEditButton, parameters, pause))
        return;

    // A run copy is not a save: the document keeps its modified state, or a later close would
    // discard unsaved text without asking.
    const bool wasDirty = mblnDirty;
    const bool written = WriteBatchFile(s(runFile), pause);
    mblnDirty = wasDirty;
    if (!written)
        return;   // the user has seen why; there is nothing to start or delete
    ShellWait(s(run::runCommandLine(runFile, s(parameters))));
    m_services.files->remove(runFile);
}

bool frmBatEditor::GetBatchParameters(bool blnShowEditButton, QString& parameters, bool& pause)
{
    parameters.clear();
    pause = false;
    mblnOptionFound = false;
    run::Directives d;
    d.title = ReadBatchOption(run::TitleTag);
    d.usage = ReadBatchOption(run::UsageTag);
    d.pause = ReadBatchOption(run::PauseTag);
    d.found = mblnOptionFound;
    const QString body = text();
    if (run::hasParameterReference(body))
        d.uppercase = ReadBatchOption(run::UppercaseTag);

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
    const bool started = m_services.processes->startAndWait(s(CommandLine), std::string(), error);
    if (!started)
        m_services.messages->show(this, s(error), platform::mb::OkOnly, AppTitle);
    setWaiting(false);
    return started;
}

void frmBatEditor::setWaiting(bool waiting)
{
    m_waitDepth += waiting ? 1 : -1;
    const bool idle = m_waitDepth == 0;
    for (const char* name : {"mnuRecRun", "mnuRecStart"})
        if (QAction* a = findAction(name))
            a->setEnabled(idle);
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
        m_services.messages->show(this, s(error), platform::mb::OkOnly, AppTitle);
        return;
    }
    const std::string recording = run::recordingFilePath(folder, m_services.files->separator());
    if (!ShellPelnor(s(recording)))
        return;

    const QString before = text();
    const bool wasDirty = mblnDirty;
    if (before.isEmpty())
        setText(RecordingHeader);
    ReadBatchFileIntoEditor(s(recording));
    m_services.files->remove(recording);
    // Once the recording file is gone the recorded lines live only in the editor: they are
    // unsaved text like any other.
    mblnDirty = wasDirty || text() != before;
}

bool frmBatEditor::ShellPelnor(const QString& strTempFilename)
{
    platform::FileSystem& fs = *m_services.files;
    const std::string program = fs.programDir() + fs.separator() + m_services.processes->programFileName("Pelnor");
    if (!fs.exists(program)) {
        m_services.messages->show(this,
                                  QStringLiteral("The recorder \"%1\" was not found. It records a DOS session "
                                                 "and must lie in the folder of this program.")
                                      .arg(s(program)),
                                  platform::mb::OkOnly, AppTitle);
        return false;
    }
    return ShellWait(s(run::recorderCommandLine(program, s(strTempFilename))));
}

void frmBatEditor::mnuDOSShell()
{
    std::string error;
    if (!m_services.processes->startShell(*m_services.env, error))
        m_services.messages->show(this, s(error), platform::mb::OkOnly, AppTitle);
}

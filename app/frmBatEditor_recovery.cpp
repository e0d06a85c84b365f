// SPDX-License-Identifier: GPL-3.0-or-later
// Crash recovery: a few seconds after the last change (and every so often while changes go on)
// the unsaved text goes to this window's recovery file; a clean save or close removes it. At the
// start, the files that editors which ended without either left behind are offered in turn.
#include "frmBatEditor.h"
#include "platform/programname.h"

#include "editor/bulkload.h"
#include "editor/codepageswitch.h"
#include "platform/environment.h"
#include "platform/privatefiles.h"
#include "platform/ui.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>

namespace {

const QString AppTitle = QString::fromLatin1(platform::ProgramName);
// The pause after the last change; and the longest a change waits while typing goes on.
constexpr int QuietMs = 2000;
constexpr int LongestMs = 10000;

enum Answer { Recover, Discard, Later };

} // namespace

void frmBatEditor::wireRecovery()
{
    const std::string folder = platform::recoveryFolder(*m_services.env);
    if (folder.empty())
        return;
    m_recovery = std::make_unique<editor::recovery::Writer>(folder);
    tmrRecovery = new QTimer(this);
    tmrRecovery->setObjectName(QStringLiteral("tmrRecovery"));
    tmrRecovery->setSingleShot(true);
    tmrRecovery->setInterval(QuietMs);
    connect(tmrRecovery, &QTimer::timeout, this, &frmBatEditor::writeRecovery);
    connect(txtEditor, &QPlainTextEdit::textChanged, this, &frmBatEditor::recoveryTextChanged);
}

void frmBatEditor::recoveryTextChanged()
{
    if (!m_recovery || !isDirty())
        return;
    if (!tmrRecovery->isActive()) {
        m_recoveryWaiting.start();
        tmrRecovery->start();
    } else if (m_recoveryWaiting.elapsed() < LongestMs - QuietMs) {
        tmrRecovery->start();
    }
}

void frmBatEditor::writeRecovery()
{
    if (!m_recovery || !isDirty())
        return;
    // The one copy made here is the widget's raw text, into the room the last one left where
    // the fast reader is there; the thread makes the editor text of it.
    editor::recovery::State state;
    state.fileName = BatchFilename();
    state.codePageNumber = codePageNumber();
    state.lineEnds = m_document.lineEnds();
    const QTextDocument* document = txtEditor->document();
    editor::RawReader reader(document, 0);
    if (reader.valid()) {
        state.text = m_recovery->takeSpare();
        state.text.resize(0);
        const int end = document->characterCount() - 1;   // the last separator is not text
        for (QStringView run = reader.next(end); !run.isEmpty(); run = reader.next(end))
            state.text.append(run);
    } else {
        state.text = document->toRawText();
    }
    m_recovery->save(std::move(state), m_document.codePage(), editor::recovery::Writer::Form::Widget);
}

void frmBatEditor::dropRecovery()
{
    if (!m_recovery)
        return;
    tmrRecovery->stop();
    m_recovery->remove();
}

void frmBatEditor::offerRecovery()
{
    if (!m_recovery)
        return;
    const std::string folder = platform::recoveryFolder(*m_services.env);
    for (const editor::recovery::Waiting& file : editor::recovery::waitingFiles(folder, m_recovery->path())) {
        QString message;
        const std::optional<editor::recovery::State> state = editor::recovery::read(*m_services.files, file, message);
        if (!state) {
            tell(message);
            continue;
        }
        const QString name = state->fileName.isEmpty() ? QStringLiteral("a new batch file") : state->fileName;
        const int answer = m_services.messages->choose(
            this,
            QStringLiteral("Quillan ended without saving the changes to %1. The text as it was then is kept in "
                           "%2.\n\nRecover opens that text (not yet saved), Discard deletes it, Later keeps it for "
                           "the next start.")
                .arg(name, QString::fromStdString(file.path)),
            {QStringLiteral("&Recover"), QStringLiteral("&Discard"), QStringLiteral("&Later")}, Recover, Later,
            platform::mb::Question, AppTitle);
        if (answer == Discard)
            editor::recovery::discard(file);
        if (answer != Recover)
            continue;
        restoreRecovered(*state);
        // This window's own recovery file holds the text before the one it came from goes.
        writeRecovery();
        m_recovery->flush();
        if (!m_recovery->path().empty())
            editor::recovery::discard(file);
        return;
    }
}

void frmBatEditor::restoreRecovered(const editor::recovery::State& state)
{
    setText(state.text);
    setBatchFilename(state.fileName);
    // The page the text was kept in, under the choice it was made by.
    m_document.setLineEnds(state.lineEnds);
    m_document.setModified(true);
    m_codePages->restore(state.codePageNumber, platform::CodePage(state.codePageName));
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The document (editor::Document) and its text in the editor: File > New, Open, Save and Save
// As, reading and writing the file, another program's change of it, and the bar of a file that
// opens read-only.
#include "frmBatEditor.h"
#include "platform/utf8text.h"
#include "platform/programname.h"

#include "editor/batchedit.h"
#include "editor/bulkload.h"
#include "editor/codepageswitch.h"
#include "editor/editortext.h"
#include "editor/linechanges.h"
#include "editor/paths.h"
#include "editor/standins.h"
#include "editor/textpieces.h"
#include "editor/undoaction.h"
#include "platform/codepage.h"
#include "platform/filesystem.h"
#include "platform/pathtext.h"
#include "platform/ui.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <new>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString AppTitle = QString::fromLatin1(platform::ProgramName);

using platform::fromUtf8;
std::string toPath(const QString& name) { return platform::pathBytes(name); }

} // namespace

void frmBatEditor::fileNew()
{
    if (SaveBatchFile(true) != platform::mb::Cancel)
        NewBatchFile();
}

void frmBatEditor::fileOpen()
{
    if (SaveBatchFile(true) == platform::mb::Cancel)
        return;
    dlgOpen.InitDir = DefaultPathName();
    if (!dlgOpen.ShowOpen(this))
        return;
    openChosenFile(dlgOpen.FileName);
}

// What Open does once the file is chosen; recent files and drops come this way too. A file that
// is there but cannot be read is told and not taken: as the document, it would be saved over
// with an empty text. A name with no file starts a new document under it.
bool frmBatEditor::openChosenFile(const QString& chosenName)
{
    // A name that came through a lossy decoding (the recent files, a drop) still names its file.
    const QString fileName = platform::systemName(chosenName);
    // Read in the code page chosen for the file last time; a file not taken leaves the
    // document's own.
    const QString numberBefore = codePageNumber();
    const platform::CodePage pageBefore = m_document.codePage();
    useRememberedCodePage(fileName);
    editor::ReadResult read = m_document.readLines(fileName, editor::Document::Reading::Open, editor::bound);
    if (!read && m_services.files->exists(toPath(fileName))) {
        m_codePages->restore(numberBefore, pageBefore);
        tell(read.error->message);
        return false;
    }
    setText(QString());
    setBatchFilename(fileName);
    if (!read) {
        m_document.setModified(false);
        m_readNotes = {};
        hideReadOnlyBar();
        return true;
    }
    try {
        placeRead(fileName, std::move(read));
    } catch (const std::bad_alloc&) {
        // Not the file's text under its name, which a save would write over the file.
        NewBatchFile();
        tell(QStringLiteral("%1 could not be opened: there is not enough memory for its text.").arg(fileName));
        return false;
    }
    return true;
}


void frmBatEditor::setBatchFilename(const QString& name)
{
    if (name != m_document.fileName()) {
        clearRunOutcome();
        txtEditor->setMarks(editor::BatchEdit::MarkKind::RunStop, {});
    }
    m_document.setFileName(name);
    m_watcher->watch(name);
    setWindowTitle(name.isEmpty() ? AppTitle : name + QStringLiteral(" - ") + AppTitle);
}

QString frmBatEditor::text() const { return editor::DocumentPieces(txtEditor->document()).all(); }

void frmBatEditor::setText(const QString& text) { setText(QString(text)); }

void frmBatEditor::setText(QString&& text) { setWidgetText(editor::toWidget(std::move(text))); }

void frmBatEditor::setWidgetText(QString&& text)
{
    // Emptying an empty editor is no change of the text.
    if (text.isEmpty() && txtEditor->document()->isEmpty())
        return;
    m_settingText = true;
    txtEditor->clearBookmarks();
    editor::setPlainText(txtEditor, std::move(text));
    editor::forgetLiterals(txtEditor->document());
    m_settingText = false;
    // The widget's own idea of modified follows the document's, so that an undo back to here
    // is seen.
    txtEditor->document()->setModified(m_document.isModified());
}

void frmBatEditor::replaceText(const QString& text) { replaceText(this->text(), text); }

void frmBatEditor::replaceText(const QString& oldText, const QString& text)
{
    // Only the lines that differ are replaced: on a large file a rewrite of a few lines stays
    // cheap, and its undo step holds those lines alone. Where the text's lines are not the
    // widget's, the whole text is replaced.
    QTextDocument* const document = txtEditor->document();
    const int caret = txtEditor->textCursor().position();
    QTextCursor cursor(document);
    // The new text is the reader's: its stand-ins go in unmarked.
    cursor.beginEditBlock();
    if (editor::linesAreBlocks(document, editor::lineCount(oldText))) {
        const editor::WidgetEdit edit = editor::editBetween(oldText, text);
        cursor.setPosition(edit.from);
        cursor.setPosition(edit.to, QTextCursor::KeepAnchor);
        editor::unmarkInsertFormat(cursor);
        cursor.insertText(edit.text);
    } else {
        cursor.select(QTextCursor::Document);
        editor::unmarkInsertFormat(cursor);
        cursor.insertText(editor::toWidget(text));
    }
    cursor.endEditBlock();
    cursor.setPosition(std::min(caret, document->characterCount() - 1));
    txtEditor->setTextCursor(cursor);
}

void frmBatEditor::NewBatchFile()
{
    setText(QString());
    setBatchFilename(QString());
    m_document.setModified(false);
    m_document.setLineEnds(editor::Form::CrLf);
    m_readNotes = {};
    hideReadOnlyBar();
    useRememberedCodePage(QString());
}

int frmBatEditor::SaveBatchFile(bool blnPrompt)
{
    if (!isDirty())
        return platform::mb::Ok;
    if (blnPrompt) {
        const int answer = m_services.messages->show(
            this, QStringLiteral("This batch file has been edited, do you want to save?"),
            platform::mb::YesNoCancel + platform::mb::Question, AppTitle);
        if (answer != platform::mb::Yes)
            return answer;
    }
    // A name that had no file when it was given may have one now, of another program's.
    if (!BatchFilename().isEmpty() && !m_document.knowsDiskFile() && !askReplace(BatchFilename()))
        return platform::mb::Cancel;
    const bool saved = BatchFilename().isEmpty() ? SaveAsBatchFile() : WriteBatchFile(BatchFilename(), false);
    // A save that did not happen must not let the caller discard the text.
    return saved ? platform::mb::Ok : platform::mb::Cancel;
}

bool frmBatEditor::SaveAsBatchFile()
{
    if (refuseBrokenLines())
        return false;
    dlgSaveAs.InitDir = DefaultPathName();
    dlgSaveAs.FileName = BatchFilename();
    // No to the question shows the dialog again, at the name chosen.
    do {
        if (!dlgSaveAs.ShowSave(this))
            return false;
    } while (!m_document.isOwnFile(dlgSaveAs.FileName) && !askReplace(dlgSaveAs.FileName));
    // Under its own name it is a save: the name stays as it was.
    if (!m_document.isOwnFile(dlgSaveAs.FileName))
        setBatchFilename(dlgSaveAs.FileName);
    return WriteBatchFile(BatchFilename(), false);
}

bool frmBatEditor::askReplace(const QString& fileName)
{
    if (!m_services.files->exists(toPath(fileName)))
        return true;
    return m_services.messages->show(this, QStringLiteral("%1 already exists. Replace it?").arg(fileName),
                                     platform::mb::YesNo + platform::mb::Exclamation + platform::mb::DefaultButton2,
                                     AppTitle)
        == platform::mb::Yes;
}

frmBatEditor::ChangeAnswer frmBatEditor::askAboutChange(bool beforeSave)
{
    const QString text =
        QStringLiteral("%1 was changed by another program since Quillan last read or saved it.\n\n%2")
            .arg(BatchFilename(),
                 beforeSave ? QStringLiteral("Reload it (Undo brings your text back), or keep your text and save it "
                                             "over the other program's change?")
                            : QStringLiteral("Reload it (Undo brings your text back), or keep your text (the next "
                                             "save asks once more before replacing the other program's change)?"));
    const int answer = m_services.messages->choose(
        this, text, {QStringLiteral("&Reload"), QStringLiteral("&Keep my text"), QStringLiteral("Cancel")}, 0, 2,
        platform::mb::Exclamation, AppTitle);
    return answer == 0 ? ChangeAnswer::Reload : answer == 1 ? ChangeAnswer::KeepText : ChangeAnswer::Cancel;
}

void frmBatEditor::CheckFileOnDisk()
{
    // One question at a time, and none while a run or a dialog has the user's attention.
    if (m_checkingFile || isBusy() || QApplication::activeModalWidget())
        return;
    m_checkingFile = true;
    switch (m_document.diskChange(false)) {
    case editor::Document::DiskChange::None:
        break;
    case editor::Document::DiskChange::Gone:
        m_document.keepText();
        // The text is all there is of the file now: closing asks before it is lost.
        m_document.setModified(true);
        tell(QStringLiteral("%1 is no longer on disk: another program deleted or moved it. Your text is kept and "
                            "marked as changed; Save writes the file again.")
                 .arg(BatchFilename()));
        break;
    case editor::Document::DiskChange::Changed:
        switch (askAboutChange(false)) {
        case ChangeAnswer::Reload:
            reloadFromDisk();
            break;
        case ChangeAnswer::KeepText:
            m_document.keepText();
            break;
        case ChangeAnswer::Cancel:
            break;
        }
        break;
    }
    m_checkingFile = false;
}

bool frmBatEditor::checkFileBeforeSave()
{
    if (m_document.diskChange(true) != editor::Document::DiskChange::Changed)
        return true;
    switch (askAboutChange(true)) {
    case ChangeAnswer::Reload:
        reloadFromDisk();
        return false;
    case ChangeAnswer::KeepText:
        return true;
    case ChangeAnswer::Cancel:
        break;
    }
    return false;
}

void frmBatEditor::reloadFromDisk()
{
    editor::ReadResult read = m_document.readLines(BatchFilename());
    if (!read) {
        tell(read.error->message);
        return;
    }
    const bool wasBroken = m_breaks.any();
    m_breaks = editor::breakLongLines(read.lines);
    replaceText(read.lines);
    if (m_breaks.any())
        showLongLinesBar();
    else if (wasBroken)
        hideReadOnlyBar();
    m_document.setLineEnds(read.lineEnds.form());
    m_document.linesRead(BatchFilename(), read.disk);
    updateFileStatus();
}

bool frmBatEditor::SaveAndExit()
{
    if (!isDirty())
        return true;
    return SaveBatchFile(true) != platform::mb::Cancel;
}

void frmBatEditor::ReadBatchFileIntoEditor(const QString& strFilename)
{
    // The document's own file is read in the code page chosen for it last time.
    if (strFilename == BatchFilename())
        useRememberedCodePage(strFilename);
    editor::ReadResult read = m_document.readLines(strFilename, editor::Document::Reading::Open, editor::bound);
    if (!read) {
        if (read.error->kind == editor::FileError::TooLarge)
            tell(read.error->message);
        return;
    }
    try {
        placeRead(strFilename, std::move(read));
    } catch (const std::bad_alloc&) {
        tell(QStringLiteral("%1 could not be read into the editor: there is not enough memory for its text.")
                 .arg(strFilename));
    }
}

void frmBatEditor::placeRead(const QString& strFilename, editor::ReadResult read)
{
    // A file saved with LF alone would read as one long line: the user decides, before it is
    // shown, whether its lines become CR LF lines.
    const bool ownFile = strFilename == BatchFilename();
    const bool binary = ownFile && read.notes.looksBinary();
    const bool convert =
        ownFile && !binary && read.lineEnds.form() == editor::Form::LfInside && AskConvertLineEnds(strFilename);
    // Lines read in the widget's form are no longer than a shown line and go into an empty
    // editor as they are.
    const bool empty = txtEditor->document()->isEmpty();
    if (read.inWidgetForm && (convert || !empty)) {
        read.lines = editor::fromWidget(read.lines);
        read.inWidgetForm = false;
    }
    if (read.inWidgetForm) {
        m_breaks = editor::Breaks();
        setWidgetText(std::move(read.lines));
    } else if (empty) {
        m_breaks = ownFile && !convert ? editor::breakLongLines(read.lines) : editor::Breaks();
        // The lines are wanted again only to convert their line ends.
        setText(convert ? QString(read.lines) : std::move(read.lines));
    } else {
        // Put after the text, which stays as it is, its literal characters marked (a new
        // assignment of the whole text would take them for stand-ins).
        QTextCursor end(txtEditor->document());
        end.movePosition(QTextCursor::End);
        const QString lines = u'\n' + editor::toWidget(read.lines);
        if (editor::mayHoldLiterals(txtEditor->document())) {
            end.beginEditBlock();
            editor::unmarkInsertFormat(end);
            end.insertText(lines);
            end.endEditBlock();
        } else {
            editor::insertText(end, lines);
        }
    }
    m_document.linesRead(strFilename, read.disk);
    if (ownFile) {
        m_document.setLineEnds(read.lineEnds.form());
        m_readNotes = read.notes;
        if (m_breaks.any())
            showLongLinesBar();
        else if (binary)
            showReadOnlyBar(read.notes.hasNul ? QStringLiteral("holds NUL bytes")
                                              : QStringLiteral("is mostly control characters"));
        else
            hideReadOnlyBar();
        if (convert) {
            // One step of undo: the file as read comes back with its line-end form, unmodified.
            const editor::Form form = read.lineEnds.form();
            const QString shown = text();
            QTextCursor step(txtEditor->document());
            step.beginEditBlock();
            replaceText(shown, shown.left(shown.size() - read.lines.size()) + editor::lfLinesToCrLf(read.lines));
            const auto setForm = [this](editor::Form f) {
                m_document.setLineEnds(f);
                updateFileStatus();
            };
            txtEditor->document()->appendUndoItem(new editor::UndoAction(
                this, [setForm, form] { setForm(form); }, [setForm] { setForm(editor::Form::CrLf); }));
            step.endEditBlock();
            m_document.setLineEnds(editor::Form::CrLf);
        }
        rememberRecent(strFilename);
        updateFileStatus();
        if (!binary)
            offerGuessedCodePage(read.pageGuess);
    }
}

void frmBatEditor::showReadOnlyBar(const QString& why)
{
    if (!m_readOnlyBar) {
        m_readOnlyBar = new QToolBar(this);
        m_readOnlyBar->setObjectName(QStringLiteral("barReadOnly"));
        m_readOnlyBar->setMovable(false);
        m_readOnlyBar->setFloatable(false);
        m_readOnlyBar->setContextMenuPolicy(Qt::PreventContextMenu);
        m_readOnlyBar->toggleViewAction()->setVisible(false);
        // The button first and the words after it, cut at the window's edge (the whole of them
        // in the tip): a bar that asked for the width of its words would widen the window past
        // the screen.
        auto* row = new QWidget(m_readOnlyBar);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* edit = new QToolButton(row);
        edit->setObjectName(QStringLiteral("cmdEditAnyway"));
        edit->setText(QStringLiteral("&Edit anyway"));
        rowLayout->addWidget(edit);
        m_readOnlyText = new QLabel(row);
        m_readOnlyText->setObjectName(QStringLiteral("lblReadOnly"));
        m_readOnlyText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        rowLayout->addWidget(m_readOnlyText, 1);
        m_readOnlyBar->addWidget(row);
        connect(edit, &QToolButton::clicked, this, [this] {
            hideReadOnlyBar();
            txtEditor->setFocus();
        });
        addToolBar(Qt::TopToolBarArea, m_readOnlyBar);
    }
    m_readOnlyText->setText(QStringLiteral("This file %1: it looks like a program or data, not a batch file. It is "
                                           "open read-only, so that nothing changes it by mistake. ")
                                .arg(why));
    m_readOnlyText->setToolTip(m_readOnlyText->text());
    m_readOnlyBar->show();
    txtEditor->setReadOnly(true);
    for (QAction* a : {m_actions.mnuEditCut, m_actions.mnuEditPaste, m_actions.mnuEditPasteFrom,
                       m_actions.mnuSearchReplace, m_actions.mnuOptionsBatch, m_actions.mnuRecStart})
        a->setEnabled(false);
}

void frmBatEditor::showLongLinesBar()
{
    showReadOnlyBar(QString());
    m_readOnlyText->setText(editor::explanation(m_breaks));
    m_readOnlyText->setToolTip(m_readOnlyText->text());
    // Edited, the broken lines would be saved broken.
    m_readOnlyBar->findChild<QToolButton*>(QStringLiteral("cmdEditAnyway"))->hide();
}

bool frmBatEditor::refuseBrokenLines()
{
    if (!m_breaks.any())
        return false;
    tell(QStringLiteral("%1 is shown with extra line breaks that are not in the file, so it cannot be written from "
                        "here. Nothing was written.")
             .arg(BatchFilename()));
    return true;
}

void frmBatEditor::hideReadOnlyBar()
{
    m_breaks = {};
    if (m_readOnlyBar) {
        m_readOnlyBar->hide();
        m_readOnlyBar->findChild<QToolButton*>(QStringLiteral("cmdEditAnyway"))->show();
    }
    if (!txtEditor->isReadOnly())
        return;
    txtEditor->setReadOnly(false);
    for (QAction* a : {m_actions.mnuEditCut, m_actions.mnuEditPasteFrom, m_actions.mnuSearchReplace,
                       m_actions.mnuOptionsBatch, m_actions.mnuRecStart})
        a->setEnabled(true);
    tmrClipboardTick();
}

bool frmBatEditor::confirmUntouchedBytes(const QString& fileName)
{
    if (!m_readNotes.firstLoneCrLine && !m_readNotes.ctrlZLine)
        return true;
    const QString what =
        m_readNotes.firstLoneCrLine
            ? QStringLiteral("line %1 ends in a carriage return alone (CR), and such line ends are written as CR LF")
                  .arg(m_readNotes.firstLoneCrLine)
            : QStringLiteral("a line break is added after the end-of-file mark (^Z) at the end of line %1")
                  .arg(m_readNotes.ctrlZLine);
    const int answer = m_services.messages->show(
        this,
        QStringLiteral("Saving changes bytes of %1 that you did not edit: %2.\n\nSave anyway? (OK saves anyway; "
                       "Cancel leaves the file as it is.)")
            .arg(fileName, what),
        platform::mb::OkCancel + platform::mb::Exclamation, AppTitle);
    if (answer != platform::mb::Ok)
        return false;
    m_readNotes.firstLoneCrLine = m_readNotes.ctrlZLine = 0;   // said once
    return true;
}

bool frmBatEditor::confirmLineFeeds(bool run)
{
    // A file kept with its LF line ends when it was read: the user was told then.
    if (m_document.lineEnds() == editor::Form::LfInside)
        return true;
    const std::vector<int> lines = editor::linesWithLineFeeds(txtEditor->document(), 1);
    if (lines.empty())
        return true;
    const int answer = m_services.messages->show(
        this,
        QStringLiteral("Line %1 holds a line feed (LF) inside it. The command interpreter reads it as a line break, "
                       "so what follows it on the line runs as a command of its own.\n\n%2 (OK %3; Cancel %4.)")
            .arg(lines.front() + 1)
            .arg(run ? QStringLiteral("Run anyway?") : QStringLiteral("Save anyway?"),
                 run ? QStringLiteral("runs anyway") : QStringLiteral("saves anyway"),
                 run ? QStringLiteral("runs nothing") : QStringLiteral("leaves the file as it is")),
        platform::mb::OkCancel + platform::mb::Exclamation, AppTitle);
    return answer == platform::mb::Ok;
}

bool frmBatEditor::refuseLiteralKeptByte(const QString& fileName, int from, int to)
{
    const std::optional<QChar> bad = editor::firstLiteralKeptByte(txtEditor->document(), from, to);
    if (!bad)
        return false;
    tell(QStringLiteral("The text holds the character \"%1\" (U+%2), which the code page %3 cannot store. Nothing "
                        "was written to %4.")
             .arg(*bad)
             .arg(bad->unicode(), 4, 16, QLatin1Char('0'))
             .arg(m_document.codePage().name(), fileName));
    return true;
}

bool frmBatEditor::AskConvertLineEnds(const QString& fileName)
{
    const int answer = m_services.messages->show(
        this,
        QStringLiteral("The lines of %1 end in LF alone, as files written on Linux do. Read as it is, the file is "
                       "one long line, and the command interpreter can miss its labels.\n\n"
                       "Convert it to CR LF lines? (Yes converts, and the file changes when you save it; No keeps "
                       "it as read.)")
            .arg(fileName),
        platform::mb::YesNo + platform::mb::Question, AppTitle);
    return answer != platform::mb::No;
}

bool frmBatEditor::WriteBatchFile(const QString& strFilename, bool blnWritePause)
{
    const bool ownFile = m_document.isOwnFile(strFilename);
    if (refuseBrokenLines() || refuseLiteralKeptByte(strFilename))
        return false;
    if (ownFile && (!checkFileBeforeSave() || !confirmLineFeeds(false) || !confirmUntouchedBytes(strFilename)))
        return false;
    // Written piece by piece from the widget: no copy of a large text.
    editor::DocumentPieces pieces(txtEditor->document());
    const auto next = [&pieces](QString& piece) { return pieces.next(piece); };
    if (const std::optional<editor::FileError> error = m_document.write(strFilename, next, blnWritePause)) {
        if (error->kind != editor::FileError::ReadOnly || !ownFile) {
            tell(error->message);
            return false;
        }
        const int answer = m_services.messages->choose(
            this, error->message + QStringLiteral("\n\nMake it writable and save it, or save the text under another name?"),
            {QStringLiteral("Make &writable"), QStringLiteral("Save &As..."), QStringLiteral("Cancel")}, 0, 2,
            platform::mb::Exclamation, AppTitle);
        if (answer == 1)
            return SaveAsBatchFile();
        if (answer != 0)
            return false;
        std::string why;
        if (!m_services.files->makeWritable(toPath(strFilename), why)) {
            tell(QStringLiteral("%1 could not be made writable: %2.").arg(strFilename, fromUtf8(why)));
            return false;
        }
        return WriteBatchFile(strFilename, blnWritePause);
    }
    if (ownFile) {
        m_readNotes = {};   // the file now holds what a save writes
        rememberRecent(strFilename);
        updateFileStatus();
    }
    return true;
}

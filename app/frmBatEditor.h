// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the widgets of the one open batch file, the menu bar, and the glue between
// the document and the subsystems. Its commands keep the names they are known by and hand the
// work to a collaborator; each file wires one:
//   frmBatEditor.cpp             the window itself: made, loaded, placed, shown and closed
//   frmBatEditor_menus.cpp       the menu bar as one table (captions, keys, help, commands)
//   frmBatEditor_document.cpp    editor::Document: File > New/Open/Save, reading and writing the
//                                file, another program's change, the read-only bar
//   frmBatEditor_edit.cpp        the editor widget's Edit commands: Undo/Redo, the clipboard,
//                                Copy To and Paste From
//   frmBatEditor_lines.cpp       editor/lineedit and blockfacts: comments, matching parentheses,
//                                bookmarks, blanks shown
//   frmBatEditor_view.cpp        the editor's display settings and the status bar (StatusFields)
//   frmBatEditor_recent.cpp      editor/recentfiles in the File menu, and dropped files
//   frmBatEditor_search.cpp      editor/search and frmFind: find, replace, go to line
//   frmBatEditor_codepage.cpp    editor::CodePageSwitch: Options > Code Page, the page offered
//   frmBatEditor_recovery.cpp    editor/recovery: the unsaved text kept, and the offer at start
//   frmBatEditor_folds.cpp       folding, and the Outline panel (frmOutline)
//   frmBatEditor_print.cpp       editor/printing: File > Print and Print Preview
//   frmBatEditor_directives.cpp  directives/: Options > Batch file and the directive reader
//   frmBatEditor_language.cpp    language/ and language/ui/: labels, Check Batch, Go to Label,
//                                Rename Label, Find References, the live check and Problems panel
//   frmBatEditor_run.cpp         run/: run::Runner and its Runs panel, run::Recorder, the DOS shell
//   frmBatEditor_help.cpp        help::Help and frmAbout: the Help menu, F1 and What's This
//   frmBatEditor_calls.cpp       other windows: New Window, the called file opened in one

#include "app/commandline.h"
#include "app/help.h"
#include "editor/batchedit.h"
#include "editor/document.h"
#include "editor/filewatcher.h"
#include "editor/frmFind.h"
#include "editor/longlines.h"
#include "editor/recovery.h"
#include "editor/search.h"
#include "editor/statusfields.h"
#include "platform/commondialog.h"
#include "platform/processes.h"
#include "platform/services.h"
#include "run/recorder.h"

#include <QElapsedTimer>
#include <optional>
#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QStringList>

namespace editor {
class MatchCounter;
}

class QAction;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QTimer;
class QToolBar;
namespace editor {
class CodePageSwitch;
}
namespace language {
class LabelTracker;
}
namespace run {
class frmOutput;
}
namespace language {
class frmOutline;
class Script;
class LiveCheck;
class ProblemsPanel;
}
namespace run {
class Runner;
class RunStatus;
class RunsPanel;
struct Request;
}

class frmBatEditor : public QMainWindow {
    Q_OBJECT
public:
    // commandLine: the text after the program's name, as the platform passes it.
    // startDir: the folder the program was started in, against which a relative file name
    // on the command line is resolved.
    frmBatEditor(const platform::Services& services, const QString& commandLine, const QString& startDir,
                 QWidget* parent = nullptr);
    // The same, with the command line already read (options and all).
    frmBatEditor(const platform::Services& services, const app::Parsed& command, const QString& startDir,
                 QWidget* parent = nullptr);
    ~frmBatEditor() override;

    // The load step. Runs before the window is first shown; returns false when the program is
    // to end at once without showing it.
    bool Load();

    // Set by the "Edit Bat File" button of the parameters dialog.
    bool gblnShowEditor = false;

    // The menu commands, by the names their objects carry.
    struct Actions {
        QAction* mnuFileNew = nullptr;
        QAction* mnuFileNewWindow = nullptr;
        QAction* mnuFileOpen = nullptr;
        QAction* mnuFileOpenCalled = nullptr;
        QAction* mnuFileSave = nullptr;
        QAction* mnuFileSaveAs = nullptr;
        QAction* mnuFilePrint = nullptr;
        QAction* mnuFilePrintPreview = nullptr;
        QAction* mnuFileExit = nullptr;
        QAction* mnuEditUndo = nullptr;
        QAction* mnuEditRedo = nullptr;
        QAction* mnuEditCopy = nullptr;
        QAction* mnuEditCut = nullptr;
        QAction* mnuEditPaste = nullptr;
        QAction* mnuEditAll = nullptr;
        QAction* mnuEditCopyTo = nullptr;
        QAction* mnuEditPasteFrom = nullptr;
        QAction* mnuEditComment = nullptr;
        QAction* mnuSearchFind = nullptr;
        QAction* mnuSearchFindNext = nullptr;
        QAction* mnuSearchFindPrevious = nullptr;
        QAction* mnuSearchReplace = nullptr;
        QAction* mnuSearchGoTo = nullptr;
        QAction* mnuSearchMatch = nullptr;
        QAction* mnuSearchRenameLabel = nullptr;
        QAction* mnuSearchReferences = nullptr;
        QAction* mnuSearchBookmark = nullptr;
        QAction* mnuSearchNextBookmark = nullptr;
        QAction* mnuSearchPreviousBookmark = nullptr;
        QAction* mnuViewLineNumbers = nullptr;
        QAction* mnuViewCurrentLine = nullptr;
        QAction* mnuViewStatusBar = nullptr;
        QAction* mnuViewRuns = nullptr;
        QAction* mnuViewBlanks = nullptr;
        QAction* mnuViewFoldAll = nullptr;
        QAction* mnuViewUnfoldAll = nullptr;
        QAction* mnuViewOutline = nullptr;
        QAction* mnuViewProblems = nullptr;
        QAction* mnuOptionsBatch = nullptr;
        QAction* mnuOptionsFont = nullptr;
        QAction* mnuOptionsWordWrap = nullptr;
        QAction* mnuOptionsZoomIn = nullptr;
        QAction* mnuOptionsZoomOut = nullptr;
        QAction* mnuOptionsZoomReset = nullptr;
        QAction* mnuOptionsCommentColons = nullptr;
        QAction* mnuOptionsChecks = nullptr;
        QAction* mnuRecRun = nullptr;
        QAction* mnuDOSShell = nullptr;
        QAction* mnuRecStart = nullptr;
        QAction* mnuRecCheck = nullptr;
        QAction* mnuRecLabel = nullptr;
        QAction* mnuRecRunAgain = nullptr;
        QAction* mnuHelpContents = nullptr;
        QAction* mnuHelpSearch = nullptr;
        QAction* mnuHelpAbout = nullptr;
        QAction* mnuHelpWord = nullptr;
    };
    const Actions& actions() const { return m_actions; }

    // --- the document ---
    editor::Document& document() { return m_document; }
    const editor::Document& document() const { return m_document; }
    QString BatchFilename() const { return m_document.fileName(); }
    void setBatchFilename(const QString& name);
    QString DefaultPathName() const { return m_document.folder(); }
    // The editor text: lines joined by CR LF.
    QString text() const;
    void setText(const QString& text);
    void setText(QString&& text);   // the same, reusing the text's buffer
    void setWidgetText(QString&& text);   // the same, the text in the widget's form
    // The same, as an edit of the user's: it can be undone and the caret stays where it was.
    void replaceText(const QString& text);
    // The same, given the text as it is now (so it is not read again).
    void replaceText(const QString& oldText, const QString& text);
    bool isDirty() const { return m_document.isModified(); }
    QPlainTextEdit* editor() const { return txtEditor; }
    editor::BatchEdit* batchEdit() const { return txtEditor; }

    // The batch directives of the text: a value as the reader finds it, and the four lines
    // rewritten as the Options dialog's OK does.
    QString ReadBatchOption(const QString& tag);
    // The values of several tags, from one reading of the text.
    QStringList ReadBatchOptions(const QStringList& tags);
    void WriteBatchOptions(const QString& title, const QString& usage, bool pause, bool uppercase);

    void NewBatchFile();
    int SaveBatchFile(bool blnPrompt);
    // Returns whether the document was written.
    bool SaveAsBatchFile();
    bool SaveAndExit();
    void ReadBatchFileIntoEditor(const QString& strFilename);
    // Whether a file with lone LF line ends is to become CR LF lines (the default answer).
    bool AskConvertLineEnds(const QString& fileName);
    // Returns whether the file was written (callers that start it need to know).
    bool WriteBatchFile(const QString& strFilename, bool blnWritePause);
    // Whether another program changed or removed the document's file: asked about (Reload,
    // Keep my text, Cancel) or told. Runs when the program gets the focus back from another,
    // and when the watch on the file tells of a change while it has it.
    void CheckFileOnDisk();

    // --- Edit menu ---
    void WriteSelection();
    void ReadSelection();

    // --- Search menu ---
    // Each takes what the Find dialog holds; without a text to find they open the dialog.
    void FindNext();
    void FindPrevious();
    void ReplaceOne();
    int ReplaceAll();
    // Lines and columns from 0; a line past the end is the last.
    void goToLine(int line, int column = 0);
    editor::frmFind* findDialog();

    // --- recent files, drops ---
    QStringList recentFiles() const { return m_recentFiles; }
    // Opens a file by its name, through the same unsaved-changes question as File > Open.
    void OpenFile(const QString& fileName);
    void OpenRecentFile(int index);

    editor::StatusFields* status() const { return m_status; }
    // The Outline panel; none until View > Outline first shows it.
    language::frmOutline* outline() const { return m_outline; }

    // --- other windows ---
    // Another window of the program, on the file (a new document for none). False, told, when
    // it could not be started.
    bool StartWindow(const QString& fileName);
    // The batch file the CALL or START at the caret names, in another window.
    void OpenCalledFile();

    // --- File > Print ---
    // The text as printed: the file's name and page numbers in each page's header, the
    // lines numbered and coloured. Returns whether it was printed.
    bool PrintBatchFile();
    void PrintPreview();
    // The same onto a printer already set up; the number of pages, 0 when it could not print.
    int printOnto(QPrinter& printer);

    // --- DOS menu ---
    void RunBatchFile(bool blnShowEditButton);
    // Runs the text again with the parameters, Uppercase and Pause of a run of this session (the
    // last of this file when index is -1), without asking; as Go batch when there is none.
    void RunAgain(int index = -1);
    // The runs of this session; made at the first run.
    run::Runner& runner();
    // Returns whether the process could be started; it has ended when this returns.
    bool ShellWait(const QString& CommandLine);
    void DosSessionRecord();
    // Returns whether the recorder could be started; it has ended when this returns.
    bool ShellPelnor(const QString& strTempFilename);
    // Options > Code Page: number "" for the system's page, else "437", "932"...
    void ChooseCodePage(const QString& number);
    // The text kept as it is, saved in another page from now on (B602's quick fix).
    void keepTextInCodePage(const QString& number);
    QString codePageNumber() const;
    // Check: every problem of the jumps and labels, listed, with a way to each line.
    void CheckBatch();
    // Go to Label: the caret to the line of a label chosen from a list.
    void GoToLabel();
    // Rename Label: the label at the caret (or a jump's) and every jump to it, in one step of Undo.
    void RenameLabel();
    // Find References: the jumps to the label at the caret, listed.
    void FindReferences();
    // The labels and jumps of the text, current.
    const language::Script& labels();
    // The check of the text as it is typed, and the panel that lists its problems.
    language::LiveCheck* liveCheck() const { return m_liveCheck; }
    language::ProblemsPanel* problemsPanel() const { return m_problemsPanel; }
    // A command keeps the event loop turning until it ends: a run or a recording waited for,
    // a Find or Replace through a large text. Runs, recordings and closing wait for it.
    bool isBusy() const { return m_busyDepth > 0; }

    // The file dialog objects, shared by the File and Edit commands.
    platform::CommonDialog dlgOpen;
    platform::CommonDialog dlgSaveAs;

    // The program's help, while this window lives.
    help::Help& help() { return m_help; }

    // The writer of this window's recovery file; none where the environment names no folder.
    editor::recovery::Writer* recoveryWriter() const { return m_recovery.get(); }
    // What the recovery timer does when it runs out: the unsaved text to the recovery file.
    void writeRecovery();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The menu bar's table (frmBatEditor_menus.cpp): the items made, then their commands joined.
    struct MenuTable;
    void buildMenus();
    void connectMenus();
    void setProgramIcon();
    // Shows a message in a box titled with the program's name.
    void tell(const QString& message);
    void HelpQuitOnClose();
    void restorePlacement();
    void correctFrame();
    void savePlacement();

    // File menu
    void fileNew();
    void fileOpen();
    // The file becomes the document, or a new document under its name when there is no such
    // file; false, told, when it is there but cannot be read.
    bool openChosenFile(const QString& fileName);
    // A file's lines just read, placed in the editor as ReadBatchFileIntoEditor does.
    void placeRead(const QString& strFilename, editor::ReadResult read);
    // "<name> already exists. Replace it?" for a file there that is not the document's own.
    bool askReplace(const QString& fileName);
    // Before the document's file is written: a change of another program's is asked about
    // once more. False: no save now.
    bool checkFileBeforeSave();
    enum class ChangeAnswer { Reload, KeepText, Cancel };
    ChangeAnswer askAboutChange(bool beforeSave);
    // The file's text as it is on disk now, in the document's code page, as one step of undo.
    void reloadFromDisk();
    editor::FileWatcher* m_watcher = nullptr;
    bool m_checkingFile = false;

    // Search menu
    // Find or Replace, starting with the selection when it is on one line.
    void startFind(bool replacing);
    void find(bool forward);
    void showFindResult(const editor::Match& match, bool forward, const QString& text);
    void mnuSearchGoTo();

    // View and the editor's options, recent files, drops, status bar
    void wireViewMenu();
    void applyEditorSettings();
    void showLineNumbers(bool on);
    void showCurrentLine(bool on);
    void showStatusBar(bool on);
    void useWordWrap(bool on);
    void putEditorSetting(const char* key, const QString& value);
    void chooseFont();
    void wireRecentFiles();
    void rememberRecent(const QString& fileName);
    void rebuildRecentMenu();
    void updateCaretStatus();
    void updateFileStatus();

    // Edit menu
    void mnuEditCopy();
    void mnuEditCut();
    void mnuEditPaste();
    void mnuEditAll();
    void tmrClipboardTick();
    // The selection as editor text, and its replacement by text in the widget's form.
    QString selectedText() const;
    void replaceSelection(const QString& widgetText);

    // Options menu
    void EditBatchOptions();
    bool mblnOptionFound = false;

    // DOS menu
    // Before a run: true to go on; false when a jump's label is missing and the user chose to
    // go to its line or to cancel.
    bool CheckTargetsBeforeRun();
    bool GetBatchParameters(bool blnShowEditButton, QString& parameters, bool& pause);
    bool m_lastUppercase = true;   // the Uppercase tick of the last prompt
    // Runs the text and waits for it, as ShellWait does, learning how it ended.
    bool RunAndWait(const run::Request& request, platform::BatchOutcome& outcome);
    run::Runner* m_runner = nullptr;
    run::Recorder m_recorder;
    run::RunStatus* m_runStatus = nullptr;
    run::RunsPanel* m_runsPanel = nullptr;   // made when first shown
    run::RunsPanel* runsPanel();
    void showRunsPanel(bool on);
    // After the questions: the run itself, and how it ended shown.
    void startRun(const QString& parameters, bool pause, bool uppercase, bool runMode);
    // The status bar's word on the last run goes when another file is opened.
    void clearRunOutcome();
    // The status bar line, and a message or the captured output when there is more to show.
    void ShowRunOutcome(const platform::BatchOutcome& outcome, bool runMode, bool pause);
    void mnuDOSShell();
    void setBusy(bool busy);
    // A close asked for during a wait: true to close now, the run going on in its window (or
    // stopped where it has none); false to close once the wait is over.
    bool CloseDuringWait();
    void showStop(bool shown);
    int m_busyDepth = 0;
    bool m_closeAfterWait = false;   // a close asked for during a wait, carried out after it
    bool m_runGoing = false;         // the wait is for a run (else for the recorder)
    bool m_closingAnyway = false;    // closing while the wait goes on: nothing more is read or shown
    bool m_askingClose = false;
    QPushButton* m_cmdStop = nullptr;

    // Help menu; F1 and What's This
    void mnuHelpContents();
    void mnuHelpSearch();
    void mnuHelpAbout();
    // Help on the batch command, variable or modifier at the caret.
    void mnuHelpWord();

    void wireEditMenu();
    void wireLabelCommands();
    // The live check: marks in the text, the Problems panel, the count in the status bar,
    // View > Problems and Options > Checks.
    void wireProblems();
    void showProblems();
    language::ProblemsPanel* makeProblemsPanel();
    void problemsPanelShown(bool on);
    void chooseChecks();
    language::LiveCheck* m_liveCheck = nullptr;
    language::ProblemsPanel* m_problemsPanel = nullptr;
    class QLabel* m_problemsStatus = nullptr;
    void wireCodePageMenu();
    // The document's code page: remembered for the file, else the system's.
    void useRememberedCodePage(const QString& fileName);
    void showCodePage();
    QMenu* m_codePageMenu = nullptr;
    void offerGuessedCodePage(const QString& number);
    QString m_offeredPage;   // the page the status bar offers to read the file in
    bool m_offerWired = false;
    editor::CodePageSwitch* m_codePages = nullptr;
    void wireHelpMenu();
    // Line commands: comment toggle, matching parenthesis, bookmarks, blanks shown.
    void wireLineCommands();
    void toggleComment();
    void useCommentColons(bool on);
    void goToMatchingParenthesis();
    void goToBookmark(bool forward);
    void showBlanks(bool on);
    // The label at the caret, or nothing (the user told why).
    std::optional<QString> labelAtCaret();

    void wireFolding();
    // The Outline panel, made when first shown and brought up to date while it is shown.
    void showOutline(bool shown);
    void refreshOutline();
    language::frmOutline* m_outline = nullptr;
    QTimer* m_outlineTimer = nullptr;
    void wireWindowCommands();

    // Crash recovery
    void wireRecovery();
    void offerRecovery();
    void restoreRecovered(const editor::recovery::State& state);
    void recoveryTextChanged();
    // The document became unmodified (saved, read, new), or is closed: no text to keep.
    void dropRecovery();
    std::unique_ptr<editor::recovery::Writer> m_recovery;
    QTimer* tmrRecovery = nullptr;
    QElapsedTimer m_recoveryWaiting;   // since the first change the timer has not yet written

    platform::Services m_services;
    app::Parsed m_command;
    QString m_startDir;
    editor::Document m_document;
    help::Help m_help;
    Actions m_actions;

    QRect m_wantedOuter;
    bool m_frameCorrected = false;

    editor::BatchEdit* txtEditor = nullptr;
    QTimer* tmrClipboard = nullptr;
    editor::StatusFields* m_status = nullptr;
    editor::frmFind* m_find = nullptr;
    editor::MatchCounter* m_matchCounter = nullptr;   // of the matches highlighted
    void updateHighlightedMatches();
    QStringList m_recentFiles;
    QList<QAction*> m_recentActions;
    QAction* m_recentSeparator = nullptr;
    bool m_loaded = false;
    QString m_pendingRecent;   // read during the load step, remembered if the window opens
    language::LabelTracker* m_labelTracker = nullptr;
    run::frmOutput* m_output = nullptr;   // the output of the last run that no terminal showed

    // The text's form and what the user may change of it.
    // A file that looks like no text opens read-only, with a bar that says why.
    void showReadOnlyBar(const QString& why);
    void hideReadOnlyBar();
    // A file with lines too long to show whole: shown broken, read-only, never written from here.
    void showLongLinesBar();
    bool refuseBrokenLines();
    editor::Breaks m_breaks;   // the display breaks of the text shown; none for an ordinary file
    bool editable() const { return !txtEditor->isReadOnly(); }
    // Before the first save after a read: the bytes that the save would change unasked.
    bool confirmUntouchedBytes(const QString& fileName);
    // Before a save or a run: a line feed inside a line, which cmd reads as a line break.
    bool confirmLineFeeds(bool run);
    // A literal kept-byte character, which the code page would write as the byte it keeps.
    bool refuseLiteralKeptByte(const QString& fileName, int from = 0, int to = -1);
    QToolBar* m_readOnlyBar = nullptr;
    class QLabel* m_readOnlyText = nullptr;
    editor::ByteNotes m_readNotes;   // of the document's file as last read; cleared once told or saved
    bool m_settingText = false;
    bool m_backToUnmodified = false;
};

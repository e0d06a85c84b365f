#pragma once
// The main window: the one open batch file, the menu bar, and the glue between the
// subsystems. The bodies of its commands live in one file per subsystem:
//   frmBatEditor.cpp             load, close, File menu, document state, batch text I/O
//   frmBatEditor_edit.cpp        Edit menu and the clipboard timer
//   frmBatEditor_directives.cpp  Options menu and the directive reader
//   frmBatEditor_dos.cpp         DOS menu: running, recording, the DOS shell
//   frmBatEditor_help.cpp        Help menu, F1 and What's This

#include "editor/batchedit.h"
#include "platform/codepage.h"
#include "platform/commondialog.h"
#include "platform/services.h"

#include <QMainWindow>
#include <QRect>
#include <QString>

class QAction;
class QMenu;
class QPlainTextEdit;
class QTimer;

class frmBatEditor : public QMainWindow {
    Q_OBJECT
public:
    // commandLine: the text after the program's name, as the platform passes it.
    // startDir: the folder the program was started in, against which a relative file name
    // on the command line is resolved.
    frmBatEditor(const platform::Services& services, const QString& commandLine, const QString& startDir,
                 QWidget* parent = nullptr);
    ~frmBatEditor() override;

    // The load step. Runs before the window is first shown; returns false when the program is
    // to end at once without showing it.
    bool Load();

    // Set by the "Edit Bat File" button of the parameters dialog.
    bool gblnShowEditor = false;

    // --- the document ---
    QString BatchFilename() const { return mstrBatchFilename; }
    void setBatchFilename(const QString& name);
    QString DefaultPathName() const;
    // The editor text: lines joined by CR LF.
    QString text() const;
    void setText(const QString& text);
    // The same, as an edit of the user's: it can be undone and the caret stays where it was.
    void replaceText(const QString& text);
    bool isDirty() const { return mblnDirty; }
    QPlainTextEdit* editor() const { return txtEditor; }

    void NewBatchFile();
    int SaveBatchFile(bool blnPrompt);
    // Returns whether the document was written.
    bool SaveAsBatchFile();
    bool SaveAndExit();
    void ReadBatchFileIntoEditor(const QString& strFilename);
    // Returns whether the file was written (callers that start it need to know).
    bool WriteBatchFile(const QString& strFilename, bool blnWritePause);

    // --- Edit menu ---
    void WriteSelection();
    void ReadSelection();

    // --- DOS menu ---
    void RunBatchFile(bool blnShowEditButton);
    // Returns whether the process could be started; it has ended when this returns.
    bool ShellWait(const QString& CommandLine);
    void DosSessionRecord();
    // Returns whether the recorder could be started; it has ended when this returns.
    bool ShellPelnor(const QString& strTempFilename);
    // A process is being waited for (a run or a recording).
    bool isWaiting() const { return m_waitDepth > 0; }

    // The file dialog objects, shared by the File and Edit commands.
    platform::CommonDialog dlgOpen;
    platform::CommonDialog dlgSaveAs;

    const platform::Services& services() const { return m_services; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildMenus();
    void enterFileFolder(const QString& fileName);
    // A file's lines by the batch text rules, each followed by CR LF; false when it cannot be read.
    bool readFileLines(const QString& fileName, QString& collected);
    // The text in the file's code page; a character it cannot store is explained to the user.
    bool encodeForFile(const QString& text, const QString& fileName, QByteArray& bytes);
    // Writes the text and CR LF (and the pause trailer), all or nothing; a failure is explained.
    bool writeFileOrExplain(const QString& fileName, const QByteArray& encodedText, bool withPause);
    platform::CodePage codePage() const;
    void HelpQuitOnClose();
    void restorePlacement();
    void correctFrame();
    void savePlacement();
    void onTextChanged();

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
    QString ReadBatchOption(const QString& tag);
    void EditBatchOptions();
    void WriteBatchOptions(const QString& title, const QString& usage, bool pause, bool uppercase);
    bool mblnOptionFound = false;

    // DOS menu
    bool GetBatchParameters(bool blnShowEditButton, QString& parameters, bool& pause);
    void mnuDOSShell();
    void setWaiting(bool waiting);
    int m_waitDepth = 0;
    bool m_closeAfterWait = false;   // a close asked for during a wait, carried out after it

    // Help menu; F1 and What's This
    void mnuHelpContents();
    void mnuHelpSearch();
    void mnuHelpAbout();
    void helpOnF1();

    void wireEditMenu();
    void wireDirectivesMenu();
    void wireDosMenu();
    void wireHelpMenu();

    platform::Services m_services;
    QString m_commandLine;
    QString m_startDir;

    QString mstrBatchFilename;
    bool mblnDirty = false;
    QRect m_wantedOuter;
    bool m_frameCorrected = false;

    BatchEdit* txtEditor = nullptr;
    QTimer* tmrClipboard = nullptr;
    QAction* findAction(const char* name) const;
};

// SPDX-License-Identifier: GPL-3.0-or-later
// The View menu, the editor's options (font, wrap, zoom), recent files, drops and the status bar.
#include "frmBatEditor.h"
#include "platform/programname.h"
#include "editor/paths.h"

#include "editor/recentfiles.h"
#include "platform/codepages.h"
#include "platform/filesystem.h"
#include "platform/qt/forms.h"
#include "platform/ui.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QTextBlock>
#include <QUrl>

namespace {

const QString App = QString::fromLatin1(platform::ProgramName);
const QString EditorSection = QStringLiteral("Editor");

bool fileNamesIgnoreCase(const platform::FileSystem& files) { return files.separator() == '\\'; }

} // namespace

void frmBatEditor::wireViewMenu()
{
    m_status = new StatusFields(statusBar());

    // Undo and Redo follow the editor's history.
    m_actions.mnuEditRedo->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))});
    m_actions.mnuEditUndo->setEnabled(false);
    m_actions.mnuEditRedo->setEnabled(false);
    connect(m_actions.mnuEditUndo, &QAction::triggered, txtEditor, &QPlainTextEdit::undo);
    connect(m_actions.mnuEditRedo, &QAction::triggered, txtEditor, &QPlainTextEdit::redo);
    connect(txtEditor, &QPlainTextEdit::undoAvailable, m_actions.mnuEditUndo, &QAction::setEnabled);
    connect(txtEditor, &QPlainTextEdit::redoAvailable, m_actions.mnuEditRedo, &QAction::setEnabled);

    for (QAction* a : {m_actions.mnuViewLineNumbers, m_actions.mnuViewCurrentLine, m_actions.mnuViewStatusBar,
                       m_actions.mnuOptionsWordWrap})
        a->setCheckable(true);
    applyEditorSettings();
    connect(m_actions.mnuViewLineNumbers, &QAction::toggled, this, [this](bool on) {
        txtEditor->setLineNumbersVisible(on);
        putEditorSetting("LineNumbers", on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(m_actions.mnuViewCurrentLine, &QAction::toggled, this, [this](bool on) {
        txtEditor->setCurrentLineHighlighted(on);
        putEditorSetting("CurrentLine", on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(m_actions.mnuViewStatusBar, &QAction::toggled, this, [this](bool on) {
        statusBar()->setVisible(on);
        putEditorSetting("StatusBar", on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(m_actions.mnuOptionsWordWrap, &QAction::toggled, this, [this](bool on) {
        txtEditor->setWordWrap(on);
        putEditorSetting("WordWrap", on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(m_actions.mnuOptionsFont, &QAction::triggered, this, &frmBatEditor::chooseFont);
    m_actions.mnuOptionsZoomIn->setShortcuts({QKeySequence(QStringLiteral("Ctrl++")), QKeySequence(QStringLiteral("Ctrl+="))});
    connect(m_actions.mnuOptionsZoomIn, &QAction::triggered, this, [this] { txtEditor->zoomBy(1); });
    connect(m_actions.mnuOptionsZoomOut, &QAction::triggered, this, [this] { txtEditor->zoomBy(-1); });
    connect(m_actions.mnuOptionsZoomReset, &QAction::triggered, txtEditor, &BatchEdit::resetZoom);

    // Recent files stand between Save As and Exit, numbered, with a line of their own.
    QMenu* file = m_actions.mnuFileExit->associatedObjects().isEmpty()
                      ? nullptr
                      : qobject_cast<QMenu*>(m_actions.mnuFileExit->associatedObjects().constFirst());
    for (int i = 0; i < recentfiles::MaxFiles; ++i) {
        auto* a = new QAction(this);
        a->setObjectName(QStringLiteral("mnuFileRecent%1").arg(i + 1));
        a->setProperty(forms::HelpContextID, 740);
        connect(a, &QAction::triggered, this, [this, i] { OpenRecentFile(i); });
        m_recentActions.append(a);
        if (file)
            file->insertAction(m_actions.mnuFileExit, a);
    }
    m_recentSeparator = new QAction(this);
    m_recentSeparator->setSeparator(true);
    if (file)
        file->insertAction(m_actions.mnuFileExit, m_recentSeparator);
    m_recentFiles = recentfiles::load(*m_services.settings);
    rebuildRecentMenu();

    // A file dropped on the window opens as File > Open would; text dropped on the editor
    // is inserted as Paste does.
    setAcceptDrops(true);
    connect(txtEditor, &BatchEdit::fileDropped, this, &frmBatEditor::OpenFile);

    connect(txtEditor, &QPlainTextEdit::cursorPositionChanged, this, &frmBatEditor::updateCaretStatus);
    connect(txtEditor, &QPlainTextEdit::selectionChanged, this, &frmBatEditor::updateCaretStatus);
    m_document.setModifiedObserver([this](bool modified) {
        m_status->setModified(modified);
        // Saved or read: the widget's undo history marks this place as the unmodified one.
        if (!modified && txtEditor->document()->isModified())
            txtEditor->document()->setModified(false);
        if (!modified)
            dropRecovery();
    });
    updateCaretStatus();
    updateFileStatus();
}

void frmBatEditor::applyEditorSettings()
{
    platform::Settings& settings = *m_services.settings;
    auto flag = [&](const char* key, bool def) {
        const QString v = settings.get(App, EditorSection, QString::fromLatin1(key), def ? QStringLiteral("1") : QStringLiteral("0"));
        return v != QLatin1String("0");
    };
    const bool lineNumbers = flag("LineNumbers", true);
    const bool currentLine = flag("CurrentLine", true);
    const bool statusShown = flag("StatusBar", true);
    const bool wrap = flag("WordWrap", false);
    m_actions.mnuViewLineNumbers->setChecked(lineNumbers);
    m_actions.mnuViewCurrentLine->setChecked(currentLine);
    m_actions.mnuViewStatusBar->setChecked(statusShown);
    m_actions.mnuOptionsWordWrap->setChecked(wrap);
    txtEditor->setLineNumbersVisible(lineNumbers);
    txtEditor->setCurrentLineHighlighted(currentLine);
    statusBar()->setVisible(statusShown);
    txtEditor->setWordWrap(wrap);
    const QString fontText = settings.get(App, EditorSection, QStringLiteral("Font"), QString());
    QFont font;
    if (!fontText.isEmpty() && font.fromString(fontText))
        txtEditor->setEditorFont(font);
}

void frmBatEditor::putEditorSetting(const char* key, const QString& value)
{
    m_services.settings->set(App, EditorSection, QString::fromLatin1(key), value);
}

void frmBatEditor::chooseFont()
{
    const std::optional<QFont> font = m_services.fonts->show(this, txtEditor->editorFont(), QStringLiteral("Font"));
    if (!font)
        return;
    txtEditor->setEditorFont(*font);
    putEditorSetting("Font", font->toString());
}

// ---------------------------------------------------------------- recent files

void frmBatEditor::rememberRecent(const QString& fileName)
{
    if (!m_loaded) {
        m_pendingRecent = fileName;
        return;
    }
    const QStringList files = recentfiles::added(m_recentFiles, fileName, !fileNamesIgnoreCase(*m_services.files));
    if (files == m_recentFiles)
        return;
    m_recentFiles = files;
    recentfiles::save(*m_services.settings, m_recentFiles);
    rebuildRecentMenu();
}

void frmBatEditor::rebuildRecentMenu()
{
    for (int i = 0; i < m_recentActions.size(); ++i) {
        QAction* a = m_recentActions.at(i);
        const bool used = i < m_recentFiles.size();
        a->setVisible(used);
        if (used) {
            a->setText(recentfiles::caption(i, m_recentFiles.at(i)));
            a->setStatusTip(m_recentFiles.at(i));
        }
    }
    m_recentSeparator->setVisible(!m_recentFiles.isEmpty());
}

void frmBatEditor::OpenRecentFile(int index)
{
    if (index < 0 || index >= m_recentFiles.size())
        return;
    const QString fileName = m_recentFiles.at(index);
    if (!m_services.files->exists(fileName.toStdString())) {
        m_recentFiles = recentfiles::removed(m_recentFiles, fileName, true);
        recentfiles::save(*m_services.settings, m_recentFiles);
        rebuildRecentMenu();
        tell(QStringLiteral("%1 cannot be found: it may have been moved, renamed or deleted. It has been "
                            "removed from the list of recent files.")
                 .arg(fileName));
        return;
    }
    OpenFile(fileName);
}

namespace {
QString localFile(const QMimeData* mime)
{
    if (mime && mime->hasUrls())
        for (const QUrl& url : mime->urls())   // the first file of several
            if (url.isLocalFile())
                return url.toLocalFile();
    return QString();
}
} // namespace

void frmBatEditor::dragEnterEvent(QDragEnterEvent* event)
{
    if (!localFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void frmBatEditor::dropEvent(QDropEvent* event)
{
    const QString file = localFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    OpenFile(file);
}

void frmBatEditor::OpenFile(const QString& fileName)
{
    if (isBusy() || SaveBatchFile(true) == platform::mb::Cancel)
        return;
    // A dropped file comes as a URL, "C:/..." on Windows: shown and kept in the system's form.
    openChosenFile(paths::nativePath(fileName, QChar::fromLatin1(m_services.files->separator())));
}

// ---------------------------------------------------------------- status bar

void frmBatEditor::updateCaretStatus()
{
    const QTextCursor cursor = txtEditor->textCursor();
    // The file's line and column, whatever display breaks the text is shown with.
    int column = cursor.positionInBlock();
    for (QTextBlock b = cursor.block().previous(); b.isValid() && longlines::continues(b.blockNumber(), m_breaks);
         b = b.previous())
        column += b.length() - 1;
    m_status->setPosition(longlines::fileLine(cursor.blockNumber(), m_breaks) + 1, column + 1);
    int length = 0;
    if (cursor.hasSelection()) {
        // As the editor text has it: each line break is CR LF.
        QTextDocument* doc = txtEditor->document();
        const int first = doc->findBlock(cursor.selectionStart()).blockNumber();
        const int last = doc->findBlock(cursor.selectionEnd()).blockNumber();
        const int breaks = longlines::fileLine(last, m_breaks) - longlines::fileLine(first, m_breaks);
        length = cursor.selectionEnd() - cursor.selectionStart() + breaks;
    }
    m_status->setSelection(length);
}

void frmBatEditor::updateFileStatus()
{
    if (!m_status)
        return;
    // cmd reads a batch file in the console's code page: where that is another, both are named.
    QString page = m_document.codePage().name();
    const std::string console = platform::consoleCodePage();
    if (!console.empty()) {
        const QString consolePage = QString::fromStdString(platform::codePageNamed(console).name());
        if (consolePage != page)
            page = QStringLiteral("%1 (console %2)").arg(page, consolePage);
    }
    m_status->setCodePage(page);
    const lineends::Form form = m_document.lineEnds();
    m_status->setLineEnds(QString::fromLatin1(lineends::name(form)),
                          form == lineends::Form::LfInside || form == lineends::Form::Mixed
                              ? QStringLiteral("The file's lines do not all end in CR LF. A line feed without a "
                                               "carriage return stays inside its line.")
                              : QString());
    m_status->setModified(m_document.isModified());
}

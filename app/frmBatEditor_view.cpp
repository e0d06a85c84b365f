// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's display (line numbers, current line, font, wrap, zoom) and the status bar
// (StatusFields): the caret, the selection, the file's form.
#include "frmBatEditor.h"
#include "platform/programname.h"

#include "language/ui/livecheck.h"
#include "platform/codepages.h"
#include "platform/filesystem.h"
#include "platform/qt/forms.h"
#include "platform/ui.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QTextBlock>

namespace {

// Applies the stored display settings to the editor and its menu items, stores the changes made
// here, and keeps the status bar in step with the caret and the document. wireViewMenu has to run
// first: it makes m_status, loads the settings and connects the signals that lead to
// updateCaretStatus. The methods that switch a display item change the widget and then store the
// value through putEditorSetting. Caret and selection figures go through m_breaks, which tells
// lines on display from lines of the file.
const QString App = QString::fromLatin1(platform::ProgramName);
const QString EditorSection = QStringLiteral("Editor");

} // namespace

void frmBatEditor::wireViewMenu()
{
    m_status = new editor::StatusFields(statusBar());
    applyEditorSettings();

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
    // No signal has come through these connections yet, so both halves of the status bar are
    // filled once here.
    updateCaretStatus();
    updateFileStatus();
}

void frmBatEditor::applyEditorSettings()
{
    platform::Settings& settings = *m_services.settings;
    // Any stored value but "0" counts as on, an empty one included; def is passed in the same text
    // form for a key with no value.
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
    // fromString returns false for text it cannot read; then, as with no stored font, the editor
    // keeps the font it has.
    if (!fontText.isEmpty() && font.fromString(fontText))
        txtEditor->setEditorFont(font);
}

void frmBatEditor::showLineNumbers(bool on)
{
    txtEditor->setLineNumbersVisible(on);
    putEditorSetting("LineNumbers", on ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmBatEditor::showCurrentLine(bool on)
{
    txtEditor->setCurrentLineHighlighted(on);
    putEditorSetting("CurrentLine", on ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmBatEditor::showStatusBar(bool on)
{
    statusBar()->setVisible(on);
    putEditorSetting("StatusBar", on ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmBatEditor::useWordWrap(bool on)
{
    txtEditor->setWordWrap(on);
    putEditorSetting("WordWrap", on ? QStringLiteral("1") : QStringLiteral("0"));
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
    // Stored as the text that QFont::fromString reads back in applyEditorSettings.
    putEditorSetting("Font", font->toString());
}

// ---------------------------------------------------------------- status bar

void frmBatEditor::updateCaretStatus()
{
    const QTextCursor cursor = txtEditor->textCursor();
    // The file's line and column, whatever display breaks the text is shown with.
    int column = cursor.positionInBlock();
    // Each earlier block that runs on into the next is part of the same file line, so its
    // characters count too; length() includes the block's separator, hence the minus 1. With the
    // caret at 5 in a block that follows an 80-character piece, column is 5 + 80 = 85, shown as
    // 86.
    for (QTextBlock b = cursor.block().previous(); b.isValid() && editor::continues(b.blockNumber(), m_breaks);
         b = b.previous())
        column += b.length() - 1;
    m_status->setPosition(editor::fileLine(cursor.blockNumber(), m_breaks) + 1, column + 1);
    int length = 0;
    if (cursor.hasSelection()) {
        // As the editor text has it: each line break is CR LF.
        QTextDocument* doc = txtEditor->document();
        const int first = doc->findBlock(cursor.selectionStart()).blockNumber();
        const int last = doc->findBlock(cursor.selectionEnd()).blockNumber();
        // The document counts a break as one character, so one more is added for each break
        // between file lines. Selecting "ab", a break and "cd" spans 5 positions, and with 1 break
        // the length is 6.
        const int breaks = editor::fileLine(last, m_breaks) - editor::fileLine(first, m_breaks);
        length = cursor.selectionEnd() - cursor.selectionStart() + breaks;
    }
    m_status->setSelection(length);
}

void frmBatEditor::updateFileStatus()
{
    // Does nothing until the status fields exist; wireViewMenu calls it after making them.
    if (!m_status)
        return;
    // cmd reads a batch file in the console's code page: where that is another, both are named.
    QString page = m_document.codePage().name();
    const std::string console = platform::consoleCodePage();
    if (!console.empty()) {
        // Both sides are compared by the name a code page object gives, not by the console's raw
        // text. Document page A with console page B reads "A (console B)".
        const QString consolePage = QString::fromStdString(platform::codePageNamed(console).name());
        if (consolePage != page)
            page = QStringLiteral("%1 (console %2)").arg(page, consolePage);
    }
    m_status->setCodePage(page);
    // The live check may be absent. It gets the document's own code page, not the combined text
    // shown above.
    if (m_liveCheck)
        m_liveCheck->setDocumentCodePage(m_document.codePage());
    const editor::Form form = m_document.lineEnds();
    m_status->setLineEnds(QString::fromLatin1(editor::name(form)),
                          form == editor::Form::LfInside || form == editor::Form::Mixed
                              ? QStringLiteral("The file's lines do not all end in CR LF. A line feed without a "
                                               "carriage return stays inside its line.")
                              : QString());
    m_status->setModified(m_document.isModified());
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Options > Code Page: the code page of this document, chosen from a list, applied by reading
// the file's bytes again, and remembered for the file.
#include "frmBatEditor.h"
#include "platform/programname.h"

#include "editor/codepagememory.h"
#include "editor/standins.h"
#include "editor/undoaction.h"

#include "platform/codepages.h"
#include "platform/filesystem.h"
#include "platform/qt/forms.h"
#include "platform/ui.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QUrl>
#include <new>

namespace {

const QString AppTitle = QString::fromLatin1(platform::ProgramName);
const QString SystemPage = QStringLiteral("System");

struct PageItem {
    const char* number;   // "" for the system's page
    const char* caption;
};

const PageItem Pages[] = {
    {"", "&System"},
    {"437", "&437 OEM United States"},
    {"850", "&850 OEM Multilingual Latin 1"},
    {"1252", "1252 &Western European"},
    {"932", "932 &Japanese (Shift JIS)"},
    {"936", "936 Simplified &Chinese (GBK)"},
    {"949", "949 &Korean"},
    {"950", "950 &Traditional Chinese (Big5)"},
};

} // namespace

// File names are compared as Windows compares them where its separator is in use.
bool frmBatEditor::windowsNames() const { return m_services.files->separator() == '\\'; }

void frmBatEditor::wireCodePageMenu()
{
    QMenu* options = menuBar()->findChild<QMenu*>(QStringLiteral("mnuOptions"));
    if (!options)
        return;
    options->addSeparator();
    QMenu* menu = options->addMenu(QStringLiteral("Code &Page"));
    menu->setObjectName(QStringLiteral("mnuOptionsCodePage"));
    menu->menuAction()->setObjectName(QStringLiteral("mnuOptionsCodePage"));
    menu->menuAction()->setProperty(forms::HelpContextID, 920);
    auto* group = new QActionGroup(menu);
    for (const PageItem& p : Pages) {
        const QString number = QString::fromLatin1(p.number);
        QString caption = QString::fromLatin1(p.caption);
        if (number.isEmpty())
            caption += QStringLiteral(" (%1)").arg(platform::CodePage(platform::systemCodePage()).name());
        QAction* a = menu->addAction(caption);
        a->setObjectName(QStringLiteral("mnuCodePage") + (number.isEmpty() ? SystemPage : number));
        a->setProperty(forms::HelpContextID, 920);
        a->setCheckable(true);
        a->setData(number);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, number] { ChooseCodePage(number); });
    }
    m_codePageMenu = menu;
    showCodePage();
}

// A file read in the system's page whose bytes look like another's: the user is offered it.
void frmBatEditor::offerGuessedCodePage(const QString& number)
{
    m_offeredPage.clear();
    if (!m_codePageNumber.isEmpty() || number.isEmpty() || !m_status)
        return;
    if (!m_offerWired) {
        m_offerWired = true;
        connect(m_status, &StatusFields::offerTaken, this, [this] {
            if (!m_offeredPage.isEmpty())
                ChooseCodePage(m_offeredPage);
        });
    }
    if (number == QLatin1String("65001")) {
        m_status->offer(QStringLiteral("This looks like UTF-8, which Quillan does not read: each character beyond "
                                       "ASCII shows as two or more signs."),
                        QString());
        return;
    }
    // An OEM page looks like one only against the signs that 1252 shows for its bytes.
    if (m_document.codePage().name() != QLatin1String("windows-1252"))
        return;
    m_offeredPage = number;
    m_status->offer(QStringLiteral("This looks like code page %1.").arg(number),
                    QStringLiteral("Re-read as %1?").arg(number));
}

platform::CodePage frmBatEditor::codePageFor(const QString& number) const
{
    return number.isEmpty() ? platform::CodePage(platform::systemCodePage()) : platform::CodePage(number);
}

void frmBatEditor::showCodePage()
{
    if (m_codePageMenu)
        for (QAction* a : m_codePageMenu->actions())
            a->setChecked(a->data().toString() == m_codePageNumber);
    updateFileStatus();
}

void frmBatEditor::useRememberedCodePage(const QString& fileName)
{
    const QString number = codepagememory::remembered(*m_services.settings, fileName, windowsNames());
    m_codePageNumber = number;
    m_document.setCodePage(codePageFor(number));
    showCodePage();
    if (m_status)
        m_status->clearOffer();
}

void frmBatEditor::ChooseCodePage(const QString& number)
{
    m_status->clearOffer();
    const platform::CodePage oldPage = m_document.codePage();
    const platform::CodePage newPage = codePageFor(number);
    const QString file = BatchFilename();
    if (!file.isEmpty() && !isDirty() && m_services.files->exists(file.toStdString())) {
        // The file as it is on disk, read again in the new page.
        m_document.setCodePage(newPage);
        const editor::ReadResult read = m_document.readLines(file);
        if (!read) {
            m_document.setCodePage(oldPage);
            tell(read.error->message);
            showCodePage();
            return;
        }
        m_document.setCodePage(oldPage);
        try {
            changePageWithText(text(), read.lines, number);
        } catch (const std::bad_alloc&) {
            // Not an empty text under the file's name, which a save would write over the file.
            NewBatchFile();
            tell(QStringLiteral("%1 could not be read again: there is not enough memory for its text.").arg(file));
            return;
        }
        m_document.linesRead(file, read.disk);
    } else {
        // Edits not yet saved are kept: the text goes through the bytes a save would write.
        QByteArray bytes;
        QChar bad;
        const QString current = text();
        if (!editable()) {
            showCodePage();
            return;
        }
        // A typed character of the kept-byte range is no byte of the file: it cannot go through.
        const std::optional<QChar> literal = standins::firstLiteralKeptByte(txtEditor->document());
        if (literal)
            bad = *literal;
        if (literal || !oldPage.encode(current, bytes, &bad)) {
            tell(QStringLiteral("The text holds the character \"%1\" (U+%2), which the code page %3 cannot store, so "
                                "it cannot be read in another code page. The code page stays %3.")
                     .arg(bad)
                     .arg(bad.unicode(), 4, 16, QLatin1Char('0'))
                     .arg(oldPage.name()));
            showCodePage();
            return;
        }
        changePageWithText(current, newPage.decode(bytes), number);
    }
}

void frmBatEditor::changePageWithText(const QString& oldText, const QString& newText, const QString& newNumber)
{
    const QString file = BatchFilename();
    const auto use = [this, file](const QString& number) {
        m_codePageNumber = number;
        m_document.setCodePage(codePageFor(number));
        if (!file.isEmpty())
            codepagememory::remember(*m_services.settings, file, number, windowsNames());
        showCodePage();
    };
    const QString oldNumber = m_codePageNumber;
    QTextCursor step(txtEditor->document());
    step.beginEditBlock();
    if (newText != oldText)
        replaceText(oldText, newText);
    txtEditor->document()->appendUndoItem(
        new editor::UndoAction(this, [use, oldNumber] { use(oldNumber); }, [use, newNumber] { use(newNumber); }));
    step.endEditBlock();
    use(newNumber);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The code page collaborator (editor::CodePageSwitch): Options > Code Page ticked as the page
// goes, the page the status bar offers for a file that looks like another's.
#include "frmBatEditor.h"

#include "editor/codepageswitch.h"
#include "platform/codepages.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <new>

void frmBatEditor::wireCodePageMenu()
{
    editor::CodePageSwitch::Editor shown;
    shown.document = txtEditor->document();
    shown.text = [this] { return text(); };
    shown.replaceText = [this](const QString& oldText, const QString& newText) { replaceText(oldText, newText); };
    shown.editable = [this] { return editable(); };
    m_codePages = new editor::CodePageSwitch(m_services, m_document, std::move(shown), this);
    connect(m_codePages, &editor::CodePageSwitch::changed, this, &frmBatEditor::showCodePage);
    // The system's page is named beside its choice.
    for (QAction* a : m_codePageMenu->actions())
        if (a->data().toString().isEmpty())
            a->setText(a->text() + QStringLiteral(" (%1)").arg(platform::CodePage(platform::systemCodePage()).name()));
    showCodePage();
}

QString frmBatEditor::codePageNumber() const { return m_codePages->number(); }

// A file read in the system's page whose bytes look like another's: the user is offered it.
void frmBatEditor::offerGuessedCodePage(const QString& number)
{
    m_offeredPage.clear();
    if (!codePageNumber().isEmpty() || number.isEmpty() || !m_status)
        return;
    if (!m_offerWired) {
        m_offerWired = true;
        connect(m_status, &editor::StatusFields::offerTaken, this, [this] {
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

void frmBatEditor::showCodePage()
{
    if (m_codePageMenu)
        for (QAction* a : m_codePageMenu->actions())
            a->setChecked(a->data().toString() == codePageNumber());
    updateFileStatus();
}

void frmBatEditor::useRememberedCodePage(const QString& fileName)
{
    m_codePages->useRemembered(fileName);
    if (m_status)
        m_status->clearOffer();
}

void frmBatEditor::ChooseCodePage(const QString& number)
{
    m_status->clearOffer();
    QString message;
    switch (m_codePages->choose(number, message)) {
    case editor::CodePageSwitch::Outcome::Changed:
        return;
    case editor::CodePageSwitch::Outcome::Refused:
        if (!message.isEmpty())
            tell(message);
        showCodePage();
        return;
    case editor::CodePageSwitch::Outcome::OutOfMemory:
        // Not an empty text under the file's name, which a save would write over the file.
        NewBatchFile();
        tell(message);
        return;
    }
}

void frmBatEditor::keepTextInCodePage(const QString& number)
{
    QString message;
    if (m_codePages->keep(number, message) == editor::CodePageSwitch::Outcome::Refused && !message.isEmpty())
        tell(message);
}

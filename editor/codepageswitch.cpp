// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepageswitch.h"

#include "editor/codepagememory.h"
#include "editor/recode.h"
#include "editor/standins.h"
#include "editor/undoaction.h"
#include "platform/codepages.h"
#include "platform/filesystem.h"

#include <QTextCursor>
#include <QTextDocument>
#include <new>

namespace editor {

// Keeps the number of the open document's code page in step with the page the document decodes and
// encodes with, and announces each change by changed(). Opening or recovering a text sets both
// directly, with no undo step. A choice by the user gets its new text first, from the file's bytes
// or the editor's, or keeps the text as it is, and then goes through changeWithText, which puts
// text and page into one undo step and stores the number for the file.
CodePageSwitch::CodePageSwitch(const platform::Services& services, Document& document, Editor editor, QObject* parent)
    : QObject(parent), m_services(services), m_document(document), m_editor(std::move(editor))
{
}

platform::CodePage CodePageSwitch::pageFor(const QString& number)
{
    return number.isEmpty() ? platform::CodePage(platform::systemCodePage()) : platform::CodePage(number);
}

// File names are compared as Windows compares them where its separator is in use.
bool CodePageSwitch::windowsNames() const { return m_services.files->separator() == '\\'; }

void CodePageSwitch::useRemembered(const QString& fileName)
{
    // Number and page are both set before the signal, so a slot never sees one without the other.
    m_number = editor::remembered(*m_services.settings, fileName, windowsNames());
    m_document.setCodePage(pageFor(m_number));
    emit changed();
}

void CodePageSwitch::restore(const QString& number, const platform::CodePage& page)
{
    m_number = number;
    // The page is taken as given, not derived from the number, and nothing is written to the
    // settings.
    m_document.setCodePage(page);
    emit changed();
}

CodePageSwitch::Outcome CodePageSwitch::keep(const QString& number, QString& message)
{
    const QString current = m_editor.text();
    if (!m_editor.editable())
        return Outcome::Refused;
    if (const std::optional<QString> why = editor::whyNotKept(m_editor.document, current, m_document.codePage(), pageFor(number))) {
        message = *why;
        return Outcome::Refused;
    }
    // The same text on both sides means no replacement, so the undo step carries the page alone.
    changeWithText(current, current, number);
    return Outcome::Changed;
}

CodePageSwitch::Outcome CodePageSwitch::choose(const QString& number, QString& message)
{
    const platform::CodePage oldPage = m_document.codePage();
    const platform::CodePage newPage = pageFor(number);
    const QString file = m_document.fileName();
    if (!file.isEmpty() && !m_document.isModified() && m_services.files->exists(file.toStdString())) {
        // The file as it is on disk, read again in the new page.
        m_document.setCodePage(newPage);
        // readLines decodes with the document's own page, so the new one is lent to it for this
        // call and taken back whether or not the read succeeds.
        const ReadResult read = m_document.readLines(file);
        m_document.setCodePage(oldPage);
        if (!read) {
            message = read.error->message;
            return Outcome::Refused;
        }
        try {
            // A memory shortage inside readLines comes back as read.error and changes nothing; one
            // here strikes while the editor's text is being replaced, hence the separate outcome.
            changeWithText(m_editor.text(), read.lines, number);
        } catch (const std::bad_alloc&) {
            message = QStringLiteral("%1 could not be read again: there is not enough memory for its text.").arg(file);
            return Outcome::OutOfMemory;
        }
        // Comes after the replacement, so the document ends up unmodified, with the stamp and hash
        // of the bytes just read.
        m_document.linesRead(file, read.disk);
        return Outcome::Changed;
    }
    // Edits not yet saved are kept: the text goes through the bytes a save would write.
    QByteArray bytes;
    QChar bad;
    const QString current = m_editor.text();
    if (!m_editor.editable())
        return Outcome::Refused;
    // A typed character of the kept-byte range is no byte of the file: it cannot go through.
    const std::optional<QChar> literal = editor::firstLiteralKeptByte(m_editor.document);
    if (literal)
        bad = *literal;
    // With a literal found, encode is not run and bad still holds that character for the message.
    if (literal || !oldPage.encode(current, bytes, &bad)) {
        message = QStringLiteral("The text holds the character \"%1\" (U+%2), which the code page %3 cannot store, so "
                                 "it cannot be read in another code page. The code page stays %3.")
                      .arg(bad)
                      .arg(bad.unicode(), 4, 16, QLatin1Char('0'))
                      .arg(oldPage.name());
        return Outcome::Refused;
    }
    // An é stored as byte E9 in 1252 comes back as Θ in 437.
    changeWithText(current, newPage.decode(bytes), number);
    return Outcome::Changed;
}

void CodePageSwitch::changeWithText(const QString& oldText, const QString& newText, const QString& newNumber)
{
    const QString file = m_document.fileName();
    // The file name is copied, so an undo after the document was renamed still updates the entry
    // of the file the change was made for.
    const auto use = [this, file](const QString& number) {
        m_number = number;
        m_document.setCodePage(pageFor(number));
        if (!file.isEmpty())
            editor::remember(*m_services.settings, file, number, windowsNames());
        emit changed();
    };
    const QString oldNumber = m_number;
    QTextCursor step(m_editor.document);
    step.beginEditBlock();
    if (newText != oldText)
        m_editor.replaceText(oldText, newText);
    // Appended inside the edit block, so that one undo takes back text and page together.
    m_editor.document->appendUndoItem(
        new UndoAction(this, [use, oldNumber] { use(oldNumber); }, [use, newNumber] { use(newNumber); }));
    step.endEditBlock();
    // Appending the item does not run it, so the new page is applied here the first time.
    use(newNumber);
}

} // namespace editor

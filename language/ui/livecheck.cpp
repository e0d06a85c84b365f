// SPDX-License-Identifier: GPL-3.0-or-later
#include "livecheck.h"

#include "editor/bulkload.h"
#include "language/check.h"
#include "platform/codepage.h"
#include "platform/codepages.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace language {

LiveCheck::LiveCheck(QTextDocument* document, QObject* parent) : QObject(parent), m_document(document)
{
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("poolLiveCheck"));
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("tmrLiveCheck"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(PauseMs);
    connect(m_timer, &QTimer::timeout, this, &LiveCheck::checkSoon);
    m_slicer = new QTimer(this);
    m_slicer->setSingleShot(true);
    m_slicer->setInterval(0);
    connect(m_slicer, &QTimer::timeout, this, &LiveCheck::copySlice);
    connect(document, &QTextDocument::contentsChange, this, &LiveCheck::changed);
    m_revision = document->revision();
    m_timer->start();
}

LiveCheck::~LiveCheck()
{
    // The thread posts its result to this object: it must be done before the object goes.
    if (m_stop)
        m_stop->store(true);
    m_pool.waitForDone();
}

void LiveCheck::setRules(const RuleSet& rules)
{
    if (rules == m_rules)
        return;
    m_rules = rules;
    m_pending = true;
    if (m_document->blockCount() <= MostLinesAtOnce)
        checkNow(true);
    else if (m_enabled)
        checkSoon();
}

CodePages consolePages(const platform::CodePage& document)
{
    CodePages pages;
    pages.document = document.table();
    pages.console = platform::consoleCodePage();
    // A number the system has no table for is no page here: it falls back to 1252.
    pages.named = [](const std::string& number) -> std::optional<platform::text::CodePage> {
        const platform::text::CodePage table = platform::codePageNamed(number);
        const std::string fallback = platform::codePageNamed("1252").name();
        if (table.name() == fallback && number != "1252" && number != fallback)
            return std::nullopt;
        return table;
    };
    return pages;
}

void LiveCheck::setDocumentCodePage(const platform::CodePage& page)
{
    const std::string console = platform::consoleCodePage();
    if (m_pages.document && m_pages.document->name() == page.table().name() && m_pages.console == console)
        return;
    m_pages = consolePages(page);
    if (!m_enabled)
        return;
    m_pending = true;
    if (m_document->blockCount() <= MostLinesAtOnce)
        checkNow(true);
    else
        checkSoon();
}

void LiveCheck::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on) {
        m_pending = true;
        if (m_document->blockCount() <= MostLinesAtOnce)
            checkNow(true);
        else
            checkSoon();
        return;
    }
    m_timer->stop();
    stopRunning();
    m_pending = true;
    m_diagnostics.clear();
    emit checked();
}

void LiveCheck::stopRunning()
{
    ++m_generation;
    m_slicer->stop();
    m_copying = false;
    m_copy.resize(0);   // the room is kept for the next copy
    if (m_stop)
        m_stop->store(true);
}

void LiveCheck::changed(int /*position*/, int removed, int added)
{
    // New colours or folds mark lines to be laid out again, which the text widget reports as
    // a change of as many characters as it leaves: the text is the same, the check goes on. (The
    // revision tells them apart only where the document keeps undo.)
    const int revision = m_document->revision();
    if (removed == added && revision == m_revision && m_document->isUndoRedoEnabled())
        return;
    m_revision = revision;
    stopRunning();
    m_pending = true;
    if (m_enabled)
        m_timer->start();   // a restart: the pause counts from the last change
}

const std::vector<Diagnostic>& LiveCheck::checkNow(bool force)
{
    if (!m_enabled || (!m_pending && !force))
        return m_diagnostics;
    m_timer->stop();
    stopRunning();
    m_pending = false;
    // The widget's paragraphs are the lines; the characters it holds as stand-ins are nothing
    // the rules read.
    m_diagnostics = checkText(m_document->toRawText(), m_rules, m_pages);
    emit checked();
    return m_diagnostics;
}

void LiveCheck::checkSoon()
{
    if (!m_enabled)
        return;
    m_timer->stop();
    stopRunning();
    m_copying = true;
    m_copied = 0;
    // The document ends in a paragraph separator of its own, which is no part of the text.
    m_copyEnd = std::max(0, m_document->characterCount() - 1);
    m_copy.reserve(m_copyEnd);
    copySlice();
}

void LiveCheck::copySlice()
{
    if (!m_copying)
        return;
    if (m_copied < m_copyEnd) {
        const int to = std::min(m_copyEnd, m_copied + SliceChars);
        editor::RawReader raw(m_document, m_copied);
        if (raw.valid()) {
            // Straight from the document's pieces: several times faster than a selection's text.
            for (QStringView run = raw.next(to); !run.isEmpty(); run = raw.next(to))
                m_copy += run;
        } else {
            QTextCursor cursor(m_document);
            cursor.setPosition(m_copied);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            m_copy += cursor.selectedText();
        }
        m_copied = to;
    }
    if (m_copied < m_copyEnd) {
        m_slicer->start();
        return;
    }
    m_copying = false;
    const std::uint64_t generation = m_generation;
    m_checking = generation;
    m_stop = std::make_shared<std::atomic<bool>>(false);
    // The thread owns the copy and frees it: its size is the text's.
    m_pool.start([this, text = std::move(m_copy), rules = m_rules, pages = m_pages, stop = m_stop, generation] {
        std::vector<Diagnostic> found = checkText(text, rules, pages, stop.get());
        if (stop->load())
            return;
        QMetaObject::invokeMethod(
            this, [this, generation, found = std::move(found)]() mutable { arrived(generation, std::move(found)); },
            Qt::QueuedConnection);
    });
    m_copy = QString();
}

void LiveCheck::arrived(std::uint64_t generation, std::vector<Diagnostic> found)
{
    if (m_checking == generation)
        m_checking = 0;
    if (generation != m_generation || !m_enabled)
        return;   // the text or the rules changed meanwhile
    m_pending = false;
    std::swap(m_diagnostics, found);
    // What was found before goes on the check's thread: a long list takes a while to free.
    if (found.size() > 1000)
        m_pool.start([old = std::move(found)] { Q_UNUSED(old); });
    emit checked();
}

} // namespace language

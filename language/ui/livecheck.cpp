// SPDX-License-Identifier: GPL-3.0-or-later
#include "livecheck.h"

#include "language/check.h"
#include "platform/codepage.h"
#include "platform/codepages.h"

#include <QTextDocument>
#include <QTimer>

namespace language {

LiveCheck::LiveCheck(QTextDocument* document, QObject* parent) : QObject(parent), m_document(document)
{
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("tmrLiveCheck"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(PauseMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!tooLongToFollow()) {
            checkNow();
        } else if (!m_diagnostics.empty()) {
            // What was found before no longer matches the lines.
            m_diagnostics.clear();
            emit checked();
        }
    });
    connect(document, &QTextDocument::contentsChange, this, &LiveCheck::changed);
    m_timer->start();
}

void LiveCheck::setRules(const RuleSet& rules)
{
    if (rules == m_rules)
        return;
    m_rules = rules;
    checkNow(true);
}

CodePages consolePages(const platform::CodePage& document)
{
    CodePages pages;
    pages.document = document.table();
    pages.console = platform::consoleCodePage();
    // A number the system has no table for is no page here: it falls back to 1252.
    pages.named = [](const std::string& number) -> std::optional<text::CodePage> {
        const text::CodePage table = platform::codePageNamed(number);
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
    if (tooLongToFollow())
        changed();   // as an edit: Check Batch checks it
    else
        checkNow(true);
}

void LiveCheck::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on) {
        checkNow(true);
        return;
    }
    m_timer->stop();
    m_diagnostics.clear();
    emit checked();
}

bool LiveCheck::tooLongToFollow() const { return m_document->blockCount() > MostLinesAsYouType; }

void LiveCheck::changed()
{
    m_pending = true;
    if (m_enabled)
        m_timer->start();   // a restart: the pause counts from the last change
}

const std::vector<Diagnostic>& LiveCheck::checkNow(bool force)
{
    if (!m_enabled || (!m_pending && !force))
        return m_diagnostics;
    m_timer->stop();
    m_pending = false;
    // The widget's paragraphs are the lines; the characters it holds as stand-ins are nothing
    // the rules read.
    m_diagnostics = checkText(m_document->toRawText(), m_rules, m_pages);
    emit checked();
    return m_diagnostics;
}

} // namespace language

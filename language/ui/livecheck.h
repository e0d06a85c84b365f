// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The check of the text in an editor, run again a short pause after the last change: no work
// while the user types, and one check when they stop.

#include "language/consoletext.h"
#include "language/diagnostics.h"

#include <QObject>

#include <vector>

class QTextDocument;
class QTimer;

namespace platform {
class CodePage;
}

namespace language {

// The document's page against the console's, as this system knows them.
CodePages consolePages(const platform::CodePage& document);

class LiveCheck : public QObject {
    Q_OBJECT
public:
    // The pause after the last change before the text is checked again.
    static constexpr int PauseMs = 400;
    // A text of more lines is checked only when asked (checkNow): the check runs on the
    // window's thread and takes about 1.8 ms a thousand lines, so past this a pause in typing
    // would hold up the next keystroke for longer than a few frames.
    static constexpr int MostLinesAsYouType = 50000;

    LiveCheck(QTextDocument* document, QObject* parent = nullptr);

    void setRules(const RuleSet& rules);
    const RuleSet& rulesInUse() const { return m_rules; }
    // The page the document is saved in, against the one the console reads it in (the system's
    // OEM page on Windows; QUILLAN_CONSOLE_CODEPAGE elsewhere): checked again when it changes.
    void setDocumentCodePage(const platform::CodePage& page);
    const CodePages& codePages() const { return m_pages; }
    // Off: no checks, and no problems.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    // Whether the text is too long to be checked as it is typed.
    bool tooLongToFollow() const;

    // Whether the problems are those of the text as it is now.
    bool upToDate() const { return !m_pending; }
    // The problems of the text as last checked, in line order.
    const std::vector<Diagnostic>& diagnostics() const { return m_diagnostics; }
    // Checks now, when a change is waiting (or always, with force), and returns the problems.
    const std::vector<Diagnostic>& checkNow(bool force = false);

signals:
    void checked();

private:
    void changed();

    QTextDocument* m_document;
    QTimer* m_timer;
    RuleSet m_rules;
    CodePages m_pages;
    bool m_enabled = true;
    bool m_pending = true;
    std::vector<Diagnostic> m_diagnostics;
};

} // namespace language

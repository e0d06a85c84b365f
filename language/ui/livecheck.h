// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The check of the text in an editor, run again a short pause after the last change: no work
// while the user types, and one check when they stop. The check runs on a thread of its own,
// on a copy of the text; the copy is taken on the window's thread a slice at a time, so that a
// keystroke never waits for more than one slice, whatever the size of the text. What a check
// finds is shown when it ends, unless the text changed meanwhile: then it is dropped, and the
// next pause checks again.

#include "language/consoletext.h"
#include "language/diagnostics.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <memory>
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
    // Characters copied in one turn of the event loop: well under a millisecond.
    static constexpr int SliceChars = 64 * 1024;
    // A change of rules, or the check turned on, checks at once, on this thread, a text of up to
    // this many lines (some tens of milliseconds); a longer one in the background.
    static constexpr int MostLinesAtOnce = 20000;

    LiveCheck(QTextDocument* document, QObject* parent = nullptr);
    ~LiveCheck() override;

    void setRules(const RuleSet& rules);
    const RuleSet& rulesInUse() const { return m_rules; }
    // The page the document is saved in, against the one the console reads it in (the system's
    // OEM page on Windows; QUILLAN_CONSOLE_CODEPAGE elsewhere): checked again when it changes.
    void setDocumentCodePage(const platform::CodePage& page);
    const CodePages& codePages() const { return m_pages; }
    // Off: no checks, and no problems.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }

    // Whether the problems are those of the text as it is now.
    bool upToDate() const { return !m_pending; }
    // Whether a check of the text as it is now is under way (being copied or checked).
    bool running() const { return m_copying || m_checking == m_generation; }
    // The problems of the text as last checked, in line order.
    const std::vector<Diagnostic>& diagnostics() const { return m_diagnostics; }
    // Checks now, on this thread, when a change is waiting (or always, with force), and
    // returns the problems.
    const std::vector<Diagnostic>& checkNow(bool force = false);
    // Starts a check in the background now, without the pause.
    void checkSoon();

signals:
    void checked();

private:
    void changed(int position, int removed, int added);
    void stopRunning();
    void copySlice();
    void arrived(std::uint64_t generation, std::vector<Diagnostic> found);

    QTextDocument* m_document;
    QTimer* m_timer;
    QTimer* m_slicer;
    RuleSet m_rules;
    CodePages m_pages;
    bool m_enabled = true;
    bool m_pending = true;
    std::vector<Diagnostic> m_diagnostics;

    // Each change of the text or of the rules makes a new generation; a check's result is
    // shown only if no change came after the copy it read.
    std::uint64_t m_generation = 1;
    std::uint64_t m_checking = 0;   // the generation the thread is checking, 0 for none
    int m_revision = -1;            // the document's, at the last change of its text
    bool m_copying = false;
    QString m_copy;
    int m_copied = 0;
    int m_copyEnd = 0;
    std::shared_ptr<std::atomic<bool>> m_stop;   // tells the running check to give up
    QThreadPool m_pool;
};

} // namespace language

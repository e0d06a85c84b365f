// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text that the console shows otherwise than the editor does. cmd reads a batch file's bytes in
// the console's code page, not in the page the file was saved in: "echo Grüße" saved in 1252 and
// read in 850 prints "Grⁿ▀e". What is shown is the text encoded in the document's page and
// decoded in the console's. CHCP changes the console's page for the lines cmd reads after it.

#include "language/diagnostics.h"
#include "language/reader.h"
#include "platform/text/codepage.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace language {

// The code pages the check compares. With either page unknown nothing is compared.
struct CodePages {
    std::optional<platform::text::CodePage> document;   // the page the text is saved in
    std::string console;                      // the page a new console reads in, a number ("850")
    // The table of a code page number, for the console's page and for CHCP's; nullopt for a page
    // this system has no table for. 65001 (UTF-8) is known without it.
    std::function<std::optional<platform::text::CodePage>(const std::string& number)> named;

    bool known() const { return document.has_value() && !console.empty() && bool(named); }
};

// The page number a CHCP on UTF-8 sets.
inline constexpr const char* Utf8Page = "65001";

// A page the console reads in: its number, and its table (none for UTF-8).
struct ConsolePage {
    std::string number;
    std::optional<platform::text::CodePage> table;
};

// The text as a console that reads the page shows it; *storable false when the document's page
// cannot store one of its characters. Bytes the console's page has no character for show as U+FFFD.
QString shownAs(QStringView text, const platform::text::CodePage& document, const ConsolePage& console, bool* storable = nullptr);

// Follows a text line by line, as the Checker reads it: the page the console reads each line in,
// and the ECHO, SET and TITLE text it shows otherwise.
class ConsoleText {
public:
    explicit ConsoleText(const CodePages& pages);

    // One line, after the reader's facts of it; problems go to out.
    void line(int number, QStringView text, const LineState& before, const LineFacts& facts, std::vector<Diagnostic>& out);
    // Offers the quick fix on the problems found where the whole text can be kept in the page the
    // console reads it in. The lines given to line() are still there.
    void finish(std::vector<Diagnostic>& out) const;

private:
    void chcp(int number, QStringView argument);
    void report(int number, QStringView text, int from, int to, bool shows, std::vector<Diagnostic>& out) const;

    CodePages m_pages;
    std::optional<ConsolePage> m_now;          // none: not known (after CHCP %x%)
    std::optional<std::optional<ConsolePage>> m_next;   // set by a CHCP, for the lines after its command
    int m_nextLine = -1;                       // the line of that CHCP
    int m_sinceLine = -1;                      // the CHCP m_now comes from; -1: the console's own page
    std::vector<QStringView> m_wideLines;      // lines with characters beyond ASCII, for the fix
};

} // namespace language

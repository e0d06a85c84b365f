// SPDX-License-Identifier: GPL-3.0-or-later
#include "processes.h"

namespace platform {

// Turns what is known of a finished run into an outcome and a sentence, and joins words into a
// command line; it works on its arguments alone and starts nothing. The value runEnd returns is
// the kind that keepsWindowOpen and endSentence read from the outcome's end.
BatchOutcome::End runEnd(const std::string& endMarker, std::string_view shown)
{
    if (endMarker.empty())
        return BatchOutcome::End::Unknown;
    return shown.find(endMarker) != std::string_view::npos ? BatchOutcome::End::Reached : BatchOutcome::End::Early;
}

bool keepsWindowOpen(const BatchOutcome& outcome) { return outcome.end != BatchOutcome::End::Reached; }

std::string endSentence(const BatchOutcome& outcome)
{
    std::string s = outcome.end == BatchOutcome::End::Early ? "Run ended early" : "Run ended";
    if (outcome.exitKnown)
        s += ": exit status " + std::to_string(outcome.exitCode);
    return s;
}

std::string windowsCommandLine(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty())
            line += ' ';
        if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
            line += word;
            continue;
        }
        line += '"';
        // Backslashes are held back until what follows is known: in a\"b the one before the quote
        // becomes 1 * 2 + 1 = 3, while one that ends a quoted word becomes 2, so that the closing
        // quote still closes.
        std::size_t backslashes = 0;
        for (const char c : word) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes before a quote are doubled, and the quote escaped; others stay as they are.
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        // Before the closing quote, doubled.
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

} // namespace platform

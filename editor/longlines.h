// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lines too long for the text widget, which lays out a whole line at once: past some millions
// of characters a caret blink costs seconds and glyphs overlap. A file with a line longer than
// a bound is shown with each such line broken into pieces of the bound, read-only; the breaks
// are display only and never reach the clipboard, and the file is never written from that text.

#include <QString>
#include <QStringView>
#include <vector>

namespace editor {

// The longest line shown whole.
constexpr qsizetype bound = 10000;

struct Breaks {
    // Shown lines (0-based) that the next shown line continues, in order.
    std::vector<int> continued;
    int longestLine = 0;            // the file's line (1-based) that is longest
    qsizetype longestLength = 0;    // its length in characters
    bool any() const { return !continued.empty(); }
};

// Lines joined by CR LF (as read): when one is longer than limit, each such line is broken with
// a CR LF after every limit characters (never inside a surrogate pair) and the breaks are
// returned; otherwise lines stays as it is (one pass over it).
Breaks breakLongLines(QString& lines, qsizetype limit = bound);

// A text taken from the shown lines (CR LF between them), starting on shown line firstLine: the
// same text with the display breaks taken out.
QString withoutBreaks(const QString& shown, int firstLine, const Breaks& breaks);

// The file's line (0-based) a shown line belongs to, and the first shown line of a file's line.
int fileLine(int shownLine, const Breaks& breaks);
int shownLine(int fileLine, const Breaks& breaks);
// Whether the file's line goes on past the shown line.
bool continues(int shownLine, const Breaks& breaks);

// For the read-only bar: why the file is shown so.
QString explanation(const Breaks& breaks, qsizetype limit = bound);

} // namespace editor

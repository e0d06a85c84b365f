// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Find and replace over a text of lines, without a window. A match lies inside one line.
// Every search visits each line at most once (twice for the line it starts in when it wraps),
// so its cost grows with the text and nothing else.

#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <functional>

namespace editor {

struct Options {
    bool matchCase = false;
    // The match may not run on into a letter, digit or underscore at either end where its
    // own end is one; "%1" as a whole word is found in "x=%1;" but not in "%10".
    bool wholeWord = false;
    // The text is a regular expression; a replacement may then name its groups, \1 to \9
    // (\0 the whole match, \\ a backslash).
    bool regex = false;
};

// A match in a line: its column and length (a regular expression may match nothing at all).
struct Hit {
    int column = -1;
    int length = 0;
    explicit operator bool() const { return column >= 0; }
};

// What the user typed, ready to search with.
class Pattern {
public:
    enum Problem { NoProblem, Empty, LineBreak, BadExpression };

    Pattern(const QString& text, Options options);
    // An empty text would match everywhere and a line break nowhere: both are refused, as is a
    // regular expression that does not read as one.
    Problem problem() const { return m_problem; }
    bool isValid() const { return m_problem == NoProblem; }
    // The problem in words for the user.
    QString problemText() const;
    const QString& text() const { return m_text; }
    const Options& options() const { return m_options; }

    // The first match in the line that starts at or after from.
    Hit find(QStringView line, int from = 0) const;
    // The last match in the line that ends at or before end.
    Hit findLast(QStringView line, int end) const;
    // Whether a match starts at column and is length long.
    bool matchesAt(QStringView line, int column, int length) const;
    int indexIn(QStringView line, int from = 0) const { return find(line, from).column; }
    // Every match of the line from left to right, none overlapping the one before (after an
    // empty match the next starts one character on).
    template <typename F>
    void forEachMatchIn(QStringView line, F&& onMatch) const
    {
        for (Hit h = find(line, 0); h; h = find(line, h.column + std::max(h.length, 1))) {
            onMatch(h.column, h.length);
            if (h.column >= line.size())
                break;
        }
    }
    // What a match is replaced with: the replacement, its group references filled in for a
    // regular expression.
    QString replacementFor(QStringView line, Hit hit, const QString& replacement) const;

private:
    bool isWholeWordAt(QStringView line, int at, int length) const;

    QString m_text;
    QRegularExpression m_regex;
    Options m_options;
    Problem m_problem = NoProblem;
    bool m_wordAtStart = false;
    bool m_wordAtEnd = false;
};

// The text searched, line by line.
class Lines {
public:
    virtual ~Lines() = default;
    virtual int count() const = 0;
    virtual QString line(int index) const = 0;
};

struct Position {
    int line = 0;
    int column = 0;
};

struct Match {
    int line = -1;
    int column = 0;
    int length = 0;
    bool wrapped = false;   // found only after passing the end (or the start) of the text
    explicit operator bool() const { return line >= 0; }
};

// Told how many lines a long search has looked at, every so many lines; returning false stops
// the search there, as if nothing had been found.
using Progress = std::function<bool(int linesSearched, int lines)>;
constexpr int ProgressLines = 20000;

// The first match that starts at or after from. With wrap, the search goes on from the start
// of the text up to from, including a match that begins before from and runs across it.
Match findNext(const Lines& lines, const Pattern& pattern, Position from, bool wrap, const Progress& progress = {});
// The last match that ends at or before from. With wrap, the search goes on from the end of
// the text back to from, including a match that ends after from.
Match findPrevious(const Lines& lines, const Pattern& pattern, Position from, bool wrap,
                   const Progress& progress = {});

// How many matches the line holds, none overlapping.
int countIn(QStringView line, const Pattern& pattern);

// One line with every match replaced, left to right; matches counts them.
QString replaceIn(QStringView line, const Pattern& pattern, const QString& replacement, int& matches);

} // namespace editor

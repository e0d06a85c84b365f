// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Find and replace over a text of lines, without a window. A match lies inside one line.
// Every search visits each line at most once (twice for the line it starts in when it wraps),
// so its cost grows with the text and nothing else.

#include <QString>
#include <QStringView>
#include <functional>

namespace search {

struct Options {
    bool matchCase = false;
    // The match may not run on into a letter, digit or underscore at either end where its
    // own end is one; "%1" as a whole word is found in "x=%1;" but not in "%10".
    bool wholeWord = false;
};

// What the user typed, ready to search with.
class Pattern {
public:
    enum Problem { NoProblem, Empty, LineBreak };

    Pattern(const QString& text, Options options);
    // An empty text would match everywhere and a line break nowhere: both are refused.
    Problem problem() const { return m_problem; }
    bool isValid() const { return m_problem == NoProblem; }
    const QString& text() const { return m_text; }
    int length() const { return int(m_text.size()); }
    const Options& options() const { return m_options; }

    // The first match in the line that starts at or after from; -1 when none.
    int indexIn(QStringView line, int from = 0) const;
    // The last match in the line that ends at or before end; -1 when none.
    int lastIndexIn(QStringView line, int end) const;
    // Every match of the line from left to right, none overlapping the one before.
    template <typename F>
    void forEachIn(QStringView line, F&& onMatch) const
    {
        for (int at = indexIn(line, 0); at >= 0; at = indexIn(line, at + length()))
            onMatch(at);
    }

private:
    bool isWholeWordAt(QStringView line, int at) const;

    QString m_text;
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

// One line with every match replaced, left to right; matches counts them.
QString replaceIn(QStringView line, const Pattern& pattern, const QString& replacement, int& matches);

} // namespace search

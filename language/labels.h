// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Labels and the jumps to them (GOTO, CALL :label) in batch text, found line by line. A line's
// facts depend on that line alone, so an edit rescans only the lines it touched.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace language {

struct Label {
    QString name;       // as written, without the colon
    int line = 0;       // counted from 0
};

struct Jump {
    enum Kind { Goto, Call };
    Kind kind = Goto;
    QString target;     // as written, without its leading colon; empty for a GOTO without one
    int line = 0;       // counted from 0
    int column = 0;     // where the target (or the command, when it has none) starts, from 0
    bool eof = false;       // the built-in ":EOF"
    // Made of variables (%x%, %1, !x!) or quoted: known only when the batch runs, not checked.
    bool skipped = false;
};

// What one line holds. A label line carries no jumps: the interpreter never executes it.
struct LineFacts {
    QString label;          // a listed label: ":name" at the start of the line
    // Names the interpreter may also take the line for (": name", ":x;y" as "x"); they satisfy
    // a jump but are not listed, so that a false alarm never stops a run.
    QList<QString> looseNames;
    std::vector<Jump> jumps;    // line numbers left at 0
    bool isEmpty() const { return label.isEmpty() && looseNames.isEmpty() && jumps.empty(); }
};

LineFacts scanLine(QStringView line);

// The labels and jumps of a whole text, kept current by replacing the lines an edit changed.
// Only lines that hold something are stored, so memory follows the labels and jumps, not the
// length of the text.
class LabelIndex {
public:
    // The editor text: lines separated by CR LF (a lone CR or LF stays inside its line), or by
    // another separator (a text widget's paragraph separator).
    void setText(QStringView text, QStringView separator = u"\r\n");
    void setLines(const QList<QString>& lines);
    // Lines first .. first+removed-1 were replaced by `added`.
    void replaceLines(int first, int removed, const QList<QString>& added);

    int lineCount() const { return m_lineCount; }
    std::vector<Label> labels() const;
    std::vector<Jump> jumps() const;
    // Every name a jump may find, listed labels and loose names, upper-cased.
    QSet<QString> labelKeys() const;

private:
    struct Entry {
        int line;
        std::unique_ptr<LineFacts> facts;   // held apart, so that moving entries stays cheap
    };

    std::vector<Entry> m_entries;   // sorted by line
    int m_lineCount = 0;
};

// The labels in the order a list of them for `typed` shows them: the name itself first (letter
// case ignored), then names that begin with it, then names that hold it; the rest left out. Each
// group keeps the labels' order. Indices into `labels`; all of them, in order, for an empty `typed`.
std::vector<std::size_t> rankLabels(const std::vector<Label>& labels, QStringView typed);

// Upper-cased, for comparing names with letter case ignored.
QString labelKey(QStringView name);
// The keys a jump's target may be found under: the whole target, and the target cut at the first
// of , ; = : (interpreters differ on whether those end a label).
QList<QString> targetKeys(QStringView target);

} // namespace language

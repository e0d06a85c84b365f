// SPDX-License-Identifier: GPL-3.0-or-later
#include "targetcheck.h"

#include <QHash>

#include <algorithm>

namespace language {

// Turns a LabelIndex into Problem records, and those records into text. missingTargets() looks for
// each fixed jump target among the label keys, and allProblems() adds a record for each repeated
// label and sorts the whole. mergeInLineOrder() joins records from elsewhere, such as those of
// lineFeedInLine(), in the same order. Lines stay counted from 0 until describe() writes them out.
std::vector<Problem> missingTargets(const LabelIndex& index)
{
    const QSet<QString> keys = index.labelKeys();
    std::vector<Problem> out;
    for (const Jump& j : index.jumps()) {
        if (j.eof || j.computed)
            continue;
        Problem p;
        p.jump = j.kind;
        p.name = j.target;
        p.line = j.line;
        p.column = j.column;
        if (j.target.isEmpty()) {
            p.kind = Problem::NoLabelGiven;
        } else {
            // A target can have several candidate keys, and one match is enough; the Problem begun
            // above is then dropped.
            const QList<QString> candidates = targetKeys(j.target);
            const bool found = std::any_of(candidates.begin(), candidates.end(),
                                           [&](const QString& k) { return keys.contains(k); });
            if (found)
                continue;
            p.kind = Problem::MissingLabel;
        }
        out.push_back(p);
    }
    return out;
}

std::vector<Problem> allProblems(const LabelIndex& index)
{
    std::vector<Problem> out = missingTargets(index);
    QHash<QString, int> first;
    for (const Label& l : index.labels()) {
        const QString key = labelKey(l.name);
        const auto it = first.constFind(key);
        if (it == first.constEnd()) {
            first.insert(key, l.line);
            continue;
        }
        Problem p;
        p.kind = Problem::DuplicateLabel;
        p.name = l.name;
        p.line = l.line;
        p.firstLine = *it;
        out.push_back(p);
    }
    // The duplicates were appended after the jumps, so the two runs must be sorted together. A
    // duplicate keeps column 0 and comes before a jump further right on its line.
    std::stable_sort(out.begin(), out.end(), [](const Problem& a, const Problem& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return out;
}

Problem lineFeedInLine(int line)
{
    Problem p;
    p.kind = Problem::LineFeedInLine;
    p.line = line;
    return p;
}

void mergeInLineOrder(std::vector<Problem>& problems, const std::vector<Problem>& more)
{
    problems.insert(problems.end(), more.begin(), more.end());
    // Stable, so on equal line and column the entries already in problems stay ahead of the added
    // ones.
    std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
}

QString describe(const Problem& problem)
{
    const QString line = QStringLiteral("Line %1: ").arg(problem.line + 1);
    const QString command = problem.jump == Jump::Goto ? QStringLiteral("GOTO") : QStringLiteral("CALL");
    switch (problem.kind) {
    case Problem::MissingLabel:
        // arg() with several strings fills all the places in one pass, so a name that itself holds
        // %1 is kept as written.
        return line + QStringLiteral("%1 %2%3 - there is no label :%3")
                          .arg(command, problem.jump == Jump::Call ? QStringLiteral(":") : QString(), problem.name);
    case Problem::NoLabelGiven:
        return line + QStringLiteral("%1 names no label").arg(command);
    case Problem::DuplicateLabel:
        return line + QStringLiteral("label :%1 is defined again (first on line %2)")
                          .arg(problem.name, QString::number(problem.firstLine + 1));
    case Problem::LineFeedInLine:
        return line + QStringLiteral("a line feed (LF) inside the line - cmd reads it as a line break, so the rest "
                                     "of the line runs as a command of its own");
    }
    return line;
}

} // namespace language

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The check of a text's jumps against its labels: what would stop a batch, or send it elsewhere
// than its author meant, before it runs.

#include "language/labels.h"

#include <QString>

#include <vector>

namespace language {

struct Problem {
    enum Kind {
        MissingLabel,    // GOTO x or CALL :x, and no label x
        NoLabelGiven,    // GOTO (or CALL :) with nothing after it
        DuplicateLabel,  // a label defined again further down; GOTO finds one of them only
        LineFeedInLine,  // a line feed inside the line: cmd reads it as a line break
    };
    Kind kind = MissingLabel;
    Jump::Kind jump = Jump::Goto;   // for the first two kinds
    QString name;        // the target or the label, as written
    int line = 0;        // counted from 0
    int column = 0;
    int firstLine = 0;   // DuplicateLabel: where the label was first defined
};

// The jumps whose label is missing, or that name none: what stops a run. In line order.
std::vector<Problem> missingTargets(const LabelIndex& index);
// Those, and labels defined twice. In line order.
std::vector<Problem> allProblems(const LabelIndex& index);

// A line that holds a line feed inside it (lines counted from 0).
Problem lineFeedInLine(int line);
// Problems and more problems, in line order.
void mergeInLineOrder(std::vector<Problem>& problems, const std::vector<Problem>& more);

// One line of text for a list, lines counted from 1: "Line 12: GOTO fial - there is no label :fial".
QString describe(const Problem& problem);

} // namespace language

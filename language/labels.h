// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Labels and the jumps to them (GOTO, CALL :label), as the reader finds them. The index of a
// whole text is the reader's Script; these are the names the label features use.

#include "language/reader.h"

#include <QStringView>

#include <vector>

namespace language {

// The labels and jumps of a whole text, kept current by replacing the lines an edit changed.
using LabelIndex = Script;

// What one line holds, read as a text's first line.
LineFacts scanLine(QStringView line);

// The labels in the order a list of them for `typed` shows them: the name itself first (letter
// case ignored), then names that begin with it, then names that hold it; the rest left out. Each
// group keeps the labels' order. Indices into `labels`; all of them, in order, for an empty `typed`.
std::vector<std::size_t> rankLabels(const std::vector<Label>& labels, QStringView typed);

} // namespace language

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The check of a whole batch text: every rule of diagnostics.h that is on, in one pass over
// the lines and one over the labels and jumps, in time linear in the text.

#include "language/consoletext.h"
#include "language/diagnostics.h"

#include <QStringView>

#include <atomic>
#include <vector>

namespace language {

// text: lines separated by CR LF, LF (the command interpreter ends a line there too) or the
// text widget's paragraph separator U+2029. In line order. pages: what the text is saved in and
// what the console reads it in, for the text the console shows otherwise (B602). When *stop
// turns true (another thread may set it) the check gives up and returns nothing.
std::vector<Diagnostic> checkText(QStringView text, const RuleSet& rules = RuleSet(), const CodePages& pages = CodePages(),
                                  const std::atomic<bool>* stop = nullptr);

} // namespace language

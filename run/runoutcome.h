// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the user is told when a run has ended: a line for the status bar, and a message when the
// exit status is not 0 or the batch stopped before its end.

#include "editor/batchtext.h"
#include "platform/processes.h"

#include <QString>

namespace run {

// Seen in a run's output, the batch ran to its end.
using editor::EndMarker;

struct OutcomeReport {
    QString status;    // always: "Run ended: exit status 3"
    QString message;   // empty when there is nothing to tell
};

OutcomeReport reportOutcome(const platform::BatchOutcome& outcome);

// A run's captured output as text: UTF-8 when it reads as such (the interpreter's console
// output on this system), else in the batch text's code page.
QString outputText(const std::string& bytes, const QString& codePageName);

} // namespace run

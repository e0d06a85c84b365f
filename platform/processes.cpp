// SPDX-License-Identifier: GPL-3.0-or-later
#include "processes.h"

namespace platform {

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

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "processes.h"

namespace platform {

BatchOutcome::End runEnd(const std::string& endMarker, std::string_view shown)
{
    if (endMarker.empty())
        return BatchOutcome::End::Unknown;
    return shown.find(endMarker) != std::string_view::npos ? BatchOutcome::End::Reached : BatchOutcome::End::Early;
}

bool keepsWindowOpen(const BatchOutcome& outcome)
{
    if (outcome.end != BatchOutcome::End::Unknown)
        return outcome.end == BatchOutcome::End::Early;
    return outcome.exitKnown && outcome.exitCode != 0;
}

} // namespace platform

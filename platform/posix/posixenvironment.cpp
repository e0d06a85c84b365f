// SPDX-License-Identifier: GPL-3.0-or-later
#include "posixenvironment.h"

// Passes the process's current environ to lookupIgnoringCase at each lookup; no copy is kept here.
extern char** environ;

namespace platform {

std::optional<std::string> PosixEnvironment::get(const std::string& name) const
{
    return lookupIgnoringCase(environ, name);
}

} // namespace platform

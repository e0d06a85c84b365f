// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Making this program the shell's handler for opening and editing batch files.

namespace platform {
struct Services;
}

namespace shell {

// The first step of every start: installs the association when the shell's edit command for
// batch files does not point into this program's folder. Reports nothing: a failed
// installation shows as a new attempt at the next start.
void EnsureBatAssociation(const platform::Services& services);

} // namespace shell

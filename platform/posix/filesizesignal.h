// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A write past the process's file-size limit (ulimit -f) kills the program with SIGXFSZ
// unless that signal is ignored; ignored, the write fails with EFBIG like any other refused
// write, and the save that made it fails cleanly.

namespace platform {

// Ignores SIGXFSZ for the whole process; cheap to call before every write.
void ignoreFileSizeSignal();

} // namespace platform

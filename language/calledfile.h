// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The batch file a CALL or START command names ("call other.bat", "start "" tool.cmd"): the
// target the reader finds for the command, when it ends in .bat or .cmd.

#include "language/reader.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace language {

struct CalledFile {
    QString name;        // as written, quotes taken off
    int column = 0;      // where the name starts
    int length = 0;      // of the name as written, quotes included
};

// The file of the CALL or START command whose name or command word spans the column; with
// column -1, of the line's first such command.
std::optional<CalledFile> calledFileAt(QStringView line, const LineState& before, int column);

} // namespace language

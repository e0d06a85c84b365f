// SPDX-License-Identifier: GPL-3.0-or-later
#include "calledfile.h"

namespace language {

namespace {

bool isBatchName(QStringView name)
{
    return name.endsWith(QLatin1String(".bat"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".cmd"), Qt::CaseInsensitive);
}

} // namespace

std::optional<CalledFile> calledFileAt(QStringView line, const LineState& before, int column)
{
    LineFacts facts;
    readLine(line, before, nullptr, &facts);
    for (const CallTarget& c : facts.calls) {
        // CALL :label, a target flagged as computed and a program without a batch ending are all
        // passed over.
        if (c.kind != CallTarget::File || c.computed || !isBatchName(c.name))
            continue;
        // Both ends count, so a column just behind the name still matches; a negative column takes
        // the first file found.
        if (column < 0 || (column >= c.commandColumn && column <= c.column + c.length))
            return CalledFile{c.name, c.column, c.length};
    }
    return std::nullopt;
}

} // namespace language

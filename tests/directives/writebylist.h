// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The directive writer's rules told the plain way, to check the writer against: the text split
// into a list of lines, each directive looked for from the top, replaced, removed or added
// second, and the list joined again.
#include "directives/stringlist.h"

#include <QString>

namespace tests {

inline QString writeByList(const QString& text, const QString& title, const QString& usage, bool pause, bool uppercase)
{
    directives::StringList lines;
    lines.setDelimiter(QStringLiteral("\r\n"));
    lines.setValue(text);
    const auto flag = [&](const QString& start, bool on) {
        const QString line = QStringLiteral("REM ") + start.mid(4) + (on ? QStringLiteral("Yes") : QStringLiteral("No"));
        if (const qsizetype k = lines.FindLeft(start))
            lines.setItem(k, line);
        else if (on)
            lines.Add(line, 1);
    };
    const auto value = [&](const QString& start, const QString& v) {
        const QString line = QStringLiteral("REM ") + start.mid(4) + v;
        if (const qsizetype k = lines.FindLeft(start)) {
            if (v.isEmpty())
                lines.Remove(k);
            else
                lines.setItem(k, line);
        } else if (!v.isEmpty()) {
            lines.Add(line, 1);
        }
    };
    flag(QStringLiteral("Rem Uppercase "), uppercase);
    flag(QStringLiteral("Rem Pause "), pause);
    value(QStringLiteral("Rem Usage "), usage);
    value(QStringLiteral("Rem Title "), title);
    return lines.Value();
}

} // namespace tests

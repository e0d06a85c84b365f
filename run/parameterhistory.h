// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parameters a file was last run with, newest first, kept in the settings across restarts.

#include <QString>
#include <QStringList>

namespace platform {
class Settings;
}

namespace run {

inline constexpr int MaxRememberedParameters = 10;

// The list with parameters put first (an equal entry moves up), at most the maximum.
QStringList withParameters(const QStringList& list, const QString& parameters);

// Under the section "Run Parameters", one key per file, named by a digest of its path (a path
// holds characters a settings key cannot): the path, then the parameters, one a line.
QStringList loadParameters(platform::Settings& settings, const QString& file);
// Writes only when the list changed; returns whether it wrote.
bool rememberParameters(platform::Settings& settings, const QString& file, const QString& parameters);

} // namespace run

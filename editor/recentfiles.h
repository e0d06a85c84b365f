// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files opened last, newest first, as the File menu offers them and the settings keep them.

#include <QString>
#include <QStringList>

namespace platform {
class Settings;
}

namespace editor::recentfiles {

constexpr int MaxFiles = 8;

// The list with file put first: an entry naming the same file moves up instead of standing
// twice (compared as Windows does where the platform's file names ignore case: one file in
// any spelling, with "/" or "\\", "." or ".."), and the oldest falls
// off beyond the maximum.
QStringList added(const QStringList& files, const QString& file, bool caseSensitive);
QStringList removed(const QStringList& files, const QString& file, bool caseSensitive);

// Stored as "File1".."File8" under the section "Recent Files" of the program's settings.
QStringList load(platform::Settings& settings);
void save(platform::Settings& settings, const QStringList& files);

// The caption of the menu entry: "&1 name", a long path shortened in its middle.
QString caption(int index, const QString& file);

} // namespace editor::recentfiles

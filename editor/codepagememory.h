// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The code page chosen for each file, kept in the settings store: the editor opens the file in
// it next time, and quillan --check reads the file the same way.

#include "platform/services.h"

#include <QString>

namespace editor {

// The page chosen for the file last time (a number such as "437"), else "" for the system's
// page. With windowsNames, any spelling of the file's name finds it, as Windows compares names.
QString remembered(platform::Settings& settings, const QString& fileName, bool windowsNames);
void remember(platform::Settings& settings, const QString& fileName, const QString& number, bool windowsNames);

} // namespace editor

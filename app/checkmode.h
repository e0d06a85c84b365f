// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// quillan --check FILE...: the problems of each file, one a line, in the form compilers use,
// without a window or a display.

#include "platform/services.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace checkmode {

// The code page the editor reads a file in: the one chosen for it last time (a number such as
// "437"), else "" for the system's page. With windowsNames, any spelling of the file's name
// finds it, as Windows compares names.
QString rememberedCodePage(platform::Settings& settings, const QString& fileName, bool windowsNames);
void rememberCodePage(platform::Settings& settings, const QString& fileName, const QString& number, bool windowsNames);

// Checks each file (a relative name taken from startDir) with the rules the program's settings
// leave on, writing its problems to out and what cannot be read to err. Returns the exit
// status: 2 when a file could not be read, else 1 when any error was found, else 0.
int run(const QStringList& files, const platform::Services& services, const QString& startDir,
        const std::function<void(const QString&)>& out, const std::function<void(const QString&)>& err);

} // namespace checkmode

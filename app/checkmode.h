// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// quillan --check FILE...: the problems of each file, one a line, in the form compilers use,
// without a window or a display.

#include "platform/services.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace app {

// Checks each file (a relative name taken from startDir) with the rules the program's settings
// leave on, writing its problems to out and what cannot be read to err. Returns the exit
// status: 2 when a file could not be read, else 1 when any error was found, else 0.
int run(const QStringList& files, const platform::Services& services, const QString& startDir,
        const std::function<void(const QString&)>& out, const std::function<void(const QString&)>& err);

} // namespace app

#pragma once
// What start-up sets before the main window is built, shared by main() and the start-up
// benchmark so that both measure the same start.

#include "app/commandline.h"

#include <QString>

namespace startup {

// The application's names and version, and the help file (left unset in the register mode).
void prepareApplication(const commandline::Parsed& command);
void prepareApplication(const QString& commandLine);

} // namespace startup

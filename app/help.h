#pragma once
// The help module: one call per help command, each passing the asking window, the
// application's help file and the command's data to the help viewer.

#include <QString>

class QWidget;

namespace help {

constexpr unsigned HELP_CONTEXT = 0x0001;
constexpr unsigned HELP_QUIT = 0x0002;
constexpr unsigned HELP_CONTENTS = 0x0003;
constexpr unsigned HELP_CONTEXTPOPUP = 0x0008;
constexpr unsigned HELP_PARTIALKEY = 0x0105;

// The application's help file path, set once at start-up (left unset in the register mode).
void setHelpFile(const QString& path);
QString helpFile();

} // namespace help

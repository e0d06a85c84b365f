#pragma once
// The help module: one call per help command, each passing the asking window, the
// application's help file and the command's data to the help viewer.

#include "platform/helpviewer.h"

#include <QString>
#include <cstdint>

class QWidget;

namespace help {

using platform::HELP_CONTENTS;
using platform::HELP_CONTEXT;
using platform::HELP_CONTEXTPOPUP;
using platform::HELP_PARTIALKEY;
using platform::HELP_QUIT;

// The topic Help > Contents and F1 without a number of its own show.
constexpr std::int32_t ContentsTopic = 1;

// The application's help file path, set once at start-up (left unset in the register mode).
void setHelpFile(const QString& path);
QString helpFile();

// The viewer every call goes to; set where the main window is built. Without one the calls
// do nothing.
void setViewer(platform::HelpViewer* viewer);
platform::HelpViewer* viewer();

// Each passes the window of form (the form itself when it is a window).
void HelpSearch(QWidget* form);
void HelpQuit(QWidget* form);
void HelpContents(QWidget* form);
void HelpContext(QWidget* form, std::int32_t id);
void HelpContextPopup(QWidget* form, std::int32_t id);

} // namespace help

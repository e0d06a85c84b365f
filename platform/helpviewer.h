// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help viewer: one call that passes a command and its data for a help file.

#include <cstdint>
#include <string>

namespace platform {

// The viewer's commands.
constexpr unsigned HELP_CONTEXT = 0x0001;
constexpr unsigned HELP_QUIT = 0x0002;
constexpr unsigned HELP_CONTENTS = 0x0003;
constexpr unsigned HELP_CONTEXTPOPUP = 0x0008;
constexpr unsigned HELP_PARTIALKEY = 0x0105;

class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // window: the native handle of the window that asks for help.
    virtual void winHelp(std::uintptr_t window, const std::string& helpFile, unsigned command,
                         std::uintptr_t data) = 0;
};

} // namespace platform

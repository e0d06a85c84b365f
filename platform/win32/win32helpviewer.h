#pragma once
#include "platform/helpviewer.h"

namespace platform {

// The Windows help viewer, through WinHelpA.
class Win32HelpViewer : public HelpViewer {
public:
    void winHelp(std::uintptr_t window, const std::string& helpFile, unsigned command,
                 std::uintptr_t data) override;
};

} // namespace platform

#pragma once
// The help viewer: one call that passes a command and its data for a help file.

#include <cstdint>
#include <string>

namespace platform {

class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // window: the native handle of the window that asks for help.
    virtual void winHelp(std::uintptr_t window, const std::string& helpFile, unsigned command,
                         std::uintptr_t data) = 0;
};

} // namespace platform

/*
 * Help viewer for POSIX systems whose winHelp ignores every request it gets.
 */
#pragma once
#include "platform/helpviewer.h"

namespace platform {

class PosixHelpViewer : public HelpViewer {
public:
    void winHelp(std::uintptr_t, const std::string&, unsigned, std::uintptr_t) override {}
};

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Windows registry, through its 8-bit interface: texts pass through the ANSI code page.

#include "platform/registry.h"

namespace platform {

class Win32Registry : public Registry {
public:
    Status query(const std::string& subKey, const std::string& valueName, std::uint32_t access,
                 Value& out) override;
    Status queryIn(Classes where, const std::string& subKey, const std::string& valueName, std::uint32_t access,
                   Value& out) override;
    bool mayWriteMachineClasses() const override;
    std::string userImportCommand(const std::string& scriptName) const override;
    std::string editorProgram() const override { return "Regedit.exe"; }
};

} // namespace platform

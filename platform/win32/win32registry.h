#pragma once
// The Windows registry, through its 8-bit interface: texts pass through the ANSI code page.

#include "platform/registry.h"

namespace platform {

class Win32Registry : public Registry {
public:
    Status query(const std::string& subKey, const std::string& valueName, std::uint32_t access,
                 Value& out) override;
    bool toCodePage(const std::string& utf8, std::string& bytes) const override;
    std::string fromCodePage(const std::string& bytes) const override;
};

} // namespace platform

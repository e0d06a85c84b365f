// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/environment.h"

namespace platform {

// The process environment; Windows itself matches names without regard to letter case.
class Win32Environment : public Environment {
public:
    std::optional<std::string> get(const std::string& name) const override;
};

} // namespace platform

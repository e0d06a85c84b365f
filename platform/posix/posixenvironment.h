// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/environment.h"

namespace platform {

// An Environment over the process's own variables, with no state of its own.
class PosixEnvironment : public Environment {
public:
    std::optional<std::string> get(const std::string& name) const override;
};

} // namespace platform

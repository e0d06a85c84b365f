// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process environment. Names are matched without regard to letter case, as Windows does.

#include <optional>
#include <string>

namespace platform {

class Environment {
public:
    virtual ~Environment() = default;
    // The value of the variable, or nothing when it is not set.
    virtual std::optional<std::string> get(const std::string& name) const = 0;
};

// The command interpreter that COMSPEC names; nothing when it is unset or empty.
std::optional<std::string> commandInterpreter(const Environment& env);

// Shared rule for backends that hold the environment as NAME=VALUE entries:
// an exact match wins, else the first entry whose name matches ignoring letter case.
std::optional<std::string> lookupIgnoringCase(const char* const* entries, const std::string& name);

} // namespace platform

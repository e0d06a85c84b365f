// SPDX-License-Identifier: GPL-3.0-or-later
#include "environment.h"

#include "platform/text/letters.h"

#include <cstring>

namespace platform {

std::optional<std::string> commandInterpreter(const Environment& env)
{
    std::optional<std::string> comspec = env.get("COMSPEC");
    if (comspec && comspec->empty())
        return std::nullopt;
    return comspec;
}

std::optional<std::string> lookupIgnoringCase(const char* const* entries, const std::string& name)
{
    if (!entries || name.empty())
        return std::nullopt;
    std::optional<std::string> folded;
    for (const char* const* e = entries; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // Skips entries without a name before the equals sign, such as "=C:=C:\BAT".
        if (!eq || eq == *e)
            continue;
        const std::size_t n = static_cast<std::size_t>(eq - *e);
        // The lengths must agree first, so PATH does not match PATHEXT.
        if (n == name.size() && std::strncmp(*e, name.c_str(), n) == 0)
            return std::string(eq + 1);
        // Only the first such match is kept, and the search goes on because an exact one may
        // follow: with "Path=a" then "PATH=b", PATH gives b and path gives a.
        if (!folded && platform::text::equalIgnoringCase(std::string_view(*e, n), name))
            folded = std::string(eq + 1);
    }
    return folded;
}

} // namespace platform

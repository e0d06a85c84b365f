#include "environment.h"

#include <cctype>
#include <cstring>

namespace platform {

static bool sameIgnoringCase(const char* a, std::size_t n, const std::string& b)
{
    if (n != b.size())
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<std::string> lookupIgnoringCase(const char* const* entries, const std::string& name)
{
    if (!entries || name.empty())
        return std::nullopt;
    std::optional<std::string> folded;
    for (const char* const* e = entries; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq || eq == *e)
            continue;
        const std::size_t n = static_cast<std::size_t>(eq - *e);
        if (n == name.size() && std::strncmp(*e, name.c_str(), n) == 0)
            return std::string(eq + 1);
        if (!folded && sameIgnoringCase(*e, n, name))
            folded = std::string(eq + 1);
    }
    return folded;
}

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32environment.h"

#include "win32text.h"

#include <windows.h>

namespace platform {

// Reads one variable from the process environment, growing the buffer until the value fits; an
// unset variable gives nullopt, an empty one an empty string.
std::optional<std::string> Win32Environment::get(const std::string& name) const
{
    if (name.empty() || name.find('=') != std::string::npos)
        return std::nullopt;
    const std::wstring wname = win32::widen(name);
    std::wstring value(256, L'\0');
    for (;;) {
        // Cleared first, so that an old ERROR_ENVVAR_NOT_FOUND cannot make an empty variable look
        // unset.
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableW(wname.c_str(), value.data(), DWORD(value.size()));
        if (n == 0) {
            // 0 is also the length of a variable that is set but empty.
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return std::nullopt;
            return std::string();
        }
        if (n < value.size()) {
            value.resize(n);
            return win32::narrow(value);
        }
        // Here n counts the terminator too, so the next round has room.
        value.resize(n);
    }
}

} // namespace platform

#pragma once
// UTF-8 texts of the program against the UTF-16 texts of the Windows API.

#include <string>

namespace platform::win32 {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);
// The system's description of an error code, without its final line break.
std::string describe(unsigned long error);

} // namespace platform::win32

#pragma once
// UTF-8 texts of the program against the UTF-16 texts of the Windows API, and the few lookups
// the Windows backends share.

#include <string>

namespace platform::win32 {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);
// The system's description of an error code, without its final line break.
std::string describe(unsigned long error);
// The folder of this program's file, without a final separator; empty if it cannot be learnt.
std::wstring programFolder();

} // namespace platform::win32

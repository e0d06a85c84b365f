// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's name: the title of its messages, the application of its settings, the folder
// of its per-user files. Plain C++: the Windows backend and the checks use it too.

namespace platform {

inline constexpr const char* ProgramName = "Quillan";
inline constexpr const wchar_t* ProgramNameWide = L"Quillan";

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run file, the recording file and the command lines that start them. Plain C++: it also
// builds for Windows without the toolkit.

#include <cstdint>
#include <string>

namespace run {

// How many names a run tries for its run file before it gives up.
inline constexpr int RunFileNames = 100;

// The path of a run file to try: folder, separator, "quillan.bat" at the first attempt, then
// "quillan2.bat", "quillan3.bat"... A run takes the first of these that is free, creating it
// itself, so that it never writes over a file of the user's or another run's.
std::string runFilePath(const std::string& folder, char separator, int attempt);
// The same name without its folder.
std::string runFileName(int attempt);

// The command line that starts the run file with the parameters, as typed.
std::string runCommandLine(const std::string& runFile, const std::string& parameters);

// A path as one word of a command line: quoted when it holds a blank or a character that the
// command interpreter would take as an operator.
std::string commandWord(const std::string& path);

// A token for one run's end marker: random letters and digits, new for every run, that no
// batch text can hold in advance.
std::string newRunToken();

// What a run's trailer prints at its end: the fixed announcement, a blank, the run's token.
std::string endMarker(const std::string& token);

// A recording file to offer the recorder: in our private temporary folder, named after a
// random token, "quillan-recording-<16 hex digits>.bat". The recorder makes it new and refuses
// a name that is there already, so a file of that name is never written over or deleted.
std::string recordingFilePath(const std::string& tempFolder, char separator, std::uint64_t token);

// The recorder's command line: the program, the word QUILLAN and the recording file, which is
// the rest of the line as it stands, never quoted.
std::string recorderCommandLine(const std::string& recorderProgram, const std::string& recordingFile);

} // namespace run

#pragma once
// The run file, the recording file and the command lines that start them. Plain C++: it also
// builds for Windows without the toolkit.

#include <string>

namespace run {

// The name a run file takes when the document itself is "quillan.bat" in that folder.
inline constexpr const char* AlternateRunFileName = "quillan2.bat";

// The run file's path: folder, separator, "quillan.bat" -- unless that is the document's own
// file, which a run must never replace or delete; another name is taken then.
std::string runFilePath(const std::string& folder, char separator, const std::string& documentPath);

// The command line that starts the run file with the parameters, as typed.
std::string runCommandLine(const std::string& runFile, const std::string& parameters);

// A path as one word of a command line: quoted when it holds a blank or a character that the
// command interpreter would take as an operator.
std::string commandWord(const std::string& path);

// The recording file: the temporary folder, separator, "quillan.bat".
std::string recordingFilePath(const std::string& tempFolder, char separator);

// The recorder's command line: the program, the word QUILLAN and the recording file, which is
// the rest of the line as it stands, never quoted.
std::string recorderCommandLine(const std::string& recorderProgram, const std::string& recordingFile);

} // namespace run

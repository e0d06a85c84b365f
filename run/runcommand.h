#pragma once
// The run file and the command line of a run. Plain C++: it also builds for Windows without
// the toolkit.

#include <string>

namespace run {

// The run file's path: folder, separator, "quillan.bat" -- unless that is the document's own
// file, which a run must never replace or delete; another name is taken then.
std::string runFilePath(const std::string& folder, char separator, const std::string& documentPath);

// The command line that starts the run file with the parameters, as typed.
std::string runCommandLine(const std::string& runFile, const std::string& parameters);

} // namespace run

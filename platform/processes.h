#pragma once
// Starting other programs. A command line is one text in the Windows form: its first word
// names the program, the rest is passed to it as it stands.

#include "platform/environment.h"

#include <string>

namespace platform {

class Processes {
public:
    virtual ~Processes() = default;

    // Starts the command line as a new process in a normal window that gets the focus,
    // with workDir as its current folder (the caller's when empty), and does not wait.
    // On failure returns false and sets error to a description the user can act on.
    virtual bool start(const std::string& commandLine, const std::string& workDir, std::string& error) = 0;

    // Starts the command line as start() does and returns once the process has ended.
    // While it waits the program's windows go on taking input, repainting and running
    // their timers; the wait sleeps, it never spins.
    virtual bool startAndWait(const std::string& commandLine, const std::string& workDir, std::string& error) = 0;

    // The file name of a program of ours that lies beside the editor: "Pelnor" is
    // "Pelnor.exe" on Windows.
    virtual std::string programFileName(const std::string& baseName) const = 0;

    // The folder for temporary files of fixed name (the recording file), without a final
    // separator. On failure returns false and sets error.
    virtual bool tempFolder(const Environment& env, std::string& folder, std::string& error) = 0;

    // Opens the command interpreter that COMSPEC names in a window of its own and does not
    // wait for it. On failure returns false and sets error.
    virtual bool startShell(const Environment& env, std::string& error) = 0;
};

} // namespace platform

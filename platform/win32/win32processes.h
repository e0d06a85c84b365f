#pragma once
// Starting programs through CreateProcess. A batch file as the first word is run by the
// system's command interpreter, as the shell does.

#include "platform/processes.h"

namespace platform {

class Win32Processes : public Processes {
public:
    bool start(const std::string& commandLine, const std::string& workDir, std::string& error) override;
    // Sleeps on the process handle and the message queue together, and dispatches the
    // messages that wake it, so the program's windows stay alive until the process ends.
    bool startAndWait(const std::string& commandLine, const std::string& workDir, std::string& error) override;
    // Runs the batch through the command interpreter that ComSpec names and learns its exit
    // status; a failing status keeps the console open until a key. The end marker is not
    // looked for: the console's text is not captured.
    bool runBatch(const BatchRun& run, BatchOutcome& outcome, std::string& error) override;
    std::string programFileName(const std::string& baseName) const override { return baseName + ".exe"; }
    // Windows keeps "tmp" per user, so its value serves as it stands; an unset "tmp" gives ""
    // (the root of the current drive).
    bool tempFolder(const Environment& env, std::string& folder, std::string& error) override;
    bool startShell(const Environment& env, std::string& error) override;
};

} // namespace platform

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
    // Runs the batch through the command interpreter that ComSpec names, in a console of this
    // program's own that outlives it, and learns its exit status and, from what the window
    // shows, whether it reached its end marker; a run that ended early is held there until a
    // key. Where no such console can be had (this program has one already, or no window would
    // show it) the interpreter gets a console of its own as before, which holds only a failing
    // status, and the end stays unknown.
    bool runBatch(const BatchRun& run, BatchOutcome& outcome, std::string& error) override;
    std::string programFileName(const std::string& baseName) const override { return baseName + ".exe"; }
    // Windows keeps "tmp" per user, so its value serves as it stands; an unset "tmp" gives ""
    // (the root of the current drive).
    bool tempFolder(const Environment& env, std::string& folder, std::string& error) override;
    bool startShell(const Environment& env, std::string& error) override;
};

} // namespace platform

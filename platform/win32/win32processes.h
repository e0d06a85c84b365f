// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting programs through CreateProcess. A batch file as the first word is run by the
// system's command interpreter, as the shell does.

#include "platform/processes.h"

#include <optional>
#include <string>

namespace platform {

class Win32Processes : public Processes {
public:
    bool start(const std::string& commandLine, const std::string& workDir, std::string& error) override;
    // A console program without a window of its own.
    bool startUnseen(const std::string& commandLine, const std::string& workDir, std::string& error) override;
    // Sleeps on the process handle and the message queue together, and dispatches the
    // messages that wake it, so the program's windows stay alive until the process ends.
    bool startAndWait(const std::string& commandLine, const std::string& workDir, std::string& error) override;
    bool startProgram(const std::string& program, const std::vector<std::string>& arguments,
                      std::string& error) override;
    // runConsoleProgram: the program that shows a batch run in a console of its own; empty
    // for quillan-run.exe beside this program.
    explicit Win32Processes(std::string runConsoleProgram = std::string());
    // Runs the batch through the command interpreter that ComSpec names, in the console of
    // quillan-run, which outlives it and tells its exit status and, from what the window shows,
    // whether it reached its end marker; a run that ended early is held there until a key.
    // Closing that window ends the run and quillan-run alone (outcome.windowClosed). Where it
    // cannot be started, or no window would show its console, the interpreter gets a console
    // of its own as before, which holds only a failing status, and the end stays unknown.
    bool runBatch(const BatchRun& run, BatchOutcome& outcome, std::string& error) override;
    // The run's processes share a job object: a stop ends the job, every process the batch
    // started with it.
    void stopRun() override;
    // The run has a console window of its own: it goes on there, and the wait ends.
    bool letRunGo() override;
    std::string programFileName(const std::string& baseName) const override { return baseName + ".exe"; }
    // Windows keeps "tmp" per user, so its value serves as it stands; an unset "tmp" gives ""
    // (the root of the current drive).
    bool tempFolder(const Environment& env, std::string& folder, std::string& error) override;
    bool startShell(const Environment& env, std::string& error) override;

private:
    enum class Held { Ran, Failed, NotStarted, NoWindow };
    Held runHeld(const BatchRun& run, const std::string& interpreter, const std::string& line, BatchOutcome& outcome,
                 std::string& error, std::optional<int>& quit);
    std::string m_runConsole;
    void* m_job = nullptr;     // the job of the run being waited for
    bool m_stopped = false;
    bool m_letGo = false;
};

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting programs on a POSIX system. Command lines arrive in the Windows form; a batch file
// goes through a command interpreter (the one COMSPEC names, else Wine's cmd), in a terminal
// window when a display is present; the recorder, a console program of ours, gets a terminal
// window the same way. Other programs are run directly.

#include "platform/processes.h"

#include <string>
#include <utility>
#include <vector>

namespace platform {

class PosixProcesses : public Processes {
public:
    // What is known of a run while it is waited for.
    struct ActiveRun;

    // env: where COMSPEC, QUILLAN_TERMINAL and the display are looked up; the process's own
    // environment when null. It must outlive this object.
    explicit PosixProcesses(const Environment* env = nullptr);

    bool start(const std::string& commandLine, const std::string& workDir, std::string& error) override;
    bool startAndWait(const std::string& commandLine, const std::string& workDir, std::string& error) override;
    bool startProgram(const std::string& program, const std::vector<std::string>& arguments,
                      std::string& error) override;

    std::string programFileName(const std::string& baseName) const override { return baseName; }
    std::string interpreterPath(const std::string& path) const override;
    bool tempFolder(const Environment& env, std::string& folder, std::string& error) override;
    bool startShell(const Environment& env, std::string& error) override;

    // How a command line is run here: the program and its arguments, and whether its input
    // is cut off from any terminal.
    struct Launch {
        std::string program;
        std::vector<std::string> arguments;
        bool noInput = false;
        // Variables set for the program on top of ours, name and value.
        std::vector<std::pair<std::string, std::string>> environment;
    };
    bool plan(const std::string& commandLine, Launch& launch, std::string& error) const;

    // The words of a Windows command line: split at blanks and tabs, double quotes group
    // and are removed.
    static std::vector<std::string> splitWords(const std::string& commandLine);
    // The first word of a command line (quotes removed) and the rest as it stands.
    static std::string firstWord(const std::string& commandLine, std::string& rest);

    bool runBatch(const BatchRun& run, BatchOutcome& outcome, std::string& error) override;
    // Signals the run's process group: the interpreter runs in a session of its own, or, in a
    // terminal, under the run script, whose group is signalled. Asked first to end, then made to.
    void stopRun() override;
    bool letRunGo() override;

    // The shell script that runs a command in a terminal window and tells its own start and end
    // through a FIFO that it holds open until it exits: a terminal that hands the command to
    // another of its windows and returns at once is not taken for the end. It keeps the window
    // open after a batch run with how it ended. Its arguments: the FIFO, the log FIFO (empty:
    // none; what script records goes through it), the file that receives the end of that record,
    // the end marker (empty: none), the run file to remove at the end (empty: none), whether the
    // window holds at the end ("hold" or ""), the command line shell-quoted as one word,
    // then variables for the command as NAME=VALUE words (the command line, not the terminal's
    // environment, carries them: another instance of the terminal would not have them).
    // The FIFO gets "started PID" and, once the command has ended, "ended STATUS REACHED".
    static const char* const TerminalRunScript;
    // Of a run's output, at most this much of its end is kept and looked at for the marker.
    static constexpr long long MaxKeptOutput = 4LL * 1024 * 1024;
    // After a terminal returned before the run began in it, how long the run's start is waited
    // for (the terminal handed it to another of its windows).
    static constexpr int HandOverWaitMs = 30000;
    static constexpr int StopGraceMs = 3000;
    // A word quoted for the POSIX shell.
    static std::string shellQuoted(const std::string& word);

private:
    // plan() without the terminal: the terminal to run it in ("" for none) comes apart.
    bool planInTerminal(const std::string& commandLine, Launch& launch, std::string& terminal,
                        std::string& error) const;
    bool findInterpreter(const std::string& commandLine, Launch& launch, std::string& error) const;
    // The terminal program, or "" for none. False when QUILLAN_TERMINAL names a missing one.
    bool findTerminal(const Environment& env, std::string& terminal, std::string& error) const;

    // The command in a terminal window, waited for by the run script's own signal.
    bool runInTerminal(const Launch& launch, const std::string& terminal, const BatchRun& run, bool hold,
                       BatchOutcome& outcome, std::string& error);

    const Environment* m_env;
    ActiveRun* m_active = nullptr;   // the run being waited for
};

} // namespace platform

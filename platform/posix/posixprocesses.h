#pragma once
// Starting programs on a POSIX system. Command lines arrive in the Windows form; a batch file
// goes through a command interpreter (the one COMSPEC names, else Wine's cmd), in a terminal
// window when a display is present; the recorder, a console program of ours, gets a terminal
// window the same way. Other programs are run directly.

#include "platform/processes.h"

#include <string>
#include <vector>

namespace platform {

class PosixProcesses : public Processes {
public:
    // env: where COMSPEC, QUILLAN_TERMINAL and the display are looked up; the process's own
    // environment when null. It must outlive this object.
    explicit PosixProcesses(const Environment* env = nullptr);

    bool start(const std::string& commandLine, const std::string& workDir, std::string& error) override;
    bool startAndWait(const std::string& commandLine, const std::string& workDir, std::string& error) override;

    std::string programFileName(const std::string& baseName) const override { return baseName; }
    bool tempFolder(const Environment& env, std::string& folder, std::string& error) override;
    bool startShell(const Environment& env, std::string& error) override;

    // How a command line is run here: the program and its arguments, and whether its input
    // is cut off from any terminal.
    struct Launch {
        std::string program;
        std::vector<std::string> arguments;
        bool noInput = false;
    };
    bool plan(const std::string& commandLine, Launch& launch, std::string& error) const;

    // The words of a Windows command line: split at blanks and tabs, double quotes group
    // and are removed.
    static std::vector<std::string> splitWords(const std::string& commandLine);
    // The first word of a command line (quotes removed) and the rest as it stands.
    static std::string firstWord(const std::string& commandLine, std::string& rest);

    bool runBatch(const BatchRun& run, BatchOutcome& outcome, std::string& error) override;

    // The shell script that runs a batch in a terminal window and keeps the window open when
    // the batch ends early. Its arguments: the status file, the log file (empty: none), the end
    // marker, then the command line shell-quoted as one word.
    static const char* const TerminalRunScript;
    // A word quoted for the POSIX shell.
    static std::string shellQuoted(const std::string& word);

private:
    // plan() without the terminal: the terminal to run it in ("" for none) comes apart.
    bool planInTerminal(const std::string& commandLine, Launch& launch, std::string& terminal,
                        std::string& error) const;
    bool findInterpreter(const std::string& commandLine, Launch& launch, std::string& error) const;
    // The terminal program, or "" for none. False when QUILLAN_TERMINAL names a missing one.
    bool findTerminal(const Environment& env, std::string& terminal, std::string& error) const;

    const Environment* m_env;
};

} // namespace platform

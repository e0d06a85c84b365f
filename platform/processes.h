// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting other programs. A command line is one text in the Windows form: its first word
// names the program, the rest is passed to it as it stands.

#include "platform/environment.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How the names of a run's own temporary files begin (its pipes, what its window showed).
inline constexpr const char* RunTempPrefix = "quillan-run-";

// A batch file to run and wait for.
struct BatchRun {
    std::string commandLine;
    std::string workDir;
    // A text the batch prints when its last lines run (the pause trailer's, with the run's own
    // token); empty when it has none. Not seeing it means the batch ended early: EXIT, a missing
    // label, a syntax error.
    std::string endMarker;
    // The run file, when the run has one: it is removed once the run has ended, also when the
    // program let the run go on without it.
    std::string runFile;
};

// What is known of how a batch run ended.
struct BatchOutcome {
    bool exitKnown = false;   // the interpreter's exit status could be learnt
    int exitCode = 0;
    enum class End { Unknown, Reached, Early };
    End end = End::Unknown;   // Reached or Early only when there was an end marker to look for
    // The run's window was closed before the batch ended: that ended it, and nothing more is known.
    bool windowClosed = false;
    // Ended by stopRun().
    bool stopped = false;
    // The program let it go on (letRunGo()): it had not ended when runBatch returned, and its
    // run file is removed by the run itself when it ends.
    bool letGo = false;
    // No terminal window showed the run: what it wrote (standard output and error), for the
    // program to show. Only the last part is kept of a very long output.
    bool captured = false;
    bool outputCut = false;
    std::string output;
    // output holds what the run showed: captured, or recorded from its window (only its end
    // when outputCut). Else noOutputWhy may say why nothing could be kept.
    bool outputKept = false;
    std::string noOutputWhy;
};

// Words joined into one Windows command line, each one argument to a program that splits its
// command line as the C runtime does: quoted where it holds a blank, a tab or a quote, or is
// empty, with backslashes before a quote doubled.
std::string windowsCommandLine(const std::vector<std::string>& words);

// How a run ended, from the text it left (its output, or what its window shows at its end):
// Unknown when there was no end marker to look for.
BatchOutcome::End runEnd(const std::string& endMarker, std::string_view shown);

// Whether a run shown in a window of its own keeps that window open until a key: always, unless
// it reached its end marker, where the pause trailer has already held it.
bool keepsWindowOpen(const BatchOutcome& outcome);

// How a run ended, in the words both the editor and the run's own window use:
// "Run ended: exit status 1", "Run ended early: exit status 0", "Run ended".
std::string endSentence(const BatchOutcome& outcome);

class Processes {
public:
    virtual ~Processes() = default;

    // Starts the command line as a new process in a normal window that gets the focus,
    // with workDir as its current folder (the caller's when empty), and does not wait.
    // On failure returns false and sets error to a description the user can act on.
    virtual bool start(const std::string& commandLine, const std::string& workDir, std::string& error) = 0;

    // As start(), for a helper that has nothing to show (a console program that imports a
    // file): no window comes up for it.
    virtual bool startUnseen(const std::string& commandLine, const std::string& workDir, std::string& error)
    {
        return start(commandLine, workDir, error);
    }

    // Starts the command line as start() does and returns once the process has ended.
    // While it waits the program's windows go on taking input, repainting and running
    // their timers; the wait sleeps, it never spins.
    virtual bool startAndWait(const std::string& commandLine, const std::string& workDir, std::string& error) = 0;

    // Runs a batch file's command line as startAndWait does, and learns how it ended. A run in
    // a window of its own keeps that window open until a key is pressed, with endSentence(),
    // unless the pause trailer held it already (keepsWindowOpen). A backend that shows the run in no window captures its output.
    // This fallback knows nothing of the end; a backend that can, should: the exit status
    // (GetExitCodeProcess on Windows), the end marker in the output, the window kept open.
    virtual bool runBatch(const BatchRun& run, BatchOutcome& outcome, std::string& error)
    {
        outcome = BatchOutcome();
        return startAndWait(run.commandLine, run.workDir, error);
    }

    // While runBatch waits (called from the program's windows): ends the run, the command
    // interpreter with every process it started. runBatch then returns with outcome.stopped.
    virtual void stopRun() {}
    // While runBatch waits: the program is closing. A run shown in a window of its own goes on
    // there, and runBatch returns at once with outcome.letGo; a run that only this program shows
    // is stopped. Returns whether the run goes on.
    virtual bool letRunGo() { return false; }

    // Starts a program with these arguments, each passed as one argument whatever it holds (no
    // shell reads them), and does not wait. On failure returns false and sets error.
    virtual bool startProgram(const std::string& program, const std::vector<std::string>& arguments,
                              std::string& error)
    {
        (void)program;
        (void)arguments;
        error = "This system cannot start programs.";
        return false;
    }

    // The file name of a program of ours that lies beside the editor: "Pelnor" is
    // "Pelnor.exe" on Windows.
    virtual std::string programFileName(const std::string& baseName) const = 0;

    // A path of this system as the command interpreter of a batch run names it (Wine's cmd:
    // "Z:\\tmp\\x" for "/tmp/x").
    virtual std::string interpreterPath(const std::string& path) const { return path; }

    // A folder of this program's own for its temporary files (the recording file), which no
    // other user can read or write into and which holds no file of the user's, without a final
    // separator; it is made when missing. On failure returns false and sets error.
    virtual bool tempFolder(const Environment& env, std::string& folder, std::string& error) = 0;

    // Opens the command interpreter that COMSPEC names in a window of its own and does not
    // wait for it. On failure returns false and sets error.
    virtual bool startShell(const Environment& env, std::string& error) = 0;
};

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
// A batch run through the Windows backend, from a program with windows of its own (no console),
// as the editor runs one; for the driven checks, which see its window and send it keys.
//   winrun OUTCOME MARK RUN-CONSOLE COMMAND-LINE...
// MARK 1: the run has the end marker to look for; RUN-CONSOLE: the run's console program
// (quillan-run.exe as installed). Once the run is over, writes "exit <status> end
// <Unknown|Reached|Early>", or "window closed", to the file OUTCOME.
#include "platform/win32/win32processes.h"
#include "platform/win32/win32text.h"
#include "run/runcommand.h"
#include "run/runoutcome.h"

#include <windows.h>

#include <string>

namespace {

// The next word of a Windows command line, and where the rest begins.
std::wstring word(const std::wstring& line, std::size_t& at)
{
    while (at < line.size() && line[at] == L' ')
        ++at;
    std::wstring w;
    bool quoted = false;
    for (; at < line.size() && (quoted || line[at] != L' '); ++at) {
        if (line[at] == L'"')
            quoted = !quoted;
        else
            w += line[at];
    }
    if (at < line.size())
        ++at;
    return w;
}

const char* endName(platform::BatchOutcome::End end)
{
    switch (end) {
    case platform::BatchOutcome::End::Reached: return "Reached";
    case platform::BatchOutcome::End::Early: return "Early";
    default: return "Unknown";
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const std::wstring line = GetCommandLineW();
    std::size_t at = 0;
    word(line, at);
    const std::wstring outcomeFile = word(line, at);
    const std::wstring mark = word(line, at);
    const std::wstring runConsole = word(line, at);
    platform::BatchRun run;
    run.commandLine = platform::win32::narrow(line.substr(std::min(at, line.size())));
    // MARK: 1 the announcement alone, 2 the announcement with a token of the run's own.
    run.endMarker = mark == L"1" ? std::string(run::EndMarker)
                  : mark == L"2" ? run::endMarker("0123456789ABCDEF") : std::string();
    platform::BatchOutcome outcome;
    std::string error;
    platform::Win32Processes processes(platform::win32::narrow(runConsole));
    const bool ok = processes.runBatch(run, outcome, error);
    const std::string text = ok && outcome.windowClosed ? std::string("window closed\n")
                           : ok ? "exit " + (outcome.exitKnown ? std::to_string(outcome.exitCode) : std::string("?"))
                                      + " end " + endName(outcome.end) + "\n"
                                : "failed: " + error + "\n";
    const HANDLE file = CreateFileW(outcomeFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok ? 0 : 1;
}

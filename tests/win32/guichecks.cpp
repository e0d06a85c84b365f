// SPDX-License-Identifier: GPL-3.0-or-later
// The installer and the installed program under Wine, driven as a user drives them: keys and
// clicks, and what the windows, the files, the registry and the run's console then show. It
// runs in the prefix and on the display that scripts/test-windows.sh prepared.
//   guichecks BUILD [--log=NAME] [STEP...]   (BUILD: the Windows build folder, a Unix path; the
//   steps are named in WinMain, all but "font" by default)
// Writes PASS/FAIL lines to BUILD/gui-checks.log (or NAME) and pictures to BUILD/shot-*.png.
#include "guidriver.h"

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace guidriver;

namespace {

FILE* logFile = nullptr;
std::wstring build;

void check(bool ok, const std::string& name, const std::wstring& detail = std::wstring())
{
    std::fprintf(logFile, "%s %s%s%s\n", ok ? "PASS" : "FAIL", name.c_str(), ok || detail.empty() ? "" : ": ",
                 ok ? "" : utf8(detail).c_str());
    std::fflush(logFile);
}

const std::wstring folder = L"C:\\Program Files\\Quillan";
const std::wstring program = folder + L"\\quillan.exe";
const std::wstring runConsole = folder + L"\\quillan-run.exe";
const std::wstring work = L"C:\\Quillan Tests";

std::wstring in(const std::wstring& name) { return work + L"\\" + name; }
std::wstring quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

bool fileIs(const std::wstring& path, const std::string& want)
{
    std::string got;
    return readBytes(path, got) && got == want;
}
bool endsIn(const std::wstring& path, const std::string& end)
{
    std::string got;
    return readBytes(path, got) && got.size() >= end.size() && got.compare(got.size() - end.size(), end.size(), end) == 0;
}
bool gone(const std::wstring& path) { return !exists(path); }

bool hasWindow(const std::wstring& part) { return windowWith(part) != nullptr; }
// The question's box bears the program's name alone.
bool questionShown() { return windowNamed(L"Quillan") != nullptr; }

void shot(const std::wstring& name) { screenshot(build + L"\\shot-" + name + L".png"); }

bool consoleShows(const std::wstring& text) { return consoleText(L"quillan-run.exe").find(text) != std::wstring::npos; }

// A key for the run's console, which holds until one comes.
void keyToConsole(const std::string& name)
{
    HWND console = nullptr;
    consoleText(L"quillan-run.exe", &console);
    if (console)
        activate(console);
    key(name);
}

DWORD processOf(HWND window)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

// Opens a file in the installed program; true once its window is there and takes keys.
bool openInProgram(const std::wstring& name)
{
    start(quoted(program) + L" " + quoted(in(name)));
    const std::wstring caption = in(name) + L" - Quillan";
    return waitFor(90, [&] { return hasWindow(caption); }) && activate(windowWith(caption));
}

// File > <key> from the menu, once the menu is open.
void fileMenu(const std::string& item)
{
    const HWND active = GetForegroundWindow();
    key("alt+f");
    waitFor(10, [&] { return menuOpen(processOf(active)); });
    key(item);
}

// Answers the question's box with keys, once it takes them.
void answer(const std::vector<std::string>& names)
{
    activate(windowNamed(L"Quillan"));
    keys(names);
}

// A dialog of the program: true once it is there and takes keys.
bool dialog(const std::wstring& caption, double seconds = 30)
{
    return waitFor(seconds, [&] { return hasWindow(caption); }) && activate(windowWith(caption));
}

std::string everyByte()
{
    std::string bytes;
    for (int b = 32; b <= 255; ++b)
        bytes += char(b);
    return bytes + "\r\n";
}

void install(const std::wstring& installer)
{
    check(run(quoted(installer) + L" /S", 180) == 0, "the installer ends well");
    for (const wchar_t* f : {L"quillan.exe", L"quillan-help.exe", L"Quillan.Hlp", L"Pelnor.exe", L"quillan-run.exe",
                             L"NOTICES.txt", L"uninstall.exe"})
        check(exists(folder + L"\\" + f), "installed " + utf8(f));
    check(exists(L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Quillan\\Quillan.lnk"), "Start menu entry");
}

// Every byte 0x20-0xFF on one line, typed to, saved; Shift+Enter; Exit with unsaved text.
void bytesAndExit()
{
    CreateDirectoryW(work.c_str(), nullptr);
    const std::string bytes = everyByte();
    writeBytes(in(L"bytes.bat"), bytes);
    check(openInProgram(L"bytes.bat"), "the main window shows the file's name");
    shot(L"main");
    const auto command = [](const wchar_t* verb) {
        return registryText(HKEY_CLASSES_ROOT, std::wstring(L"batfile\\shell\\") + verb + L"\\command", L"");
    };
    check(waitFor(30, [&] { return command(L"edit").find(quoted(program) + L" %1") != std::wstring::npos; }),
          "the edit association names the installed program, quoted");
    check(command(L"open").find(quoted(program) + L" RUN %1 %*") != std::wstring::npos,
          "the open association runs through it");
    key("ctrl+End");
    type(L"REM typed");
    key("ctrl+s");
    check(waitFor(30, [&] { return fileIs(in(L"bytes.bat"), bytes + "REM typed\r\n"); }),
          "every byte survives open and save, with what was typed");

    // Shift+Enter breaks the line as Enter does: the text saves, with CR LF.
    const std::string saved = bytes + "REM typed\r\nREM next\r\n";
    keys({"ctrl+End", "shift+Return"});
    type(L"REM next");
    key("ctrl+s");
    check(waitFor(30, [&] { return fileIs(in(L"bytes.bat"), saved); }), "Shift+Enter makes an ordinary line break");

    // File > Exit with unsaved text asks first; No ends it and keeps the file as saved.
    type(L" more");
    fileMenu("x");
    check(waitFor(30, questionShown), "Exit with unsaved text asks first");
    shot(L"ask");
    answer({"alt+n"});
    check(waitFor(30, [] { return !hasWindow(L"bytes.bat - Quillan"); }), "No ends the program");
    check(fileIs(in(L"bytes.bat"), saved), "and leaves the saved file as it was");
}

// Enter keeps the indentation and adds a level after "(", a ")" goes back a level; Ctrl+] goes
// from the ")" to its "("; Ctrl+/ makes the line a comment.
void blocks()
{
    writeBytes(in(L"blocks.bat"), "echo start\r\n");
    check(openInProgram(L"blocks.bat"), "a second file opens");
    key("ctrl+End");
    type(L"if exist x (");
    key("Return");
    type(L"echo in");
    key("Return");
    type(L")");
    keys({"Home", "ctrl+bracketright"});
    type(L"@");
    keys({"ctrl+slash", "ctrl+s"});
    check(waitFor(30, [] { return fileIs(in(L"blocks.bat"), "echo start\r\nREM if exist x @(\r\n    echo in\r\n)\r\n"); }),
          "indentation, the matching parenthesis and the comment toggle");
    shot(L"blocks");
    fileMenu("x");
    check(waitFor(30, [] { return !hasWindow(L"blocks.bat - Quillan"); }), "and it ends without a question");
}

// A file with NUL bytes opens read-only: what is typed changes nothing, and Exit asks nothing.
void readOnly()
{
    const std::string program("MZ\x90\0\x03\0\r\n", 8);
    writeBytes(in(L"prog.bat"), program);
    check(openInProgram(L"prog.bat"), "a file with NUL bytes opens");
    shot(L"readonly");
    type(L"x");
    key("ctrl+s");
    fileMenu("x");
    check(waitFor(30, [] { return !hasWindow(L"prog.bat - Quillan"); }), "it is read-only: Exit asks nothing");
    if (questionShown())
        answer({"alt+n"});
    check(fileIs(in(L"prog.bat"), program), "and the file is as it was");
}

// Options > Batch file writes the directive lines; Go batch runs the text through cmd with
// the parameters typed in the dialog and the pause trailer.
void optionsAndGo()
{
    const std::string line = "ECHO ran %1 %2> \"C:\\Quillan Tests\\out.txt\"\r\n";
    writeBytes(in(L"go.bat"), "@ECHO OFF\r\n" + line);
    check(openInProgram(L"go.bat"), "the second file opens");
    key("ctrl+b");
    check(dialog(L"Batch File Options"), "Options > Batch file opens its dialog");
    type(L"Driven");
    // To the Pause box past Usage and Uppercase, tick it, then OK.
    keys({"Tab", "Tab", "Tab", "space"});
    shot(L"options");
    keys({"Tab", "space"});
    check(waitFor(30, [] { return !hasWindow(L"Batch File Options"); }), "the dialog closes with OK");
    activate(windowWith(L"go.bat - Quillan"));
    key("ctrl+s");
    check(waitFor(30, [&] { return fileIs(in(L"go.bat"), "@ECHO OFF\r\nREM Title Driven\r\nREM Pause Yes\r\n" + line); }),
          "the directive lines are written");
    key("ctrl+g");
    check(dialog(L"Driven"), "Go batch asks for the parameters");
    type(L"alpha beta");
    key("Return");
    check(waitFor(60, [] { return fileIs(in(L"out.txt"), "ran ALPHA BETA\r\n"); }),
          "the run's output shows it ran with the parameters");
    std::string runFile;
    readBytes(in(L"quillan.bat"), runFile);
    check(runFile.size() >= 8 && runFile.find("PAUSE", runFile.size() - 8) != std::string::npos,
          "the run file ends in the pause trailer");
    check(waitFor(30, [] { return consoleShows(L"Quillan File Finished!"); }),
          "the run's window is the console of quillan-run, the trailer shown");
    shot(L"run");
    keyToConsole("space");
    check(waitFor(30, [] { return gone(in(L"quillan.bat")); }), "a key ends the pause and the run file goes");
    check(waitFor(30, [] { return !hasWindow(L"cmd.exe"); }), "a run that reached its end is not held again");
}

// A batch that EXITs before its trailer, status 0: its window is held until a key, and the end
// is told.
void heldRun()
{
    writeBytes(in(L"early.bat"), "@ECHO OFF\r\nREM Title Held Run\r\nREM Pause Yes\r\nECHO ran> \"C:\\Quillan Tests\\early.txt\"\r\n"
                                 "EXIT\r\nECHO never> \"C:\\Quillan Tests\\early.txt\"\r\n");
    check(openInProgram(L"early.bat"), "a file that EXITs early opens");
    key("ctrl+g");
    check(dialog(L"Held Run"), "Go batch asks to run it");
    // Cancel has the focus.
    keys({"Tab", "space"});
    check(waitFor(60, [] { return fileIs(in(L"early.txt"), "ran\r\n"); }), "the batch ran up to its EXIT");
    check(waitFor(30, [] { return consoleShows(L"Run ended early: exit status 0. Press a key"); }),
          "EXIT with status 0 holds the run's window");
    check(exists(in(L"quillan.bat")), "and the run is not over while it is held");
    shot(L"held");
    keyToConsole("space");
    check(waitFor(30, [] { return gone(in(L"quillan.bat")); }), "a key ends the hold and the run file goes");
    check(waitFor(30, [] { return !hasWindow(L"cmd.exe"); }), "the window goes with it");
    check(waitFor(30, questionShown), "the early end is told");
    answer({"Return"});
    check(waitFor(30, [] { return !questionShown(); }), "the message closes");
    activate(windowWith(L"early.bat - Quillan"));
    fileMenu("x");
    check(waitFor(30, [] { return !hasWindow(L"early.bat - Quillan"); }), "and the program ends");
}

// The backend's outcome, from a program without a console as the editor is: held or not, and
// the end as learnt from the window.
void backendRuns()
{
    const std::wstring outcome = in(L"outcome.txt");
    const auto outcomeIs = [&](const std::string& want) {
        return waitFor(30, [&] {
            std::string got;
            return readBytes(outcome, got) && got.substr(0, got.find_last_not_of("\r\n") + 1) == want;
        });
    };
    const auto backendRun = [&](const std::wstring& name, const wchar_t* mark, const std::string& text) {
        writeBytes(in(name + L".bat"), text);
        DeleteFileW(outcome.c_str());
        start(quoted(build + L"\\tests\\win32\\winrun.exe") + L" " + quoted(outcome) + L" " + mark + L" "
              + quoted(runConsole) + L" " + quoted(in(name + L".bat")));
    };
    const auto held = [](const std::wstring& text) { return waitFor(60, [&] { return consoleShows(text); }); };
    const std::string trailer = "\r\n              Echo *** Quillan File Finished!\r\nPAUSE\r\n";
    const std::string tokened = "\r\n              Echo *** Quillan File Finished! 0123456789ABCDEF\r\nPAUSE\r\n";

    backendRun(L"exit0", L"1", "@ECHO OFF\r\nECHO one\r\nEXIT\r\n" + trailer);
    check(held(L"Run ended early: exit status 0. Press a key"), "backend: EXIT before the trailer is held");
    check(gone(outcome), "backend: and the run goes on while held");
    keyToConsole("space");
    check(outcomeIs("exit 0 end Early"), "backend: a key ends it, the end Early");

    backendRun(L"trailer", L"1", "@ECHO OFF\r\nECHO one\r\n" + trailer);
    check(held(L"Quillan File Finished!"), "backend: the trailer's pause is shown");
    keyToConsole("space");
    check(outcomeIs("exit 0 end Reached"), "backend: one key ends a run that reached its trailer, the end Reached");
    check(waitFor(30, [] { return !hasWindow(L"cmd.exe"); }), "backend: and its window goes");

    // The announcement alone, echoed by the batch itself, is no end of a run whose trailer
    // carries its own token.
    backendRun(L"faked", L"2", "@ECHO OFF\r\nECHO *** Quillan File Finished!\r\nEXIT 3\r\n" + tokened);
    check(held(L"Run ended early: exit status 3. Press a key"),
          "backend: a batch echoing the announcement, then EXIT 3, is held");
    keyToConsole("space");
    check(outcomeIs("exit 3 end Early"), "backend: a key ends it, the end Early");

    backendRun(L"tokened", L"2", "@ECHO OFF\r\nECHO one\r\n" + tokened);
    check(held(L"Finished! 0123456789ABCDEF"), "backend: the trailer with its token is shown");
    keyToConsole("space");
    check(outcomeIs("exit 0 end Reached"), "backend: its token found, the end Reached");

    backendRun(L"failing", L"0", "@ECHO OFF\r\nEXIT /B 3\r\n");
    check(held(L"Run ended: exit status 3. Press a key"), "backend: a failing status without a trailer is held");
    keyToConsole("space");
    check(outcomeIs("exit 3 end Unknown"), "backend: a key ends it, the end unknown");

    backendRun(L"passing", L"0", "@ECHO OFF\r\nEXIT /B 0\r\n");
    check(held(L"Run ended: exit status 0. Press a key"), "backend: status 0 without a trailer is held with its outcome");
    keyToConsole("space");
    check(outcomeIs("exit 0 end Unknown"), "backend: a key ends it, status 0, the end unknown");
}

// Closing the run's window ends the run and quillan-run, whose console it is: the editor lives
// on with its unsaved text. Wine closes no console window from outside; the system's close ends
// every process of the console, as here.
void closedRun()
{
    writeBytes(in(L"closing.bat"), "@ECHO OFF\r\nREM Title Closed Run\r\nREM Pause Yes\r\n"
                                   "ECHO ran> \"C:\\Quillan Tests\\closed.txt\"\r\nPAUSE\r\n");
    check(openInProgram(L"closing.bat"), "a file to run and close opens");
    key("ctrl+End");
    type(L"REM unsaved");
    keys({"Return", "ctrl+g"});
    check(dialog(L"Closed Run"), "Go batch asks to run it");
    keys({"Tab", "space"});
    check(waitFor(60, [] { return fileIs(in(L"closed.txt"), "ran\r\n"); }), "the batch runs up to its PAUSE");
    check(waitFor(30, [] { return consoleShows(L"Press any key"); }), "and waits there");
    const int consoles = endAll(L"quillan-run.exe");
    const int interpreters = endAll(L"cmd.exe");
    check(consoles > 0 && interpreters > 0, "the run's window is closed");
    check(waitFor(30, questionShown), "the editor tells that the run's window was closed");
    shot(L"closed");
    check(hasWindow(L"closing.bat - Quillan"), "and its window is still there");
    answer({"Return"});
    check(waitFor(30, [] { return !questionShown(); }), "the message closes");
    check(waitFor(30, [] { return gone(in(L"quillan.bat")); }), "the run file goes");
    activate(windowWith(L"closing.bat - Quillan"));
    key("ctrl+s");
    check(waitFor(30, [] { return endsIn(in(L"closing.bat"), "PAUSE\r\nREM unsaved\r\n"); }),
          "the unsaved text is all there to save");
}

// F1 in the main window opens our help viewer on the window's topic: a click in its text,
// above the Runs panel that its run opened.
void help()
{
    const HWND main = windowWith(L"closing.bat - Quillan");
    RECT r{};
    GetWindowRect(main, &r);
    click((r.left + r.right) / 2, r.top + (r.bottom - r.top) / 3);
    activate(main);
    key("F1");
    const std::wstring state = in(L"help.txt");
    const std::wstring probe = quoted(build + L"\\tests\\win32\\winprobe.exe") + L" help " + quoted(state);
    check(waitFor(60, [&] {
              std::string text;
              return run(probe, 30) == 0 && readBytes(state, text) && text.find("\"topic\":500") != std::string::npos;
          }),
          "F1 opens the help viewer on topic 500");
    shot(L"help");
    activate(main);
    fileMenu("x");
    check(waitFor(30, [] { return !hasWindow(L"closing.bat - Quillan"); }), "and the program ends");
}

bool saveAsOther()
{
    fileMenu("a");
    if (!dialog(L"Save Batch File As..."))
        return false;
    // The field holds the document's name: it is emptied first.
    keys({"End", "shift+Home", "BackSpace"});
    type(in(L"other.bat"));
    key("Return");
    return true;
}

// Another program changes the open file: asked about (by the watch, else on the focus), and
// Reload brings its text in. Save As onto an existing file asks first, No being the default.
void changedAndSaveAs()
{
    writeBytes(in(L"changed.bat"), "REM one\r\n");
    writeBytes(in(L"other.bat"), "THEIRS\r\n");
    check(openInProgram(L"changed.bat"), "a file that another program changes opens");
    writeBytes(in(L"changed.bat"), "REM two\r\n");
    if (!waitFor(10, questionShown)) {
        RECT r{};
        const HWND main = windowWith(L"changed.bat - Quillan");
        GetWindowRect(main, &r);
        click((r.left + r.right) / 2, r.top + (r.bottom - r.top) / 2);
    }
    check(waitFor(30, questionShown), "the change on disk is asked about");
    shot(L"changed");
    answer({"alt+r"});
    check(waitFor(30, [] { return !questionShown(); }), "Reload closes the question");
    activate(windowWith(L"changed.bat - Quillan"));
    key("ctrl+Home");
    type(L"X");
    key("ctrl+s");
    check(waitFor(30, [] { return fileIs(in(L"changed.bat"), "XREM two\r\n"); }),
          "the reloaded text is what is saved, with no question");
    check(saveAsOther(), "Save As opens its dialog");
    check(waitFor(30, questionShown), "Save As onto an existing file asks first");
    shot(L"replace");
    answer({"Return"});
    check(dialog(L"Save Batch File As..."), "No, the default, shows the dialog again");
    key("Escape");
    check(waitFor(30, [] { return !hasWindow(L"Save Batch File As..."); }), "the dialog closes");
    check(fileIs(in(L"other.bat"), "THEIRS\r\n"), "and the other file is as it was");
    activate(windowWith(L"changed.bat - Quillan"));
    check(saveAsOther(), "Save As again");
    check(waitFor(30, questionShown), "asks again");
    answer({"alt+y"});
    check(waitFor(30, [] { return fileIs(in(L"other.bat"), "XREM two\r\n"); }), "Yes replaces it");
    check(waitFor(30, [] { return hasWindow(in(L"other.bat") + L" - Quillan"); }), "and the document is that file now");
    activate(windowWith(L"other.bat - Quillan"));
    fileMenu("x");
    check(waitFor(30, [] { return !hasWindow(L"other.bat - Quillan"); }), "and the program ends, nothing unsaved");
}

// Points of the Runs panel as the screen shows it at the window's first size, in the strip's
// right part: the first line of the list of where the run stopped, and a row (from 0) of the
// transcript below it.
POINT panelPoint(HWND main, int fromBottom)
{
    RECT client{};
    GetClientRect(main, &client);
    POINT bottomLeft{client.left, client.bottom};
    ClientToScreen(main, &bottomLeft);
    return POINT{bottomLeft.x + (client.right - client.left) * 45 / 100, bottomLeft.y - fromBottom};
}
POINT firstStop(HWND main) { return panelPoint(main, 154); }
POINT transcriptRow(HWND main, int row) { return panelPoint(main, 125 - 13 * row); }

// Ends a run that its console holds, and answers the message that tells how it ended.
void endHeldRun()
{
    keyToConsole("space");
    if (waitFor(30, questionShown)) {
        answer({"Return"});
        waitFor(30, [] { return !questionShown(); });
    }
}

// A file dropped on the window opens, named as the system names it.
void drop()
{
    writeBytes(in(L"first.bat"), "REM first\r\n");
    writeBytes(in(L"dropped.bat"), "REM dropped\r\n");
    check(openInProgram(L"first.bat"), "a file to drop another one on opens");
    const HWND main = windowWith(L"first.bat - Quillan");
    RECT r{};
    GetWindowRect(main, &r);
    check(dropFile(in(L"dropped.bat"), (r.left + r.right) / 2, r.top + (r.bottom - r.top) / 3),
          "the window takes a dropped file");
    const std::wstring caption = in(L"dropped.bat") + L" - Quillan";
    check(waitFor(30, [&] { return hasWindow(caption); }), "which opens, named with the system's separators");
    activate(windowWith(caption));
    fileMenu("x");
    check(waitFor(30, [&] { return !hasWindow(caption); }), "and the program ends");
}

// A batch using %~1 gets the parameters prompt and the run sees the parameter; a failing run
// tells its outcome; Run Again (Ctrl+F5) repeats it with the same parameters, unasked.
void parameterRuns()
{
    const std::wstring seen = in(L"params.txt");
    DeleteFileW(seen.c_str());
    writeBytes(in(L"params.bat"), "@ECHO OFF\r\nECHO got %~1>> \"C:\\Quillan Tests\\params.txt\"\r\nEXIT /B 1\r\n");
    check(openInProgram(L"params.bat"), "a file that uses %~1 opens");
    const HWND main = windowWith(L"params.bat - Quillan");
    key("ctrl+g");
    check(dialog(L"Batch File Parameters"), "%~1 opens the parameters prompt");
    type(L"\"two words\"");
    key("Return");
    check(waitFor(60, [&] { return fileIs(seen, "got TWO WORDS\r\n"); }), "the run sees %~1, its quotes taken off");
    check(waitFor(30, [] { return consoleShows(L"exit status 1. Press a key"); }),
          "the failing run's window holds with its outcome", consoleText(L"quillan-run.exe"));
    keyToConsole("space");
    check(waitFor(30, questionShown), "the failing run's outcome is told");
    shot(L"failed");
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    answer({"ctrl+c"});
    check(waitFor(10, [] { return clipboardText().find(L"with exit status 1.") != std::wstring::npos; }),
          "in a sentence that names its exit status", clipboardText());
    answer({"Return"});
    check(waitFor(30, [] { return !questionShown(); }), "the outcome's message closes");
    activate(main);
    key("ctrl+F5");
    check(waitFor(60, [&] { return fileIs(seen, "got TWO WORDS\r\ngot TWO WORDS\r\n"); }),
          "Run Again (Ctrl+F5) runs with the same parameters, unasked");
    check(!hasWindow(L"Batch File Parameters"), "and without the prompt");
    check(waitFor(30, [] { return consoleShows(L"exit status 1. Press a key"); }), "its window holds as before");
    endHeldRun();
    activate(main);
    fileMenu("x");
    check(waitFor(30, [] { return !hasWindow(L"params.bat - Quillan"); }), "and the program ends");
}

// A jump to a missing label: the interpreter's message is in the Runs panel's transcript, and
// its link goes to the GOTO line.
void missingLabel()
{
    writeBytes(in(L"label.bat"), "@ECHO OFF\r\nECHO before\r\nGOTO nowhere\r\nECHO after\r\n");
    check(openInProgram(L"label.bat"), "a file that jumps to a missing label opens");
    const HWND main = windowWith(L"label.bat - Quillan");
    key("ctrl+g");
    check(dialog(L"Missing Labels"), "Go batch tells of the missing label first");
    key("alt+r");
    check(waitFor(60, [] { return consoleShows(L"Press a key"); }), "Run Anyway runs it, its window held at the end");
    check(consoleShows(L"Target to GOTO not found"), "the interpreter names the missing label");
    // Its end unknown and its status 0, the run is not told of again.
    keyToConsole("space");
    check(waitFor(30, [] { return consoleText(L"quillan-run.exe").empty(); }), "a key ends it");
    // Another program (the help viewer) may be the active one once the run's window goes.
    activate(main);
    shot(L"stops");
    // A mark alone (no word that the completion would take up) shows where the caret went. A
    // double click that a busy machine split into two single ones puts it elsewhere: that mark
    // is taken back and the double click made again.
    const std::wstring file = in(L"label.bat");
    const auto markAt = [&](POINT p, const std::string& before, const std::string& after) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            click(p.x, p.y, 2);
            type(L"@");
            key("ctrl+s");
            if (waitFor(15, [&] { return fileIs(file, after); }))
                return true;
            activate(main);
            key("ctrl+z");
            key("ctrl+s");
            if (!waitFor(15, [&] { return fileIs(file, before); }))
                return false;
        }
        return false;
    };
    // The transcript's second row, the interpreter's message, is a link: a double click goes to
    // the line it names.
    check(markAt(transcriptRow(main, 1), "@ECHO OFF\r\nECHO before\r\nGOTO nowhere\r\nECHO after\r\n",
                 "@ECHO OFF\r\nECHO before\r\n@GOTO nowhere\r\nECHO after\r\n"),
          "the Runs panel shows the message in the transcript, a link to the GOTO line");
    check(markAt(firstStop(main), "@ECHO OFF\r\nECHO before\r\n@GOTO nowhere\r\nECHO after\r\n",
                 "@ECHO OFF\r\nECHO before\r\n@@GOTO nowhere\r\nECHO after\r\n"),
          "and so is its line in the list of where the run stopped");
    activate(main);
    fileMenu("x");
    check(waitFor(30, [] { return !hasWindow(L"label.bat - Quillan"); }), "and the program ends");
}

// A batch in a folder that cannot be written (made so by scripts/test-windows.sh) runs from a
// private temporary folder of the user's once the user agrees, with its own folder still the
// working folder, and nothing is left there.
void lockedFolder()
{
    const std::wstring file = L"C:\\Locked Folder\\locked.bat";
    const std::wstring seen = in(L"locked.txt");
    DeleteFileW(seen.c_str());
    wchar_t local[MAX_PATH] = {};
    ExpandEnvironmentStringsW(L"%LOCALAPPDATA%\\Quillan\\Temp", local, MAX_PATH);
    const std::wstring temp = local;
    start(quoted(program) + L" " + quoted(file));
    const std::wstring caption = file + L" - Quillan";
    check(waitFor(90, [&] { return hasWindow(caption); }) && activate(windowWith(caption)),
          "a batch file in a folder that cannot be written opens");
    const HWND main = windowWith(caption);
    key("ctrl+g");
    check(waitFor(30, questionShown), "Go batch asks to run it from a private temporary folder");
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    answer({"ctrl+c"});
    check(waitFor(10, [] { return clipboardText().find(L"%~dp0 then names the temporary folder") != std::wstring::npos; }),
          "telling what %~dp0 then names", clipboardText());
    shot(L"locked");
    answer({"Return"});
    check(waitFor(60, [&] { return fileIs(seen, "ran in C:\\Locked Folder\r\n"); }),
          "Run runs it there, its own folder the working folder");
    check(waitFor(30, [] { return consoleShows(L"Press a key"); }), "its window held at the end");
    keyToConsole("space");
    check(waitFor(30, [] { return consoleText(L"quillan-run.exe").empty(); }), "a key ends it");
    WIN32_FIND_DATAW found;
    const HANDLE left = FindFirstFileW((temp + L"\\quillan*.bat").c_str(), &found);
    if (left != INVALID_HANDLE_VALUE)
        FindClose(left);
    check(left == INVALID_HANDLE_VALUE && exists(temp), "and nothing is left in the temporary folder", temp);
    check(!exists(L"C:\\Locked Folder\\quillan.bat"), "nor in the locked folder");
    activate(main);
    fileMenu("x");
    check(waitFor(30, [&] { return !hasWindow(caption); }), "and the program ends");
}

// Options > Font... in the program that scripts/windows-install-checks.sh started on a name with
// two blanks: the system's font dialog, and the chosen font taken without a crash in the
// toolkit's font database.
void font()
{
    const std::wstring caption = L"C:\\Install Checks\\two  blanks.bat - Quillan";
    const HWND main = windowWith(caption);
    activate(main);
    const DWORD pid = processOf(main);
    key("alt+o");
    waitFor(10, [&] { return menuOpen(pid); });
    key("f");
    check(waitFor(30, [] { return windowNamed(L"Font") != nullptr; }) && activate(windowNamed(L"Font")),
          "Options > Font... shows the system's font dialog");
    keys({"Down", "Return"});
    check(waitFor(30, [] { return windowNamed(L"Font") == nullptr; }), "OK closes it");
    // Once its window answers again, the font has been taken.
    check(activate(main) && windowWith(caption) == main, "and the program lives on");
}

// Uninstall: the program folder is gone.
void uninstall()
{
    for (const wchar_t* p : {L"quillan.exe", L"quillan-help.exe", L"quillan-run.exe", L"Pelnor.exe"})
        endAll(p);
    run(quoted(folder + L"\\uninstall.exe") + L" /S", 120);
    check(waitFor(60, [] { return gone(folder); }), "the uninstaller removes the program folder");
    check(waitFor(30, [] { return gone(L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Quillan"); }),
          "and the Start menu entries");
    std::wstring edit = registryText(HKEY_CLASSES_ROOT, L"batfile\\shell\\edit\\command", L"");
    for (wchar_t& c : edit)
        c = wchar_t(towlower(c));
    std::wstring name = program;
    for (wchar_t& c : name)
        c = wchar_t(towlower(c));
    check(edit.find(name) == std::wstring::npos, "and the edit association no longer names the program");
}

std::wstring findInstaller()
{
    WIN32_FIND_DATAW found;
    const HANDLE h = FindFirstFileW((build + L"\\Quillan-*-setup.exe").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    FindClose(h);
    return build + L"\\" + found.cFileName;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 2)
        return 2;
    build = systemPath(argv[1]);
    // The steps named after BUILD, else all but "font": "install", those below, "uninstall". Each
    // step below needs the program installed; "font", the window that
    // scripts/windows-install-checks.sh opened.
    const std::vector<std::pair<std::wstring, void (*)()>> steps = {
        {L"bytes", bytesAndExit}, {L"blocks", blocks}, {L"readonly", readOnly}, {L"options", optionsAndGo},
        {L"held", heldRun}, {L"backend", backendRuns}, {L"closed", closedRun}, {L"help", help},
        {L"changed", changedAndSaveAs}, {L"drop", drop}, {L"parameters", parameterRuns}, {L"label", missingLabel},
        {L"locked", lockedFolder}, {L"font", font}};
    // --log=NAME: the log's name in BUILD.
    int first = 2;
    std::wstring logName = L"gui-checks.log";
    if (argc > 2 && std::wstring(argv[2]).rfind(L"--log=", 0) == 0)
        logName = std::wstring(argv[first++]).substr(6);
    logFile = _wfopen((build + L"\\" + logName).c_str(), L"w");
    if (!logFile)
        return 2;
    const auto chosen = [&](const std::wstring& step) {
        if (argc == first)
            return step != L"font";
        for (int i = first; i < argc; ++i)
            if (step == argv[i])
                return true;
        return false;
    };
    CreateDirectoryW(work.c_str(), nullptr);
    if (chosen(L"install")) {
        const std::wstring installer = findInstaller();
        check(!installer.empty(), "the installer was built");
        if (installer.empty())
            return 1;
        install(installer);
    }
    for (const auto& [name, step] : steps)
        if (chosen(name))
            step();
    if (chosen(L"uninstall"))
        uninstall();
    std::fclose(logFile);
    return 0;
}

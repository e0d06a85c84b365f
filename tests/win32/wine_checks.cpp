// SPDX-License-Identifier: GPL-3.0-or-later
// Checks of the Windows backend against a real implementation of the Windows API (Wine here):
// its registry, its registry editor and its command interpreter. No toolkit: this builds with
// the mingw cross compiler alone. The caller prepares the registry values read below (see
// scripts/test-windows.sh) and places this program in a folder whose name holds a blank.
//
//   wine_checks.exe            runs every check, ends with "N passed, N failed"
//   wine_checks.exe --child E F   (started by a check) reports its start-up to file F, sets event E

#include "editor/batchtext.h"
#include "platform/codepages.h"
#include "platform/console.h"
#include "platform/win32/win32environment.h"
#include "platform/win32/win32filesystem.h"
#include "platform/win32/win32processes.h"
#include "platform/win32/win32registry.h"
#include "platform/win32/win32text.h"
#include "platform/services.h"
#include "run/runcommand.h"
#include "run/runoutcome.h"
#include "shell/association.h"
#include "shell/registrymodule.h"
#include "shell/unregister.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using platform::Registry;

namespace {

// Changed by check alone; main prints both and takes the exit status from failed.
int passed = 0, failed = 0;

// Counts and prints one result; the detail is shown for a failure only. A failed check does not
// end the function it stands in, so a caller whose next steps need the result has to return by
// itself.
void check(bool ok, const std::string& name, const std::string& detail = std::string())
{
    if (ok) {
        ++passed;
        std::printf("PASS %s\n", name.c_str());
    } else {
        ++failed;
        std::printf("FAIL %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    }
    // Written out line by line, so that the results so far can be read even when a later check
    // crashes or hangs.
    std::fflush(stdout);
}

// Puts a text in quotes with its control bytes made visible, so that a difference in line ends can
// be seen: a line end of CR and LF shows as \x0d\x0a. Quotes, backslashes and bytes from 0x80 up
// stay as they are.
std::string show(const std::string& s)
{
    std::string out = "\"";
    for (const char c : s) {
        // Where char is signed, a byte such as 0xE9 is negative and would pass for a control byte
        // below 0x20.
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void checkEqual(const std::string& got, const std::string& want, const std::string& name)
{
    check(got == want, name, "got " + show(got) + ", want " + show(want));
}

// The processor time this process has used so far, in the kernel and outside it, over all its
// threads. The time of a started interpreter is not in it, so a difference of two calls shows what
// the waiting itself cost.
double cpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        // A FILETIME is a count of 100 ns steps in two halves of 32 bits; 1e7 of them make a
        // second.
        return double((std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// The backend under test, shared by the checks. RecordingProcesses and ChangedEnvironment pass
// calls on to processes and environment, so these four have to stand above both classes.
platform::Win32FileSystem files;
platform::Win32Environment environment;
platform::Win32Processes processes;
platform::Win32Registry registry;

// Gives the bytes of the file or, when it cannot be read, the reason in angle brackets. A
// comparison with the wanted bytes then fails and prints that reason, with no separate check for
// the read.
std::string readFile(const std::string& path)
{
    std::string bytes, error;
    return files.readFile(path, bytes, error) ? bytes : "<" + error + ">";
}

// ---- the registry read

void registryReads()
{
    // One read and what it must give: key, value name, the result of GetRegString and the text it
    // leaves. The keys are among the values the caller has prepared, except for the names that say
    // they do not exist.
    struct Row {
        const char* key;
        const char* value;
        bool ok;
        const char* text;
    };
    const Row rows[] = {
        {"QuillanTest\\Text", "", true, "C:\\Q\\quillan.exe %1"},
        {"QuillanTest\\Quoted", "", true, "\"C:\\Program Files\\Ed\\ed.exe\" \"%1\""},
        {"QuillanTest\\Text", "Named", true, "named value"},
        {"QuillanTest\\Expand", "", true, ""},
        {"QuillanTest\\Number", "", true, "0x0000001f"},
        {"QuillanTest\\Empty", "", false, ""},
        {"QuillanTest\\Text", "NoSuchValue", false, ""},
        {"QuillanTest\\NoSuchKey", "", false, ""},
        {"quillantest\\TEXT", "", true, "C:\\Q\\quillan.exe %1"},
    };
    for (const Row& r : rows) {
        // Filled beforehand, so that a read which leaves the text untouched is noticed. The text
        // is compared in the failing rows as well as in the others.
        std::string out = "left over";
        const bool ok = shell::GetRegString(registry, r.key, r.value, out);
        const std::string name = std::string("GetRegString ") + r.key + " [" + r.value + "]";
        check(ok == r.ok && out == r.text, name,
              "got " + std::string(ok ? "true " : "false ") + show(out) + ", want " + (r.ok ? "true " : "false ") +
                  show(r.text));
    }
    // What the 8-bit interface hands over for an empty text: its terminating zero alone.
    Registry::Value v;
    // The same key for which GetRegString had to answer false above. Here the value is found, with
    // its type and its raw bytes, so that answer does not come from a missing value.
    const Registry::Status st = registry.query("QuillanTest\\Empty", "", shell::RegistryAccess, v);
    check(st == Registry::Status::Ok && v.type == Registry::Sz && v.data == std::string(1, '\0'),
          "an empty text is stored as one zero byte", "size " + std::to_string(v.data.size()));
}

// ---- environment and files

void environmentAndFiles()
{
    const auto upper = environment.get("PATH"), lower = environment.get("path");
    // Both must be there before they are compared: two unset variables would be equal as well.
    check(upper && lower && *upper == *lower && !upper->empty(), "environment ignores letter case");
    check(!environment.get("QUILLAN_NOT_SET_ANYWHERE"), "an unset variable is nothing");
    // Set through the system while the program runs and asked for in small letters, so get has to
    // see the process's present variables, not a copy made at the start.
    SetEnvironmentVariableW(L"QUILLAN_EMPTY", L"");
    const auto empty = environment.get("quillan_empty");
    check(empty && empty->empty(), "a variable set empty is an empty text");

    const std::string dir = files.programDir();
    // The 12 characters are the backslash and "prog folder". The size is compared first, because
    // compare throws when the start position wraps round for a shorter text. The folder must end
    // without a backslash, since the paths below add their own.
    check(dir.size() > 12 && dir.compare(dir.size() - 12, 12, "\\prog folder") == 0, "programDir", show(dir));
    const std::string path = dir + "\\written file.txt";
    std::string error;
    // The length is given because the text holds a zero byte: its six bytes are a, CR, LF, b, zero
    // and c, and without the length the string would end after b.
    check(files.writeFile(path, std::string("a\r\nb\0c", 6), error) && readFile(path) == std::string("a\r\nb\0c", 6),
          "writeFile and readFile keep every byte", error);
    check(files.writeFile(path, "second", error) && readFile(path) == "second", "writeFile replaces a file");
    check(!files.exists(path + ".quillan-new"), "no temporary file is left behind");
    // The name looked for just above is now taken by a file of somebody else. The save has to
    // succeed without writing over that file, renaming it or removing it.
    const std::string bystander = path + ".quillan-new";
    files.writeFile(bystander, "the user's own", error);
    check(files.writeFile(path, "third", error) && readFile(path) == "third" && readFile(bystander) == "the user's own",
          "a file named like the temporary is left as it was", error);
    files.remove(bystander);
    // Emptied first, so that the reason found afterwards comes from this call and not from an
    // earlier one.
    error.clear();
    check(!files.writeFile(dir + "\\no such folder\\x.txt", "x", error) && !error.empty(),
          "writeFile into a missing folder fails with a reason", error);
    check(files.remove(path) && !files.exists(path), "remove");
}

// ---- starting a process without waiting

int child(const std::string& eventName, const std::string& reportFile)
{
    // This runs in the second process, which asks the system how it was started. The show state
    // has a meaning only when its flag is set, so -1 stands for none given.
    STARTUPINFOW si;
    GetStartupInfoW(&si);
    const std::string report = files.currentDir() + "\n" +
                               std::to_string((si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : -1) + "\n";
    std::string error;
    files.writeFile(reportFile, report, error);
    // The event is set only after the report is written: the waiting check reads the file as soon
    // as the event comes. The event is opened, not made, so it must exist before this process
    // starts.
    HANDLE ev = OpenEventW(EVENT_MODIFY_STATE, FALSE, platform::win32::widen(eventName).c_str());
    if (ev) {
        SetEvent(ev);
        CloseHandle(ev);
    }
    return 0;
}

// Starts this same program with --child and learns from a named event that it ran, then reads from
// its report the folder and window state it was given. The process number in the event's name
// keeps two runs of the checks apart.
void startWithoutWaiting()
{
    const std::string dir = files.programDir();
    const std::string workDir = dir + "\\work dir";
    CreateDirectoryW(platform::win32::widen(workDir).c_str(), nullptr);
    const std::string report = dir + "\\child report.txt";
    const std::string eventName = "QuillanChild" + std::to_string(GetCurrentProcessId());
    // Made before the start, because the child only opens it. It stays set once it is set, so a
    // child that is faster than the wait below is not missed.
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, platform::win32::widen(eventName).c_str());
    std::string error;
    // Both paths hold a blank, so each has to be made a single word of the command line. The child
    // is recognised by exactly three arguments; a report path broken in two would send it into the
    // whole suite instead.
    const std::string self = run::commandWord(dir + "\\wine_checks.exe");
    const bool started = processes.start(self + " --child " + eventName + " " + run::commandWord(report), workDir, error);
    check(started, "start returns at once", error);
    // Bounded only so that a broken start cannot hang the suite.
    const bool signalled = started && WaitForSingleObject(ev, 60000) == WAIT_OBJECT_0;
    CloseHandle(ev);
    check(signalled, "the started process runs");
    if (signalled) {
        const std::string got = readFile(report);
        // SW_SHOWNORMAL is 1, so the report must be the folder and "1", each ended by a line feed;
        // "-1" would mean that no window state was passed.
        checkEqual(got, workDir + "\n" + std::to_string(SW_SHOWNORMAL) + "\n",
                   "started in its folder, in a normal window");
    }
    check(!processes.start("", workDir, error) && !error.empty(), "an empty command line is refused", error);
    check(!processes.start("Z:\\no\\such\\program.exe", workDir, error) && !error.empty(),
          "a missing program is reported", error);
}

// ---- running a batch file and waiting for it

int appMessages = 0;

// The procedure of the probe window in runAndWait. It counts the one message posted there, which
// arrives only if the wait takes messages from the queue and dispatches them.
LRESULT CALLBACK countingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_APP)
        ++appMessages;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Runs a batch file through startAndWait and looks at the wait from two sides: a message posted
// beforehand must be delivered during it, and it must use little processor time. With withPause
// the bytes of the file are made with the pause trailer; the same results are wanted.
void runAndWait(bool withPause)
{
    const std::string label = withPause ? " (pause trailer)" : "";
    const std::string folder = files.programDir() + "\\run dir";
    CreateDirectoryW(platform::win32::widen(folder).c_str(), nullptr);
    const std::string runFile = run::runFilePath(folder, '\\', 1);
    const std::string out = folder + "\\out.txt";
    // An output left by an earlier run would answer for this one.
    files.remove(out);
    // A loop long enough that the wait has something to sleep through.
    const std::string text = "@echo off\r\n"
                             "echo %1 %2> out.txt\r\n"
                             "for /l %%i in (1,1,30000) do rem";
    std::string error;
    if (!files.writeFile(runFile, editor::fileBytes(text, withPause), error)) {
        check(false, "write the run file" + label, error);
        return;
    }

    WNDCLASSW wc;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = countingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuillanWaitProbe";
    // The result is not looked at: on the second call of runAndWait the class is registered
    // already, and that class serves again.
    RegisterClassW(&wc);
    // A window for messages only, never seen on the screen. It must be made on this thread,
    // because its messages go to the queue of the thread that made it, and that is the thread
    // which waits in startAndWait.
    HWND probe = CreateWindowW(L"QuillanWaitProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // Set back for each run, so that the count of 1 below stands for the message of this run
    // alone.
    appMessages = 0;
    PostMessageW(probe, WM_APP, 0, 0);   // must be delivered while the wait goes on

    const DWORD t0 = GetTickCount();
    const double cpu0 = cpuSeconds();
    const bool ok = processes.startAndWait(run::runCommandLine(runFile, "alpha beta"), folder, error);
    const double cpu = cpuSeconds() - cpu0;
    const DWORD wall = GetTickCount() - t0;
    DestroyWindow(probe);

    check(ok, "startAndWait runs the run file" + label, error);
    // The batch has no blank before its >, so the line ends right after "beta". The last parameter
    // must not be a single digit: "echo alpha 2> out.txt" would redirect handle 2 instead of
    // writing the 2. The relative name also shows that the batch ran in its folder.
    checkEqual(readFile(out), "alpha beta\r\n", "the run saw its parameters" + label);
    check(appMessages == 1, "messages are dispatched during the wait" + label,
          std::to_string(appMessages) + " delivered");
    char info[96];
    std::snprintf(info, sizeof info, "%.3f s CPU over %lu ms", cpu, static_cast<unsigned long>(wall));
    std::printf("     wait%s: %s\n", label.c_str(), info);
    // The wait may use less than 0.2 s of processor time in any case, and from 400 ms on also less
    // than a quarter of the time passed: 0.15 s for a wait of 600 ms. From 800 ms on the fixed
    // limit is the smaller one. A shorter wait is not judged by its share.
    check(cpu < 0.2 && (wall < 400 || cpu < 0.25 * wall / 1000.0), "the wait sleeps" + label, info);
    files.remove(runFile);
}

// A batch that ends by EXIT /B reports its status through the run, parameters as typed.
void batchExitStatus(int code)
{
    const std::string status = std::to_string(code);
    const std::string folder = files.programDir() + "\\run dir";
    CreateDirectoryW(platform::win32::widen(folder).c_str(), nullptr);
    const std::string runFile = run::runFilePath(folder, '\\', 1);
    const std::string out = folder + "\\status.txt";
    // Without this a status.txt of the call before, which holds the same text, would hide a run
    // that wrote nothing.
    files.remove(out);
    std::string error;
    // The last line must never run. If EXIT /B did not end the batch there, it would write "never"
    // over status.txt, and the check of the parameters would fail.
    if (!files.writeFile(runFile, "@echo off\r\necho %1 %2> status.txt\r\nexit /b " + status
                                      + "\r\necho never> status.txt\r\n", error)) {
        check(false, "write the exiting run file", error);
        return;
    }
    platform::BatchRun run;
    run.commandLine = run::runCommandLine(runFile, "one two");
    run.workDir = folder;
    run.endMarker = run::EndMarker;
    platform::BatchOutcome outcome;
    const bool ok = processes.runBatch(run, outcome, error);
    check(ok, "runBatch runs the run file (EXIT /B " + status + ")", error);
    // The number alone is not enough: with code 0 it could not tell a reported success from a
    // status that was not learned.
    check(outcome.exitKnown && outcome.exitCode == code, "runBatch reports EXIT /B " + status + " as its status",
          (outcome.exitKnown ? "status " : "unknown status ") + std::to_string(outcome.exitCode));
    // Here the run's console program is not beside this one: the interpreter runs in a console
    // of its own as before, the run is not held, and its end is not guessed.
    check(outcome.end == platform::BatchOutcome::End::Unknown,
          "without a window to read, the end stays unknown (EXIT /B " + status + ")");
    checkEqual(readFile(out), "one two\r\n", "the exiting run saw its parameters (EXIT /B " + status + ")");
    files.remove(runFile);
}

// ---- the association step against Wine's registry and registry editor

// Records what the step starts. The registry editor is run through the backend's wait, so that
// the values it imports can be read back once it has ended.
class RecordingProcesses : public platform::Processes {
public:
    // What one start was asked for. The calls are kept in the order they came, and the association
    // checks compare their number, their command lines and their folders.
    struct Call {
        std::string commandLine, workDir;
    };
    std::vector<Call> calls;
    bool start(const std::string& commandLine, const std::string& workDir, std::string& error) override
    {
        // Noted before the process is started, so a start that fails is counted too.
        calls.push_back({commandLine, workDir});
        return processes.startAndWait(commandLine, workDir, error);
    }
    bool startAndWait(const std::string& commandLine, const std::string& workDir, std::string& error) override
    {
        calls.push_back({commandLine, workDir});
        return processes.startAndWait(commandLine, workDir, error);
    }
    // Waited for too, so that what it imports can be read back.
    bool startUnseen(const std::string& commandLine, const std::string& workDir, std::string& error) override
    {
        calls.push_back({commandLine, workDir});
        return processes.startAndWait(commandLine, workDir, error);
    }
    // This and the two methods below pass the question on to the backend and record nothing.
    std::string programFileName(const std::string& baseName) const override
    {
        return processes.programFileName(baseName);
    }
    bool tempFolder(const platform::Environment& env, std::string& folder, std::string& error) override
    {
        return processes.tempFolder(env, folder, error);
    }
    bool startShell(const platform::Environment& env, std::string& error) override
    {
        return processes.startShell(env, error);
    }
};

// Follows the association from a fresh system and back: read the values, let the step back them up
// and import its own, call it again, then import the backup. It changes the real registry, and the
// later userAssociation needs the expandable edit command to be back.
void association()
{
    RecordingProcesses recorder;
    platform::Services services;
    services.files = &files;
    services.registry = &registry;
    services.processes = &recorder;
    services.env = &environment;
    const std::string dir = files.programDir();
    const std::string associationScript = dir + "\\Register Quillan.Reg";
    const std::string backupScript = dir + "\\Register Original BatFile.Reg";
    // Both scripts are looked at below, so those of an earlier run have to go first.
    files.remove(associationScript);
    files.remove(backupScript);

    // What a fresh system has, with its types: the backup must give it back.
    Registry::Value editBefore, iconBefore;
    // Read raw, with type and bytes, because the comparison at the end is about both.
    registry.query(shell::EditCommandKey, "", shell::RegistryAccess, editBefore);
    registry.query(shell::DefaultIconKey, "", shell::RegistryAccess, iconBefore);

    shell::EnsureBatAssociation(services);

    check(recorder.calls.size() == 1, "the registry editor is started once", std::to_string(recorder.calls.size()));
    // The lines below read the first call, so there must be one.
    if (recorder.calls.size() != 1)
        return;
    checkEqual(recorder.calls[0].commandLine, "Regedit.exe /s \"Register Quillan.Reg\"", "its command line");
    checkEqual(recorder.calls[0].workDir, dir, "its folder");

    // The backup holds what a fresh system has: the open command as text, the two expandable
    // texts with their bytes.
    const std::string backupText = readFile(backupScript);
    // In a registry script a quoted text is imported as a plain one, with its inner quotes
    // escaped: "%1" %* becomes "\"%1\" %*". An expandable text keeps its type only as hex(2) with
    // its bytes, so both forms have to be in the backup.
    check(backupText.find("@=\"\\\"%1\\\" %*\"\r\n") != std::string::npos
              && backupText.find("[HKEY_CLASSES_ROOT\\batfile\\shell\\edit\\command]\r\n@=hex(2):") != std::string::npos
              && backupText.find("[HKEY_CLASSES_ROOT\\batfile\\DefaultIcon]\r\n@=hex(2):") != std::string::npos,
          "the backup script", show(backupText));
    // The program's path is quoted in the commands because its folder holds a blank. The icon is
    // the bare path.
    const std::string program = "\"" + dir + "\\quillan.exe\"";
    // The file is compared with what RegFileBytes makes of the same three texts, so this shows
    // that the right texts were written. That the registry editor understands the form is shown by
    // the imported values below.
    checkEqual(readFile(associationScript),
               *shell::RegFileBytes(platform::systemCodePage(), program + " RUN %1 %*", program + " %1", dir + "\\quillan.exe"),
               "the association script");

    checkEqual(shell::GetRegValue(registry, shell::OpenCommandKey, ""), program + " RUN %1 %*", "imported open command");
    checkEqual(shell::GetRegValue(registry, shell::EditCommandKey, ""), program + " %1", "imported edit command");
    checkEqual(shell::GetRegValue(registry, shell::DefaultIconKey, ""), dir + "\\quillan.exe", "imported icon");
    Registry::Value nullFile;
    const Registry::Status st = registry.query(".bat\\ShellNew", "NullFile", shell::RegistryAccess, nullFile);
    // The text is cut at its first zero byte, so it counts as empty with or without a terminating
    // zero.
    check(st == Registry::Status::Ok && nullFile.type == Registry::Sz &&
              nullFile.data.substr(0, nullFile.data.find('\0')).empty(),
          "imported NullFile, an empty text");
    // For the reader of the output only; it counts neither as passed nor as failed.
    std::printf("     NullFile as read: type %u, %u bytes\n", unsigned(nullFile.type), unsigned(nullFile.data.size()));

    // In place now: the next start writes nothing and starts nothing.
    files.remove(associationScript);
    const std::string backup = readFile(backupScript);
    shell::EnsureBatAssociation(services);
    check(recorder.calls.size() == 1 && !files.exists(associationScript), "a second start does nothing");
    checkEqual(readFile(backupScript), backup, "the backup stays as first written");

    // Imported by the real editor, the backup restores the association of before exactly.
    std::string error;
    // Started through the backend itself and not through the recorder, and waited for, so that the
    // import is done when the values are read.
    processes.startAndWait("regedit.exe /s " + run::commandWord(backupScript), dir, error);
    Registry::Value editAfter, iconAfter;
    registry.query(shell::EditCommandKey, "", shell::RegistryAccess, editAfter);
    registry.query(shell::DefaultIconKey, "", shell::RegistryAccess, iconAfter);
    // The type is also compared with ExpandSz itself: two reads that failed alike would be equal
    // to each other.
    check(editAfter.type == Registry::ExpandSz && editAfter.type == editBefore.type
              && editAfter.data == editBefore.data && iconAfter.type == iconBefore.type
              && iconAfter.data == iconBefore.data,
          "the backup restores the expandable texts", show(editAfter.data) + ", " + show(iconAfter.data));
}

// The registry and the program folder as a user meets them: the machine's classes refuse
// changes, and no file can be made beside the program (Program Files). Wine runs everything as
// an administrator, so these two answers are given here; all else is Wine's own.
class UserRegistry : public platform::Win32Registry {
public:
    bool mayWriteMachineClasses() const override { return false; }
};
class ClosedProgramFolder : public platform::Win32FileSystem {
public:
    // The program's folder is recognised by its text, so it has to be asked about in the form
    // programDir gives. For any other folder the backend answers.
    bool canCreateIn(const std::string& dir) const override
    {
        return dir != programDir() && Win32FileSystem::canCreateIn(dir);
    }
};

// The same step as in association, for a user who may change neither the machine's classes nor the
// program's folder. The scripts then go to the user's own folder, reg.exe takes the place of the
// registry editor, and UndoBatAssociation has to take it all back.
void userAssociation()
{
    UserRegistry userRegistry;
    ClosedProgramFolder closed;
    RecordingProcesses recorder;
    platform::Services services;
    services.files = &closed;
    services.registry = &userRegistry;
    services.processes = &recorder;
    services.env = &environment;
    const std::string dir = files.programDir();
    const std::string own = closed.userProgramDataDir();
    // The last 8 characters are the backslash and "Quillan". The size is compared first, so that
    // the start position cannot wrap round.
    check(!own.empty() && own.size() > 8 && own.compare(own.size() - 8, 8, "\\Quillan") == 0,
          "the user's folder of the program", show(own));
    files.remove(own + "\\Register Quillan.Reg");
    files.remove(own + "\\Register Original BatFile.Reg");
    check(closed.canCreateIn(own) && !closed.canCreateIn(dir), "a file can be made in the user's folder alone");

    shell::EnsureBatAssociation(services);
    check(recorder.calls.size() == 1, "the importer is started once", std::to_string(recorder.calls.size()));
    if (recorder.calls.size() != 1)
        return;
    checkEqual(recorder.calls[0].commandLine, "reg.exe import \"Register Quillan.Reg\"", "the user's importer");
    checkEqual(recorder.calls[0].workDir, own, "started in the user's folder");
    check(!files.exists(dir + "\\Register Quillan.Reg") && files.exists(own + "\\Register Quillan.Reg")
              && files.exists(own + "\\Register Original BatFile.Reg"),
          "the scripts are in the user's folder, none beside the program");

    const std::string program = "\"" + dir + "\\quillan.exe\"";
    const auto user = [&](const std::string& key) {
        Registry::Value v;
        if (userRegistry.queryIn(Registry::Classes::User, key, "", shell::RegistryAccess, v) != Registry::Status::Ok)
            return std::string("<none>");
        return v.data.substr(0, v.data.find('\0'));
    };
    for (const char* cls : {"batfile", "cmdfile"}) {
        const std::string c = cls;
        checkEqual(user(c + "\\shell\\edit\\command"), program + " %1", "the user's edit command of " + c);
        checkEqual(user(c + "\\shell\\open\\command"), program + " RUN %1 %*", "the user's open command of " + c);
        checkEqual(user(c + "\\DefaultIcon"), dir + "\\quillan.exe", "the user's icon of " + c);
    }
    Registry::Value machineEdit;
    // The type is the sign that the step left the machine's value alone. It rests on association
    // having given the expandable text back, so that function has to run first.
    userRegistry.queryIn(Registry::Classes::Machine, shell::EditCommandKey, "", shell::RegistryAccess, machineEdit);
    check(machineEdit.type == Registry::ExpandSz, "the machine's edit command is as it was");
    // Windows shows the user's classes over the machine's to every program (HKEY_CLASSES_ROOT);
    // Wine does not, so only the user's own are read back here.
    shell::EnsureBatAssociation(services);
    check(recorder.calls.size() == 1, "a second start does nothing");

    std::string error;
    check(shell::UndoBatAssociation(services, error), "the user's association is undone", error);
    Registry::Value v;
    // The keys themselves must be gone, for both classes; a key left without values would not give
    // NoKey.
    check(userRegistry.queryIn(Registry::Classes::User, "batfile", "", shell::RegistryAccess, v)
                  == Registry::Status::NoKey
              && userRegistry.queryIn(Registry::Classes::User, "cmdfile", "", shell::RegistryAccess, v)
                     == Registry::Status::NoKey,
          "the user's classes of batch files are gone again");
    check(!files.exists(own + "\\Register Quillan.Reg") && !files.exists(own + "\\Register Original BatFile.Reg"),
          "and the scripts with them");
    // The undo adds the second call to the list. The number is compared first, so that the second
    // entry is read only when there is one.
    check(recorder.calls.size() == 2 && recorder.calls[1].commandLine == "reg.exe import \"Register Original BatFile.Reg\"",
          "the backup is imported by the user's importer");
}

// A path past the old limit of 260 characters: the backend hands the system the long form.
void longPaths()
{
    using platform::win32::longForm;
    using platform::win32::narrow;
    const std::wstring shortPath = L"C:\\Bat\\go.bat";
    check(longForm(shortPath) == shortPath, "a short path is passed as it is");
    std::wstring deep = L"C:\\" + std::wstring(250, L'd') + L"\\..\\" + std::wstring(20, L'e') + L"/go.bat";
    checkEqual(narrow(longForm(deep)), narrow(L"\\\\?\\C:\\" + std::wstring(20, L'e') + L"\\go.bat"),
               "a long path gets the long form, resolved first");
    // For a network path the two leading backslashes give way to \\?\UNC\.
    checkEqual(narrow(longForm(L"\\\\server\\share\\" + std::wstring(260, L's'))),
               narrow(L"\\\\?\\UNC\\server\\share\\" + std::wstring(260, L's')), "a long network path");

    const std::string dir = files.programDir();
    std::string path = dir;
    for (int i = 0; path.size() < 280; ++i) {
        // Each level adds 41 characters, and its name alone stays well below the limit for one
        // name, so only the whole path is long. CreateDirectoryW makes one level at a time; a
        // folder that is there from an earlier run is simply used.
        path += "\\" + std::string(40, char('a' + i));
        CreateDirectoryW(longForm(platform::win32::widen(path)).c_str(), nullptr);
    }
    // The 5 are the backslash and ".bat". From a program folder of 40 characters, six levels give
    // 286, nine letters are filled in, and 286 + 1 + 9 + 4 = 300.
    path += "\\" + std::string(300 - path.size() - 5, 'f') + ".bat";
    check(path.size() == 300, "a path of 300 characters", std::to_string(path.size()));
    std::string error;
    check(files.writeFile(path, "@ECHO OFF\r\n", error), "a file of 300 characters is saved", error);
    check(files.writeFile(path, "REM again\r\n", error), "and saved over", error);
    std::string bytes;
    check(files.readFile(path, bytes, error) && bytes == "REM again\r\n", "and opened", error);
    // "REM again" and its line end are 9 + 2 = 11 bytes, so the size is that of the second save.
    check(files.exists(path) && files.stamp(path).exists && files.stamp(path).size == 11, "and seen");
    check(files.remove(path) && !files.exists(path), "and removed");
}

// A save keeps what the file carries beside its bytes, and where the folder allows no new file
// the file is written in place.
void savesKeepTheFile()
{
    const std::string path = files.programDir() + "\\hidden.bat";
    std::string error;
    check(files.writeFile(path, "REM one\r\n", error), "write a file to hide", error);
    const std::wstring wide = platform::win32::widen(path);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    // Read back before the save, so that a file that could not be hidden is not blamed on
    // writeFile.
    const DWORD set = GetFileAttributesW(wide.c_str());
    check(set != INVALID_FILE_ATTRIBUTES && (set & FILE_ATTRIBUTE_HIDDEN), "the file is hidden", std::to_string(set));
    check(files.writeFile(path, "REM two\r\n", error) && readFile(path) == "REM two\r\n", "a hidden file is saved", error);
    const DWORD a = GetFileAttributesW(wide.c_str());
    check(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_HIDDEN), "and stays hidden", std::to_string(a));
    // Set again, so that the checks of writeInPlace do not depend on how the save above came out.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    check(files.writeInPlace(path, "REM three, longer\r\n", error) && readFile(path) == "REM three, longer\r\n",
          "written in place, longer", error);
    // The 7 new bytes go over 19 old ones. Were the file not cut to its new length, 12 old bytes
    // would stay at its end.
    check(files.writeInPlace(path, "REM 4\r\n", error) && readFile(path) == "REM 4\r\n", "and shorter", error);
    const DWORD b = GetFileAttributesW(wide.c_str());
    check(b != INVALID_FILE_ATTRIBUTES && (b & FILE_ATTRIBUTE_HIDDEN), "in place, it stays hidden too");
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    files.remove(path);
}

// A value with line breaks, written the way the backup writes it, imported by the real editor:
// it must come back exact and add no key.
void controlCharactersSurviveTheEditor()
{
    const std::string dir = files.programDir();
    const std::string path = dir + "\\control.reg";
    // From the second line on, the text has the form of a key and its default value in a registry
    // script. With the line breaks written out as they are, the editor would read those lines as
    // its own and make the key QuillanEvil.
    const std::string evil = "x\r\n[HKEY_CLASSES_ROOT\\QuillanEvil]\r\n@=\"y\"";
    platform::Services services;
    services.files = &files;
    services.registry = &registry;
    services.processes = &processes;
    check(shell::WriteRegFile(services, path, "open", evil, "icon"), "write a script with line breaks");
    std::string error;
    processes.startAndWait("regedit.exe /s " + run::commandWord(path), dir, error);
    std::string read;
    // The text given as the edit command comes back under EditCommandKey. It is not put back
    // afterwards, so checks that need the system's own edit command have to run before this
    // function.
    check(shell::GetRegString(registry, shell::EditCommandKey, "", read) && read == evil,
          "a value with line breaks is imported exactly", show(read));
    Registry::Value v;
    check(registry.query("QuillanEvil", "", shell::RegistryAccess, v) == Registry::Status::NoKey,
          "and it adds no key");
}

// --help and --version write to the handle the program was given, as a redirection gives it.
void consoleOutput()
{
    const std::string path = platform::Win32FileSystem().programDir() + "\\console.txt";
    // Opened without sharing, so it has to be closed before it can be read below.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    check(file != INVALID_HANDLE_VALUE, "make the file for the output");
    if (file == INVALID_HANDLE_VALUE)
        return;
    HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    // The handle is exchanged for this one call and given back at once, so that whatever asks for
    // the standard output later gets the real one.
    SetStdHandle(STD_OUTPUT_HANDLE, file);
    platform::writeStandardOutput("Quillan 1.2\n");
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
    CloseHandle(file);
    std::string got;
    std::string error;
    platform::Win32FileSystem().readFile(path, got, error);
    // The line feed must arrive alone, not as CR and LF.
    checkEqual(got, "Quillan 1.2\n", "the standard output reaches a redirected handle as it stands");
    DeleteFileA(path.c_str());
}

// ---- the recorder, started as the editor starts it, fed from a file

// Runs the recorder beside this program on the recording file, its input read from typed and
// its output written to shown; returns its exit code, or -1 when it did not start or end.
int runRecorder(const std::string& recording, const std::string& typed, const std::string& shown,
                const std::string& workDir)
{
    const std::string recorder = files.programDir() + "\\" + processes.programFileName("Pelnor");
    // Kept in a string of its own, because CreateProcessW may write into the command line it is
    // given.
    std::wstring line = platform::win32::widen(run::recorderCommandLine(recorder, recording));
    // A handle reaches the new process only when it is marked as inheritable and the start allows
    // inheriting; this is the first half, the TRUE in CreateProcessW the second.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in = CreateFileW(platform::win32::widen(typed).c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE out = CreateFileW(platform::win32::widen(shown).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    // Errors go to the same file, so what the recorder says can be found in shown whichever way it
    // says it.
    si.hStdError = out;
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof pi);
    const bool started = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE
        && CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          platform::win32::widen(workDir).c_str(), &si, &pi);
    // Closed whether or not the start worked. The new process has handles of its own, and while
    // these stayed open the next run could not make the shown file anew.
    if (in != INVALID_HANDLE_VALUE)
        CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (!started)
        return -1;
    CloseHandle(pi.hThread);
    // Stays -1 when the time is up, because the status is read only after a process has ended by
    // itself. A recorder that had to be ended is therefore not taken for one that refused with
    // status 1.
    DWORD code = DWORD(-1);
    // Bounded only so that a broken recorder cannot hang the suite.
    if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    return int(code);
}

// Runs the recorder three times on the same typed input: once as usual, once without a command
// interpreter and once with a recording name that is taken. The last two must end with status 1
// and say why.
void recorder()
{
    const std::string dir = files.programDir();
    // The folder's name holds blanks, brackets and an ampersand, which mean something to cmd.
    const std::string work = dir + "\\rec work", folder = dir + "\\rec (a&b) 1";
    for (const std::string& d : {work, work + "\\sub", folder})
        CreateDirectoryW(platform::win32::widen(d).c_str(), nullptr);
    const std::string typed = dir + "\\typed.txt", shown = dir + "\\shown.txt";
    const std::string recording = folder + "\\quillan.bat";
    std::string error;
    files.remove(recording);
    // The empty line and "exit" must not be in the recording, and nothing after "exit" may be
    // read. The two blanks in "1  2" and the unexpanded %X% show that the commands are recorded as
    // typed.
    check(files.writeFile(typed, "cd sub\r\nset X=1  2\r\n\r\necho [%X%]>x.txt\r\nexit\r\necho never\r\n", error),
          "write the recorder's input", error);

    // The path is the rest of the command line, unquoted, blanks and operators and all.
    const int code = runRecorder(recording, typed, shown, work);
    check(code == 0, "the recorder runs and ends", std::to_string(code) + ": " + readFile(shown));
    checkEqual(readFile(recording), "cd sub\r\nset X=1  2\r\necho [%X%]>x.txt\r\n",
               "the recording holds the typed commands, as typed");
    // The file lies in sub and holds the value of X, so both the change of folder and the variable
    // lasted from one command to the next.
    checkEqual(readFile(work + "\\sub\\x.txt"), "[1  2]\r\n",
               "the commands ran through cmd in one session");

    // A missing interpreter is said, and nothing is recorded.
    const std::string missing = folder + "\\missing.bat";
    const auto comspec = environment.get("ComSpec");
    // Changed in this process, because the recorder is started without an environment of its own
    // and inherits this one. It is put back right after the run; a null text removes the variable
    // where there was none.
    SetEnvironmentVariableW(L"ComSpec", L"C:\\no\\such\\cmd.exe");
    // This local hides the counter of the same name for the rest of the function; check goes on
    // counting in the outer one.
    const int failed = runRecorder(missing, typed, shown, work);
    SetEnvironmentVariableW(L"ComSpec", comspec ? platform::win32::widen(*comspec).c_str() : nullptr);
    const std::string said = readFile(shown);
    check(failed == 1 && said.find("C:\\no\\such\\cmd.exe") != std::string::npos
              && said.find("Nothing is recorded") != std::string::npos,
          "a missing interpreter is said in the recorder's window", std::to_string(failed) + ": " + said);
    check(!files.exists(missing), "and no recording is written");

    // A name that is taken is refused: the user's file stays as it was and nothing runs.
    const std::string taken = folder + "\\taken.bat";
    files.remove(work + "\\x.txt");
    check(files.writeFile(taken, "rem the user's own\r\n", error), "write a file of the user's", error);
    const int refused = runRecorder(taken, typed, shown, work);
    const std::string told = readFile(shown);
    check(refused == 1 && told.find("there already") != std::string::npos
              && told.find("Nothing is recorded") != std::string::npos,
          "the recorder refuses a recording file that is there already", std::to_string(refused) + ": " + told);
    checkEqual(readFile(taken), "rem the user's own\r\n", "and leaves it as it was");
    check(!files.exists(work + "\\x.txt"), "and runs nothing");
}

// An environment with some variables replaced, the rest the process's own.
class ChangedEnvironment : public platform::Environment {
public:
    // The first entry whose name matches, in any letter case, gives the answer. An entry without a
    // text makes the variable look unset, even when the process has it.
    std::vector<std::pair<std::string, std::optional<std::string>>> changes;
    std::optional<std::string> get(const std::string& name) const override
    {
        for (const auto& [key, value] : changes)
            if (_stricmp(key.c_str(), name.c_str()) == 0)
                return value;
        return environment.get(name);
    }
};

// The private temporary folder lies under the user's local application data, whatever TMP says.
void temporaryFolder()
{
    const std::string dir = files.programDir();
    const std::string local = dir + "\\local data";
    CreateDirectoryW(platform::win32::widen(local).c_str(), nullptr);
    std::string folder, error;
    // TMP first names a folder that exists and is then unset; both rounds must give the same
    // folder under the changed LOCALAPPDATA.
    for (const std::optional<std::string>& tmp : {std::optional<std::string>(dir), std::optional<std::string>()}) {
        ChangedEnvironment env;
        env.changes = {{"TMP", tmp}, {"LOCALAPPDATA", local}};
        const bool made = processes.tempFolder(env, folder, error);
        // When the folder could not be made, the reason takes its place in the comparison and is
        // printed with the failure.
        checkEqual(made ? folder : error, local + "\\Quillan\\Temp",
                   tmp ? "the temporary folder is ours, not TMP" : "the temporary folder with TMP unset");
    }
    const DWORD attributes = GetFileAttributesW(platform::win32::widen(folder).c_str());
    check(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY), "and it is made");

    // Without LOCALAPPDATA the system tells where the user's local application data is.
    ChangedEnvironment unset;
    // The entry is needed although it has no text: without it the process's own LOCALAPPDATA would
    // be passed on.
    unset.changes = {{"LOCALAPPDATA", std::nullopt}};
    const bool made = processes.tempFolder(unset, folder, error);
    const std::string tail = "\\Quillan\\Temp";
    // Where the system puts this data is not known here, so only the form is checked: a drive at
    // the front, the two folders at the end and something between them.
    check(made && folder.size() > tail.size() + 3 && folder.compare(folder.size() - tail.size(), tail.size(), tail) == 0
              && folder[1] == ':',
          "the temporary folder without LOCALAPPDATA", made ? folder : error);

    // A file in its place is not taken for the folder.
    const std::string other = dir + "\\other data";
    CreateDirectoryW(platform::win32::widen(other).c_str(), nullptr);
    CreateDirectoryW(platform::win32::widen(other + "\\Quillan").c_str(), nullptr);
    check(files.writeFile(other + "\\Quillan\\Temp", "", error), "plant a file", error);
    ChangedEnvironment planted;
    planted.changes = {{"LOCALAPPDATA", other}};
    // The wording is checked too, so that a failure for another reason does not pass.
    check(!processes.tempFolder(planted, folder, error) && error.find("not a folder of yours") != std::string::npos,
          "a file where the temporary folder goes is refused", error);
}

} // namespace

// The order matters: userAssociation needs the registry as association leaves it, and
// controlCharactersSurviveTheEditor overwrites the edit command both of them look at, so it comes
// after them.
int main(int argc, char* argv[])
{
    // Asked before any check runs, because startWithoutWaiting starts this same program as its
    // child.
    if (argc == 4 && std::string(argv[1]) == "--child")
        return child(argv[2], argv[3]);

    registryReads();
    environmentAndFiles();
    startWithoutWaiting();
    runAndWait(false);
    runAndWait(true);
    batchExitStatus(3);
    batchExitStatus(0);
    association();
    userAssociation();
    longPaths();
    savesKeepTheFile();
    controlCharactersSurviveTheEditor();
    consoleOutput();
    recorder();
    temporaryFolder();

    std::printf("%d passed, %d failed\n", passed, failed);
    // The status only says whether something failed; the number is in the last line of the output.
    return failed ? 1 : 0;
}

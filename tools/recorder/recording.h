// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the recorder does with the lines typed into it, apart from the console and the
// interpreter: reading its command line, telling the lines that end the session from the ones
// it runs and records, the step file that runs one line in the session's state, and writing
// the recording. Plain Qt Core, the same on every system.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace recorder {

// The command line after the program's name: the word QUILLAN, one blank, then the rest of the
// line as the recording file's path, as it stands; a path in double quotes is accepted too.
// Returns false, with error set, when the word or the path is missing.
bool recordingPath(const QString& arguments, QString& path, QString& error);

// A typed line: nothing to do, the end of the session, or a command to run and record.
enum class LineKind { Blank, End, Command };
// EXIT in any letter case (with or without more after it) and Ctrl+Z end the session; they are
// not recorded. A line of blanks is passed over. Every other line is a command, kept as typed.
LineKind classify(const QString& line);

// The session's state as the interpreter left it after a command: its current folder, its
// variables in the order it listed them, and the exit code of the command.
struct State {
    QByteArray folder;
    QList<QPair<QByteArray, QByteArray>> variables;   // name, value
    QByteArray errorLevel;
    bool known = false;
};

// The names of the files a step leaves its state in, inside the session's folder.
inline constexpr const char* FolderFile = "folder.txt";
inline constexpr const char* VariablesFile = "vars.txt";
inline constexpr const char* ErrorLevelFile = "level.txt";

// The batch text that runs one command in the session: it brings back the current folder, the
// variables that differ from the interpreter's own start (start) and the exit code of the last
// command (current), runs the line, then leaves the state in the three files of stateFolder
// (in the interpreter's own form of the path). An empty line makes a step that only reports
// the state. CR LF line ends; bytes in the code page of the recording.
QByteArray stepText(const State& start, const State& current, const QByteArray& line, const QString& stateFolder);

// Reads the three files a step left; false when the step did not get as far as writing them
// (it was cut short, or the line ended the batch), and the state then stays as it was.
bool readState(const QString& localFolder, State& state);

// A variable name or value made safe to stand after SET on a batch line: percent signs doubled,
// the interpreter's operators escaped where they are not inside double quotes.
QByteArray escapeForSet(const QByteArray& text);

// The recording as batch lines: each command followed by CR LF.
QByteArray recordingBytes(const QList<QByteArray>& commands);

} // namespace recorder

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recorder's window on the system: the console or terminal it reads and writes, the
// command interpreter it runs the session's commands through, and the end of the window.
// One backend per system: posix/console.cpp, win32/console.cpp.

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>

namespace recorder::console {

// Called once, first. onClose runs when the window is being closed under the session (on some
// systems from another thread, with little time left): it must save the recording at once.
void setUp(const std::function<void()>& onClose);

// The keys that end the session at the prompt, besides EXIT.
QString endKeys();

// The command line after the program's name, as the system gave it.
QString arguments(int argc, char** argv);

enum class Input { Line, End, Interrupted, Closed };
// Reads one line typed at the prompt, without its line end. End: end of input (Ctrl+D here, the
// end of a file or pipe). Interrupted: Ctrl+C, the line is dropped. Closed: the window went.
Input readLine(QString& line);

void write(const QString& text);

// The caption of the recorder's window.
void setTitle(const QString& title);

// True when input comes from a person at a console or terminal, who can be asked for a key.
bool interactive();

// Waits until Enter is pressed (or the input ends), so that a message stays readable.
void waitForEnter();

// How the command interpreter is started: the program, the words before the step file, and
// how the interpreter names a file of ours.
struct Interpreter {
    QString program;
    QStringList arguments;
    bool wine = false;   // paths are given in Wine's drive form
    QString path(const QString& localPath) const;
};

// The interpreter that batch files run through here. False, with error set, when there is none.
bool findInterpreter(Interpreter& interpreter, QString& error);

// Runs the step file through the interpreter, in this console, and waits for it. False, with
// error set, when it could not be started; Closed ends the wait early.
enum class Run { Ended, Failed, Closed };
Run runStep(const Interpreter& interpreter, const QString& stepFile, QString& error);

// Closes and removes the file that made holds open, the file itself: a file put under its name
// since is left alone.
void removeMade(QFile& made);

} // namespace recorder::console

// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording.h"

#include <QFile>

namespace recorder {

namespace {

// Turns typed lines into batch files and reads back the state they leave. Each step runs in a
// fresh interpreter, so stepText writes a file that first rebuilds the variables, folder and exit
// code held in a State, then runs the line, then dumps all three into files in the state folder.
// readState parses those into the State for the next step. The State keeps the interpreter's own
// bytes, undecoded.
const QByteArray Crlf = "\r\n";

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QByteArray upper(const QByteArray& name)
{
    // Variable names are compared as the interpreter does, without letter case.
    return name.toUpper();
}

QByteArray readFile(const QString& path, bool& ok)
{
    QFile f(path);
    ok = f.open(QIODevice::ReadOnly);
    return ok ? f.readAll() : QByteArray();
}

QByteArray withoutLineEnd(QByteArray text)
{
    while (!text.isEmpty() && (text.endsWith('\n') || text.endsWith('\r')))
        text.chop(1);
    return text;
}

QByteArray doublePercents(const QByteArray& text)
{
    // A batch file expands percent signs even inside quotes, so a folder named 50%off must be
    // written 50%%off.
    QByteArray out = text;
    out.replace('%', "%%");
    return out;
}

} // namespace

bool recordingPath(const QString& arguments, QString& path, QString& error)
{
    static const QString Word = QStringLiteral("QUILLAN");
    const QString usage = QStringLiteral("Start it as: Pelnor QUILLAN recording-file");
    // The word must stand alone: QUILLANX is refused, while a bare QUILLAN passes here and fails
    // below for want of a path.
    if (!arguments.startsWith(Word, Qt::CaseInsensitive)
        || (arguments.size() > Word.size() && !isBlank(arguments.at(Word.size())))) {
        error = QStringLiteral("The recorder records for Quillan and was not started by it. ") + usage;
        return false;
    }
    // One blank after the word; everything after it is the path, blanks and all.
    path = arguments.mid(Word.size() + 1);
    if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"'))
        path = path.mid(1, path.size() - 2);
    if (path.isEmpty()) {
        error = QStringLiteral("No recording file was named. ") + usage;
        return false;
    }
    return true;
}

LineKind classify(const QString& line)
{
    qsizetype i = 0;
    while (i < line.size() && isBlank(line.at(i)))
        ++i;
    if (i == line.size())
        return LineKind::Blank;
    if (line.at(i) == QChar(0x1A))
        return LineKind::End;
    static const QString Exit = QStringLiteral("EXIT");
    // Only the whole word ends the session: "exit /b 3" and "EXIT/b" do, "exited" and "exit&dir"
    // run as commands.
    if (line.mid(i, Exit.size()).compare(Exit, Qt::CaseInsensitive) == 0) {
        const qsizetype after = i + Exit.size();
        if (after == line.size() || isBlank(line.at(after)) || line.at(after) == u'/')
            return LineKind::End;
    }
    return LineKind::Command;
}

QByteArray escapeForSet(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    // Inside quotes a caret would become part of the value, so it is added only outside them:
    // A=x&"b&c" becomes A=x^&"b&c".
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '%') {
            out += '%';   // percent signs are expanded inside quotes too
        } else if (!quoted && QByteArray("^&|<>()").contains(c)) {
            out += '^';
        }
        out += c;
    }
    return out;
}

QByteArray stepText(const State& start, const State& current, const QByteArray& line, const QString& stateFolder)
{
    const QByteArray folder = doublePercents(stateFolder.toLocal8Bit());
    QByteArray t = "@echo off" + Crlf;
    if (current.known) {
        // Only differences from the start are written, since every new interpreter sets the
        // starting variables itself. Names match without case, values exactly.
        for (const auto& [name, value] : current.variables) {
            bool same = false;
            for (const auto& [startName, startValue] : start.variables)
                if (upper(startName) == upper(name)) {
                    same = startValue == value;
                    break;
                }
            if (!same)
                t += "set " + escapeForSet(name + '=' + value) + Crlf;
        }
        for (const auto& [startName, startValue] : start.variables) {
            (void)startValue;
            // A variable the session deleted would come back with the new interpreter; "set NAME="
            // with no value removes it again.
            bool kept = false;
            for (const auto& [name, value] : current.variables)
                kept = kept || upper(name) == upper(startName);
            if (!kept)
                t += "set " + escapeForSet(startName + '=') + Crlf;
        }
        if (!current.folder.isEmpty())
            t += "cd /d \"" + doublePercents(current.folder) + '"' + Crlf;
    }
    if (!line.isEmpty()) {
        // The last command's exit code, for IF ERRORLEVEL and %ERRORLEVEL% on this line.
        bool number = false;
        const int level = current.errorLevel.toInt(&number);
        // Comes after the set and cd lines, as a failing cd would change the level. Text that is
        // not a number counts as 0.
        t += "call :quillanErrorLevel " + QByteArray::number(number ? level : 0) + Crlf;
        t += line + Crlf;
    }
    // Saved first, before cd and set can alter it. The redirection leads the line because a digit
    // right before ">" would be read as a handle number.
    t += "@>\"" + folder + '\\' + ErrorLevelFile + "\" echo %errorlevel%" + Crlf;
    t += "@>\"" + folder + '\\' + FolderFile + "\" cd" + Crlf;
    t += "@>\"" + folder + '\\' + VariablesFile + "\" set" + Crlf;
    // Keeps the step from running on into the subroutine below.
    t += "@goto :eof" + Crlf;
    t += ":quillanErrorLevel" + Crlf;
    t += "@exit /b %1" + Crlf;
    return t;
}

bool readState(const QString& localFolder, State& state)
{
    bool okLevel = false, okFolder = false, okVars = false;
    const QByteArray level = withoutLineEnd(readFile(localFolder + u'/' + QLatin1String(ErrorLevelFile), okLevel));
    const QByteArray folder = withoutLineEnd(readFile(localFolder + u'/' + QLatin1String(FolderFile), okFolder));
    const QByteArray vars = readFile(localFolder + u'/' + QLatin1String(VariablesFile), okVars);
    // The variables are listed last: once they are there, the step ran to its end.
    if (!okLevel || !okFolder || !okVars)
        return false;
    // Filled apart and assigned at the end, so a failed read leaves the caller's previous state
    // whole.
    State s;
    s.known = true;
    s.folder = folder;
    s.errorLevel = level.trimmed();
    for (QByteArray entry : vars.split('\n')) {
        entry = withoutLineEnd(entry);
        // The first "=" divides name from value: A=b=c gives A and b=c.
        const qsizetype eq = entry.indexOf('=');
        if (eq <= 0)
            continue;   // the interpreter's hidden per-drive entries start with '='
        s.variables.append({entry.left(eq), entry.mid(eq + 1)});
    }
    state = s;
    return true;
}

QByteArray recordingBytes(const QList<QByteArray>& commands)
{
    QByteArray out;
    for (const QByteArray& c : commands)
        out += c + Crlf;
    return out;
}

} // namespace recorder

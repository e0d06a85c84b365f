// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The modes of the command line, and the few options that print and end.

#include <QString>
#include <QStringList>

namespace app {

enum class Mode { NewDocument, Register, Run, Edit, Help, Version, BadOption, Unregister, Check };

struct Parsed {
    Mode mode = Mode::NewDocument;
    QString fileName;   // for Run and Edit; the option for BadOption
    QStringList files;  // for Check
};

// line: the text after the program's own name.
Parsed parse(const QString& line);

// words: the arguments after the program's name, as the system hands them over. A first word
// that begins with "-" (and is more than "-") is an option: --help (-h, -?), --version,
// --unregister, --check FILE..., or "--",
// after which the rest is the name of a file to edit even when it begins with "-" or reads like
// a mode word. Otherwise the words are joined with single blanks, which is how the command line
// reads, and parsed as a line.
Parsed parseArguments(const QStringList& words);

// The text after the program's own name in a whole command line as Windows keeps it
// (GetCommandLineW): the name ends at its closing quote, or at the first blank or tab when it
// is not quoted, and the blanks and tabs that part it from the rest are not part of the rest.
// Nothing else is taken away: no quote, no blank at the end.
QString afterProgramName(const QString& commandLine);

// The command line as a line (Windows': the text after the program's name, as it stands). An
// option is its first word (up to a blank), as parseArguments takes it; after "-- " the rest
// is the name, unchanged. Any other line is parsed as it stands, two blanks in a row included;
// only a name that is all in one pair of quotes loses them (no file's name holds a quote).
Parsed parseCommandLine(const QString& line);

// The modes that print their text and end, or only register: they need no window, and no display.
bool endsWithoutWindow(Mode mode);

// An option of the toolkit's own (-platform, -style, --display...), which it takes from the
// command line once the GUI starts; any other option is the program's to refuse before that.
bool isToolkitOption(const QString& word);

// The text of --help and of --version, each ending with a line break.
QString usageText();
QString versionText();

// A relative name resolved against the folder the program was started in; an absolute name
// or an empty one comes back as it is.
QString resolve(const QString& name, const QString& startDir);

} // namespace app

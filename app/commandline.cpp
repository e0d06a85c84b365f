// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include "editor/paths.h"

#include <QDir>
#include <QFileInfo>

namespace app {

// Turns the command line into a mode with its file names, and supplies the texts and path handling
// that go with it. There are two ways in: parseArguments takes separate words, parseCommandLine
// one raw line such as afterProgramName leaves. Both deal with options themselves and hand
// everything else to parse, which tries REGISTER, then RUN, and takes what remains as a file to
// edit. An empty line keeps the default mode, a new document.
Parsed parse(const QString& line)
{
    Parsed p;
    if (line.isEmpty())
        return p;
    if (line.toUpper() == QLatin1String("REGISTER")) {
        p.mode = Mode::Register;
        return p;
    }
    // The blank is part of the match and case counts: "RUN a.bat" runs a.bat, while "run a.bat" or
    // a bare "RUN" is taken as the name of a file to edit.
    if (line.startsWith(QLatin1String("RUN "))) {
        p.mode = Mode::Run;
        p.fileName = editor::paths::trimBlanks(line.mid(4));
        return p;
    }
    p.mode = Mode::Edit;
    p.fileName = line;
    return p;
}

Parsed parseArguments(const QStringList& words)
{
    // value(0) gives an empty string for an empty list, so a start without arguments reaches parse
    // with an empty line instead of reading past the end.
    const QString first = words.value(0);
    if (first.size() < 2 || !first.startsWith(u'-'))
        return parse(words.join(u' '));
    Parsed p;
    if (first == QLatin1String("--")) {
        p.fileName = words.mid(1).join(u' ');
        p.mode = p.fileName.isEmpty() ? Mode::NewDocument : Mode::Edit;
    } else if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("-?")) {
        p.mode = Mode::Help;
    } else if (first == QLatin1String("--version")) {
        p.mode = Mode::Version;
    } else if (first == QLatin1String("--unregister")) {
        p.mode = Mode::Unregister;
    } else if (first == QLatin1String("--check") && words.size() > 1) {
        // Needs at least one file: "--check" alone falls through to BadOption. The files stay
        // separate words here, so names with blanks survive, and p.fileName stays empty.
        p.mode = Mode::Check;
        p.files = words.mid(1);
    } else {
        p.mode = Mode::BadOption;
        p.fileName = first;
    }
    return p;
}

QString afterProgramName(const QString& commandLine)
{
    qsizetype i = 0;
    const qsizetype n = commandLine.size();
    if (n > 0 && commandLine.at(0) == u'"') {
        // The search starts at 1 to pass the opening quote. For "a b" x the closing quote is at 4,
        // i becomes 5, the blank moves it to 6 and the result is x. With no closing quote the
        // whole line counts as the program's name and the result is empty.
        i = commandLine.indexOf(u'"', 1);
        i = i < 0 ? n : i + 1;
    } else {
        while (i < n && commandLine.at(i) != u' ' && commandLine.at(i) != u'\t')
            ++i;
    }
    while (i < n && (commandLine.at(i) == u' ' || commandLine.at(i) == u'\t'))
        ++i;
    return commandLine.mid(i);
}

namespace {

// A name in quotes alone, as a console or another program quotes a name with a blank: Windows
// allows no quote in a file's name, so the quotes are no part of it.
QString unquotedName(const QString& name)
{
    // Exactly two quotes are required, so "a" "b", which has four, is left alone. The length test
    // keeps a bare pair of quotes from becoming an empty name.
    if (name.size() > 2 && name.startsWith(u'"') && name.endsWith(u'"') && name.count(u'"') == 2)
        return name.mid(1, name.size() - 2);
    return name;
}

} // namespace

Parsed parseCommandLine(const QString& line)
{
    // The same test as in parseArguments, so a lone "-" is a file name in both.
    if (line.size() < 2 || !line.startsWith(u'-')) {
        Parsed p = parse(line);
        p.fileName = unquotedName(p.fileName);
        return p;
    }
    if (line == QLatin1String("--") || line.startsWith(QLatin1String("-- "))) {
        Parsed p;
        // Skips the two dashes and the blank. For a line of just "--" position 3 lies past the
        // end, and mid then gives an empty string, hence a new document.
        p.fileName = line.mid(3);
        p.mode = p.fileName.isEmpty() ? Mode::NewDocument : Mode::Edit;
        return p;
    }
    const qsizetype blank = line.indexOf(u' ');
    // Only the first word is passed on, so "--version x" still shows the version. The "--" case
    // has been dealt with above.
    return parseArguments({blank < 0 ? line : line.left(blank)});
}

bool endsWithoutWindow(Mode mode)
{
    switch (mode) {
    case Mode::Register:
    case Mode::Unregister:
    case Mode::Help:
    case Mode::Version:
    case Mode::BadOption:
    case Mode::Check:
        return true;
    // These go on to a window. With no default label, a compiler that checks enum switches can
    // point out a mode added later but not placed here.
    case Mode::NewDocument:
    case Mode::Run:
    case Mode::Edit:
        break;
    }
    return false;
}

bool isToolkitOption(const QString& word)
{
    // The toolkit takes its options with one dash or two.
    static const char* const options[] = {
        "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
        "geometry", "qwindowicon", "icon", "qwindowtitle", "title", "reverse", "session", "display", "name",
        "dialogs", "style", "stylesheet", "widgetcount", "nograb", "dograb", "sync", "fontengine", "testability",
        "visual", "ncols", "cmap", "qdevicepixelratio"};
    if (!word.startsWith(u'-'))
        return false;
    // Drops one dash or two, then the whole rest must match: "-display" and "--display" both give
    // "display".
    const QString name = word.mid(word.startsWith(QLatin1String("--")) ? 2 : 1);
    for (const char* option : options)
        if (name == QLatin1String(option))
            return true;
    return false;
}

QString usageText()
{
    return QStringLiteral(
        "Usage: quillan [FILE]\n"
        "       quillan RUN FILE\n"
        "       quillan REGISTER\n"
        "       quillan --unregister\n"
        "       quillan --check FILE...\n"
        "       quillan -- FILE\n"
        "       quillan --help | --version\n"
        "\n"
        "Quillan edits MS-DOS batch files.\n"
        "\n"
        "  FILE         open FILE for editing; without it, a new unnamed batch file\n"
        "  RUN FILE     run FILE, asking for its parameters, then end (RUN in capitals)\n"
        "  REGISTER     make Quillan the handler for opening and editing batch files,\n"
        "               then end (any letter case)\n"
        "  --unregister undo REGISTER for this user: the earlier handler comes back\n"
        "               when batch files still open with Quillan; then end\n"
        "  --check FILE...\n"
        "               print the problems of each FILE, one a line, as\n"
        "               FILE:LINE:COLUMN: SEVERITY CODE: MESSAGE; exit status 1 when\n"
        "               any error was found, 2 when a FILE cannot be read\n"
        "  -- FILE      open FILE for editing, even when it begins with \"-\"\n"
        "  -h, --help   show this text and end\n"
        "  --version    show the version and end\n");
}

QString versionText()
{
    // QUILLAN_VERSION is joined to its neighbours at compile time, so it must be defined as a
    // string literal, not a number.
    return QStringLiteral("Quillan " QUILLAN_VERSION "\n"
                          "Licence: GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n");
}

QString resolve(const QString& name, const QString& startDir)
{
    // An empty startDir also returns the name untouched, which leaves a relative name to the
    // process's current folder.
    if (name.isEmpty() || startDir.isEmpty() || !QFileInfo(name).isRelative())
        return name;
    return QDir::toNativeSeparators(QDir(startDir).filePath(name));
}

} // namespace app

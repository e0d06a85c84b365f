// SPDX-License-Identifier: GPL-3.0-or-later
#include "checkmode.h"
#include "platform/programname.h"

#include "app/commandline.h"
#include "editor/codepagememory.h"
#include "editor/document.h"
#include "language/check.h"
#include "language/ui/livecheck.h"
#include "platform/codepage.h"
#include "platform/codepages.h"
#include "platform/ui.h"

namespace app {

namespace {
// Runs the language checks over a list of files and reports through two callbacks, so the caller
// decides where text goes. The rules are read from the settings once; each file is then resolved,
// decoded, read and checked in turn. Two flags gather the outcome across the loop and become the
// exit status.
const QString App = QString::fromLatin1(platform::ProgramName);
} // namespace

int run(const QStringList& files, const platform::Services& services, const QString& startDir,
        const std::function<void(const QString&)>& out, const std::function<void(const QString&)>& err)
{
    const language::RuleSet rules = language::RuleSet::fromSetting(
        services.settings->get(App, QStringLiteral("Checks"), QStringLiteral("Off"), QString()));
    bool unreadable = false;
    bool errors = false;
    for (const QString& name : files) {
        const QString path = app::resolve(name, startDir);
        // The lookup uses the resolved path, not the name as typed; an empty answer makes the
        // document use the system's code page.
        const QString number = editor::remembered(*services.settings, path, services.files->separator() == '\\');
        const editor::Document document(
            *services.files, number.isEmpty() ? platform::CodePage(platform::systemCodePage()) : platform::CodePage(number));
        const editor::ReadResult read = document.readLines(path);
        if (!read) {
            err(QStringLiteral("quillan: %1\n").arg(read.error->message));
            unreadable = true;
            // An unreadable file does not end the run: the files after it are still checked.
            continue;
        }
        QString lines;
        for (const language::Diagnostic& d : language::checkText(read.lines, rules, language::consolePages(document.codePage()))) {
            errors = errors || d.severity() == language::Severity::Error;
            // The line carries the name as the user gave it, not the resolved path.
            lines += language::compilerLine(name, d) + u'\n';
        }
        if (!lines.isEmpty())
            out(lines);
    }
    // Unreadable outranks errors: one missing file and one with an error give 2.
    return unreadable ? 2 : errors ? 1 : 0;
}

} // namespace app

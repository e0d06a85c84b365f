// SPDX-License-Identifier: GPL-3.0-or-later
#include "checkmode.h"

#include "app/commandline.h"
#include "editor/document.h"
#include "editor/paths.h"
#include "language/check.h"
#include "platform/codepage.h"
#include "platform/codepages.h"
#include "platform/ui.h"

#include <QUrl>

namespace checkmode {

namespace {

const QString App = QStringLiteral("Quillan");
const QString PagesSection = QStringLiteral("CodePages");
const QString SystemPage = QStringLiteral("System");

// A file's path as one key of the settings store.
QString settingsKey(const QString& path) { return QString::fromLatin1(QUrl::toPercentEncoding(path)); }
// On Windows the file in any spelling, compared as Windows compares names.
QString pageKey(const QString& path, bool windowsNames)
{
    return settingsKey(windowsNames ? paths::windowsKey(path) : path);
}

} // namespace

QString rememberedCodePage(platform::Settings& settings, const QString& fileName, bool windowsNames)
{
    if (fileName.isEmpty())
        return QString();
    QString number = settings.get(App, PagesSection, pageKey(fileName, windowsNames), QString());
    // Kept by an earlier version under the name as it was written.
    if (number.isEmpty())
        number = settings.get(App, PagesSection, settingsKey(fileName), SystemPage);
    return number == SystemPage ? QString() : number;
}

void rememberCodePage(platform::Settings& settings, const QString& fileName, const QString& number, bool windowsNames)
{
    settings.set(App, PagesSection, pageKey(fileName, windowsNames), number.isEmpty() ? SystemPage : number);
}

int run(const QStringList& files, const platform::Services& services, const QString& startDir,
        const std::function<void(const QString&)>& out, const std::function<void(const QString&)>& err)
{
    const language::RuleSet rules = language::RuleSet::fromSetting(
        services.settings->get(App, QStringLiteral("Checks"), QStringLiteral("Off"), QString()));
    bool unreadable = false;
    bool errors = false;
    for (const QString& name : files) {
        const QString path = commandline::resolve(name, startDir);
        const QString number = rememberedCodePage(*services.settings, path, services.files->separator() == '\\');
        const editor::Document document(
            *services.files, number.isEmpty() ? platform::CodePage(platform::systemCodePage()) : platform::CodePage(number));
        const editor::ReadResult read = document.readLines(path);
        if (!read) {
            err(QStringLiteral("quillan: %1\n").arg(read.error->message));
            unreadable = true;
            continue;
        }
        QString lines;
        for (const language::Diagnostic& d : language::checkText(read.lines, rules)) {
            errors = errors || d.severity() == language::Severity::Error;
            lines += language::compilerLine(name, d) + u'\n';
        }
        if (!lines.isEmpty())
            out(lines);
    }
    return unreadable ? 2 : errors ? 1 : 0;
}

} // namespace checkmode

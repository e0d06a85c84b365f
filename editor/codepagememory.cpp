// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepagememory.h"
#include "platform/programname.h"

#include "editor/paths.h"
#include "platform/ui.h"

#include <QUrl>

namespace editor {

namespace {

const QString App = QString::fromLatin1(platform::ProgramName);
const QString PagesSection = QStringLiteral("CodePages");
const QString SystemPage = QStringLiteral("System");

// A file's path as one key of the settings store.
QString settingsKey(const QString& path) { return QString::fromLatin1(QUrl::toPercentEncoding(path)); }
// On Windows the file in any spelling, compared as Windows compares names.
QString pageKey(const QString& path, bool windowsNames)
{
    return settingsKey(windowsNames ? editor::paths::windowsKey(path) : path);
}

} // namespace

QString remembered(platform::Settings& settings, const QString& fileName, bool windowsNames)
{
    if (fileName.isEmpty())
        return QString();
    QString number = settings.get(App, PagesSection, pageKey(fileName, windowsNames), QString());
    // Kept by an earlier version under the name as it was written.
    if (number.isEmpty())
        number = settings.get(App, PagesSection, settingsKey(fileName), SystemPage);
    return number == SystemPage ? QString() : number;
}

void remember(platform::Settings& settings, const QString& fileName, const QString& number, bool windowsNames)
{
    settings.set(App, PagesSection, pageKey(fileName, windowsNames), number.isEmpty() ? SystemPage : number);
}

} // namespace editor

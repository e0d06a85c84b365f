// SPDX-License-Identifier: GPL-3.0-or-later
#include "recentfiles.h"
#include "platform/programname.h"

#include "paths.h"

#include "platform/ui.h"

namespace editor::recentfiles {

namespace {
const QString App = QString::fromLatin1(platform::ProgramName);
const QString Section = QStringLiteral("Recent Files");
constexpr int MaxCaption = 60;

// Indexes count from 0 and the stored keys from 1, so index 0 is kept as File1.
QString key(int i) { return QStringLiteral("File%1").arg(i + 1); }
} // namespace

QStringList removed(const QStringList& files, const QString& file, bool caseSensitive)
{
    QStringList out;
    // Where names ignore letter case they are Windows' names, compared as Windows does.
    const QString key = caseSensitive ? file : editor::paths::windowsKey(file);
    for (const QString& f : files)
        if ((caseSensitive ? f : editor::paths::windowsKey(f)) != key)
            out << f;
    return out;
}

QStringList added(const QStringList& files, const QString& file, bool caseSensitive)
{
    // An empty name leaves the list as it was, so it never takes up an entry.
    if (file.isEmpty())
        return files;
    // Taking the old entry out first means that a listed file only moves: B added to A, B, C gives
    // B, A, C.
    QStringList out = removed(files, file, caseSensitive);
    out.prepend(file);
    while (out.size() > MaxFiles)
        out.removeLast();
    return out;
}

QStringList load(platform::Settings& settings)
{
    QStringList files;
    for (int i = 0; i < MaxFiles; ++i) {
        const QString f = settings.get(App, Section, key(i), QString());
        // Blank slots and exact repeats are skipped, so a gap in the stored entries closes up.
        if (!f.isEmpty() && !files.contains(f))
            files << f;
    }
    return files;
}

void save(platform::Settings& settings, const QStringList& files)
{
    platform::Settings::Values values;
    // Slots past the end of the list are written empty, which clears the names a longer list left
    // there.
    for (int i = 0; i < MaxFiles; ++i)
        values.append({key(i), i < files.size() ? files.at(i) : QString()});
    settings.set(App, Section, values);
}

QString caption(int index, const QString& file)
{
    QString shown = file;
    // 28 characters, three dots and 29 characters make exactly 60.
    if (shown.size() > MaxCaption)
        shown = shown.left(MaxCaption / 2 - 2) + QStringLiteral("...") + shown.right(MaxCaption / 2 - 1);
    // Doubled after the cut, so that no pair is split; a menu takes a single ampersand as its
    // shortcut mark.
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}

} // namespace editor::recentfiles

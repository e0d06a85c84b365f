// SPDX-License-Identifier: GPL-3.0-or-later
#include "paths.h"

#include <QStringList>

#include <algorithm>

namespace editor::paths {

// Works on paths purely as text, without asking the file system whether anything exists. The drive
// and folder functions trim outer spaces first and then cut at a colon or the last separator; the
// comparison key is built by splitting a path into pieces and joining those that remain, and is
// meant for comparing, not for showing.
QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == u' ')
        ++b;
    while (e > b && s.at(e - 1) == u' ')
        --e;
    return s.mid(b, e - b);
}

QString fnDrive(const QString& spec)
{
    const QString s = trimBlanks(spec);
    if (s.size() >= 2 && s.at(1) == u':')
        return s.left(2);
    return QString();
}

QString fnDir(const QString& path, QChar separator)
{
    const QString s = trimBlanks(path);
    qsizetype p = s.lastIndexOf(separator);
    if (separator == u'\\')
        p = std::max(p, s.lastIndexOf(u'/'));
    // A separator at the very start gives an empty text, the same as no separator at all.
    return p < 0 ? QString() : s.left(p);
}

QString windowsKey(const QString& path)
{
    QString p = path;
    p.replace(u'/', u'\\');
    const bool network = p.startsWith(QLatin1String("\\\\"));
    QStringList parts;
    const QStringList pieces = p.split(u'\\', Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        if (piece == QLatin1String("."))
            continue;
        // ".." never climbs above the drive (or the share's server and name).
        const qsizetype root = network ? 2 : (!pieces.isEmpty() && pieces.first().endsWith(u':') ? 1 : 0);
        // For "C:\a\..\..\b" root is 1: the first ".." removes "a", the second finds only "C:"
        // left and is dropped, giving "C:\B".
        if (piece == QLatin1String("..")) {
            if (parts.size() > root)
                parts.removeLast();
            continue;
        }
        parts << piece;
    }
    QString key = parts.join(u'\\');
    // The split skipped empty pieces and with them the leading separators, so they are put back
    // here.
    if (network)
        key.prepend(QLatin1String("\\\\"));
    else if (p.startsWith(u'\\'))
        key.prepend(u'\\');
    return key.toUpper();
}

QString nativePath(const QString& path, QChar separator)
{
    if (separator != u'\\')
        return path;
    QString p = path;
    p.replace(u'/', u'\\');
    return p;
}

} // namespace editor::paths

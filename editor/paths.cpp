// SPDX-License-Identifier: GPL-3.0-or-later
#include "paths.h"

#include <algorithm>

namespace paths {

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
    return p < 0 ? QString() : s.left(p);
}

} // namespace paths

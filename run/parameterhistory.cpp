// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameterhistory.h"
#include "platform/programname.h"

#include "platform/ui.h"

#include <QCryptographicHash>

namespace run {

namespace {

// Keeps a short list of parameters per file in the settings. Loading and saving both go through
// keyOf and so meet at the same entry, whose first line is the path that loading checks. Saving
// loads the old list, puts the new parameters in front and writes the result back.
const QString App = QString::fromLatin1(platform::ProgramName);
const QString Section = QStringLiteral("Run Parameters");

QString keyOf(const QString& file)
{
    // Sixteen hex digits are 64 bits of the digest, so two paths could in principle share a key.
    return QString::fromLatin1(QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

} // namespace

QStringList withParameters(const QStringList& list, const QString& parameters)
{
    QStringList out{parameters};
    // With A, B and C in the list, C gives C, A, B; a new entry pushes the oldest out of a full
    // list.
    for (const QString& p : list)
        if (p != parameters && out.size() < MaxRememberedParameters)
            out.append(p);
    return out;
}

QStringList loadParameters(platform::Settings& settings, const QString& file)
{
    if (file.isEmpty())
        return {};
    QStringList lines = settings.get(App, Section, keyOf(file), QString()).split(u'\n');
    // Another file's list under the same digest is none of this file's.
    if (lines.isEmpty() || lines.first() != file)
        return {};
    lines.removeFirst();
    while (lines.size() > MaxRememberedParameters)
        lines.removeLast();
    return lines;
}

bool rememberParameters(platform::Settings& settings, const QString& file, const QString& parameters)
{
    // The entries are joined by line feeds, so parameters holding one would come back as two.
    if (file.isEmpty() || parameters.contains(u'\n'))
        return false;
    const QStringList before = loadParameters(settings, file);
    const QStringList after = withParameters(before, parameters);
    if (after == before)
        return false;
    settings.set(App, Section, keyOf(file), (QStringList{file} + after).join(u'\n'));
    return true;
}

} // namespace run

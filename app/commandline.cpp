#include "commandline.h"

#include "editor/paths.h"

#include <QDir>
#include <QFileInfo>

namespace commandline {

Parsed parse(const QString& line)
{
    Parsed p;
    if (line.isEmpty())
        return p;
    if (line.toUpper() == QLatin1String("REGISTER")) {
        p.mode = Mode::Register;
        return p;
    }
    if (line.startsWith(QLatin1String("RUN "))) {
        p.mode = Mode::Run;
        p.fileName = paths::trimBlanks(line.mid(4));
        return p;
    }
    p.mode = Mode::Edit;
    p.fileName = line;
    return p;
}

QString resolve(const QString& name, const QString& startDir)
{
    if (name.isEmpty() || startDir.isEmpty() || !QFileInfo(name).isRelative())
        return name;
    return QDir::toNativeSeparators(QDir(startDir).filePath(name));
}

} // namespace commandline

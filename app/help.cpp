#include "help.h"

namespace help {

namespace {
QString& storage()
{
    static QString path;
    return path;
}
} // namespace

void setHelpFile(const QString& path) { storage() = path; }
QString helpFile() { return storage(); }

} // namespace help

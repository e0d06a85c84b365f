#include "batchtext.h"

namespace batchtext {

QString collectLines(const QString& fileText)
{
    QString out;
    out.reserve(fileText.size() + fileText.size() / 16 + 2);
    const QChar* p = fileText.constData();
    const QChar* const end = p + fileText.size();
    const QChar* lineStart = p;
    while (p != end) {
        if (*p == u'\r') {
            out.append(lineStart, p - lineStart);
            out.append(CrLf);
            ++p;
            if (p != end && *p == u'\n')
                ++p;
            lineStart = p;
        } else {
            ++p;
        }
    }
    if (lineStart != end) {
        out.append(lineStart, end - lineStart);
        out.append(CrLf);
    }
    return out;
}

QString appendRead(const QString& oldText, const QString& collected)
{
    if (oldText.isEmpty())
        return collected;
    QString out;
    out.reserve(oldText.size() + 2 + collected.size());
    out.append(oldText).append(CrLf).append(collected);
    return out;
}

QString pauseTrailer()
{
    // The blanks pad from column 1 to the next 14-column print zone.
    return CrLf + QString(14, u' ') + QStringLiteral("Echo *** Quillan File Finished!") + CrLf
        + QStringLiteral("PAUSE") + CrLf;
}

QString fileText(const QString& editorText, bool withPause)
{
    QString out;
    out.reserve(editorText.size() + 64);
    out.append(editorText).append(CrLf);
    if (withPause)
        out.append(pauseTrailer());
    return out;
}

} // namespace batchtext

/*
 * Converts text between QString and the bytes of a named code page. The constructor settles the
 * name once through converterName, and decode and encode each build a new Qt converter from it, so
 * no conversion state carries over between calls.
 */
#include "codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace editor {

QString CodePage::converterName(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return QStringLiteral("windows-1252");
    bool isNumber = false;
    const int number = n.toInt(&isNumber);
    QString candidate = n;
    // "1251" becomes "windows-1251", while "850", outside 1250 to 1258, becomes "IBM850"; a name
    // that is no number is tried as given.
    if (isNumber)
        candidate = (number >= 1250 && number <= 1258) ? QStringLiteral("windows-%1").arg(number)
                                                        : QStringLiteral("IBM%1").arg(number);
    QStringDecoder probe(candidate.toLatin1().constData());
    return probe.isValid() ? candidate : QStringLiteral("windows-1252");
}

CodePage::CodePage(const QString& name) : m_name(converterName(name)) {}

QString CodePage::decode(const QByteArray& bytes) const
{
    QStringDecoder decoder(m_name.toLatin1().constData());
    return decoder.decode(bytes);
}

bool CodePage::encode(const QString& text, QByteArray& bytes, QChar* firstBad) const
{
    QStringEncoder encoder(m_name.toLatin1().constData());
    // The caller's bytes are overwritten even when the result is false.
    bytes = encoder.encode(text);
    if (!encoder.hasError())
        return true;
    if (firstBad) {
        // Find the culprit for the message; only on the failure path, so a second pass is fine.
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A new encoder for each step, so that hasError() tells about this piece alone.
            QStringEncoder one(m_name.toLatin1().constData());
            const QByteArray piece = one.encode(QStringView(text).mid(i, text.at(i).isHighSurrogate() ? 2 : 1));
            Q_UNUSED(piece);
            if (one.hasError()) {
                *firstBad = text.at(i);
                break;
            }
        }
    }
    return false;
}

} // namespace editor

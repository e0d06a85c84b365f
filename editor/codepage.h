#pragma once
// The 8-bit code page that batch text is stored in. Every byte value decodes to one character
// and encodes back to the same byte.

#include <QByteArray>
#include <QString>

namespace editor {

class CodePage {
public:
    // name: a code page number ("1252", "437") or a converter name ("windows-1252", "IBM850").
    // An empty or unknown name falls back to Windows-1252.
    explicit CodePage(const QString& name = QString());

    // The converter name in use, such as "windows-1252".
    QString name() const { return m_name; }

    QString decode(const QByteArray& bytes) const;
    // Returns false, leaving bytes unspecified, when the text holds a character this code page
    // cannot store; *firstBad then receives it.
    bool encode(const QString& text, QByteArray& bytes, QChar* firstBad = nullptr) const;

    // The code page named by the environment variable QUILLAN_CODEPAGE, if set.
    static QString converterName(const QString& name);

private:
    QString m_name;
};

} // namespace editor

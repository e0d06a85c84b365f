#pragma once
// The system's 8-bit code page, that batch text and registry scripts are stored in. Every byte value decodes to one character
// and encodes back to the same byte; a character the page has no byte for cannot be stored.

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform {

class CodePage {
public:
    // name: a code page number ("1252", "437") or a converter name ("windows-1252", "IBM850").
    // An empty or unknown name falls back to Windows-1252.
    explicit CodePage(const QString& name = QString());

    // The converter name in use, such as "windows-1252".
    QString name() const;

    QString decode(const QByteArray& bytes) const;
    // Returns false, leaving bytes unspecified, when the text holds a character this code page
    // cannot store; *firstBad then receives it.
    bool encode(const QString& text, QByteArray& bytes, QChar* firstBad = nullptr) const;

    // The converter name for a code page number or name.
    static QString converterName(const QString& name);

    struct Tables;

private:
    std::shared_ptr<const Tables> m_tables;
};

} // namespace platform

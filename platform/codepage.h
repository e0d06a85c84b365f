// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A code page on the toolkit's texts: the editor's side of platform::text::CodePage.

#include "platform/text/codepage.h"

#include <QByteArray>
#include <QString>

namespace platform {

class CodePage {
public:
    // name: a code page number ("1252", "437") or a converter name ("windows-1252", "IBM850").
    // An empty or unknown name falls back to Windows-1252.
    explicit CodePage(const QString& name = QString());
    explicit CodePage(const platform::text::CodePage& page) : m_page(page) {}

    // The converter name in use, such as "windows-1252".
    QString name() const { return QString::fromStdString(m_page.name()); }
    // The tables, for the parts that work without the toolkit's strings.
    const platform::text::CodePage& table() const { return m_page; }

    QString decode(const QByteArray& bytes) const;
    // The tables underneath, for a decoding of its own.
    const platform::text::CodePage& page() const { return m_page; }
    // Returns false, leaving bytes unspecified, when the text holds a character this code page
    // cannot store; *firstBad then receives it.
    bool encode(const QString& text, QByteArray& bytes, QChar* firstBad = nullptr) const;

    // The converter name for a code page number or name.
    static QString converterName(const QString& name);

private:
    platform::text::CodePage m_page;
};

} // namespace platform

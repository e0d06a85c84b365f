// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepage.h"

#include "platform/codepages.h"
#include "platform/memory.h"

namespace platform {

CodePage::CodePage(const QString& name) : m_page(codePageNamed(name.toStdString())) {}

// Builds the code page just to ask its name, so an unknown name gives the name of the fallback
// page.
QString CodePage::converterName(const QString& name) { return CodePage(name).name(); }

QString CodePage::decode(const QByteArray& bytes) const
{
    // One UTF-16 unit is reserved for each byte; the decoder's return value then cuts the text to
    // what was really written.
    QString out(bytes.size(), Qt::Uninitialized);
    platform::preferLargePages(out.data(), std::size_t(out.size()) * sizeof(QChar));
    out.truncate(qsizetype(
        m_page.decode(bytes.constData(), std::size_t(bytes.size()), reinterpret_cast<char16_t*>(out.data()))));
    return out;
}

bool CodePage::encode(const QString& text, QByteArray& bytes, QChar* firstBad) const
{
    // Room for the worst case: 10 units at 2 bytes each reserve 20 bytes, trimmed afterwards to
    // the count written.
    bytes.resize(text.size() * qsizetype(m_page.maxBytesPerChar()));
    std::size_t bad = 0, written = 0;
    const bool ok = m_page.encode(reinterpret_cast<const char16_t*>(text.constData()), std::size_t(text.size()),
                                  bytes.data(), &written, &bad);
    bytes.truncate(qsizetype(written));
    if (ok)
        return true;
    // bad is an index into text and is read only after a failure.
    if (firstBad)
        *firstBad = text.at(qsizetype(bad));
    return false;
}

} // namespace platform

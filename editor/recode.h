// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A text kept as it is and saved in another code page from then on: every character must have
// bytes of its own in the new page, and must come back as itself when the file is read in it.

#include "platform/codepage.h"

#include <QString>

#include <optional>

class QTextDocument;

namespace editor {

// Why the text of the document cannot be kept in the page `to`, in words for the user; nothing
// when it can. text: the document's editor text; from: the page it is saved in now.
std::optional<QString> whyNotKept(const QTextDocument* document, const QString& text, const platform::CodePage& from,
                                  const platform::CodePage& to);

} // namespace editor

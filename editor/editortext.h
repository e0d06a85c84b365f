// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversion between the editor text (lines joined by CR LF) and what the text widget holds.
// The widget breaks lines at CR, LF, U+2028, U+2029, U+FDD0 and U+FDD1 and cannot keep a NUL,
// so those characters, where they stand inside a line, travel through private-use stand-ins
// and come back unchanged. Only the reader's stand-ins go back: the same characters typed or
// pasted are marked as literal in the widget (editor/standins.h) and stay themselves.

#include "platform/text/codepage.h"

#include <QString>

#include <cstddef>

namespace editor {

// For the widget's setPlainText: CR LF becomes '\n', the characters above their stand-ins.
QString toWidget(const QString& editorText);
// The same, in the text's own buffer when nothing else shares it: a large text read from a file
// then needs no second buffer of its size.
QString toWidget(QString&& editorText);
// The widget's form of a file's bytes that are their own editor text (no lone CR), decoded from
// an 8-bit code page: what toWidget makes of the decoded text, in one pass. out has room for size
// characters and may be where the bytes are, when they sit in the upper half of its room (it
// never overtakes them). Returns the characters written; *longest gets the longest line's length.
qsizetype decodeToWidget(const platform::text::CodePage& page, const char* bytes, std::size_t size, char16_t* out,
                         qsizetype* longest = nullptr);
// From the document's raw text (blocks separated by U+2029): back to the editor text.
QString fromWidget(const QString& rawText);
// A character of a line in the widget, back in the editor text: a stand-in becomes the
// character it stands for, anything else stays.
inline char16_t fromWidgetChar(char16_t c)
{
    constexpr char16_t base = platform::text::StandInFirst;
    if (c < base || c > base + 0xD1)
        return c;
    const char16_t off = char16_t(c - base);
    return off == 0x28 ? char16_t(0x2028) : off == 0x29 ? char16_t(0x2029)
        : off == 0xD0 ? char16_t(0xFDD0) : off == 0xD1 ? char16_t(0xFDD1)
        : off == 0 || off == u'\n' || off == u'\r' ? off : c;
}

// Text arriving from outside (the clipboard): any line end becomes CR LF, so that it keeps the
// editor's rules, and the result is in the widget's form.
QString pastedToWidget(const QString& text);

// The part of a widget's text that differs between two editor texts, in whole lines: the
// widget's positions [from, to) of the old text are to be replaced by text (in the widget's
// form) to give the new one.
struct WidgetEdit {
    int from = 0;
    int to = 0;
    QString text;
};
WidgetEdit editBetween(const QString& oldText, const QString& newText);

// The lines of a file written with LF alone, collected by the reading rules (one long line with
// the LFs inside it), as the CR LF lines they were meant to be: what reading the same file with
// CR LF line ends gives.
QString lfLinesToCrLf(const QString& collected);

// The editor text after a read: the old text, CR LF when the old text is not empty, the lines.
QString appendRead(const QString& oldText, const QString& collected);

} // namespace editor

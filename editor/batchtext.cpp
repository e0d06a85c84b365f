// SPDX-License-Identifier: GPL-3.0-or-later
#include "batchtext.h"

#include <algorithm>
#include <cstring>

namespace editor {

namespace {
constexpr std::string_view CrLf = "\r\n";

// CR LF, a lone CR and a lone LF all end a line for the command interpreter.
bool endsInLineBreak(std::string_view text)
{
    return !text.empty() && (text.back() == '\r' || text.back() == '\n');
}
} // namespace

std::string collectLines(std::string_view in)
{
    std::string out;
    out.reserve(in.size() + in.size() / 16 + 2);
    std::size_t lineStart = 0, i = 0;
    const std::size_t n = in.size();
    while (i < n) {
        if (in[i] == '\r') {
            out.append(in.substr(lineStart, i - lineStart)).append(CrLf);
            ++i;
            if (i < n && in[i] == '\n')
                ++i;
            lineStart = i;
        } else {
            ++i;
        }
    }
    // A last line that ends in its LF has its break: a second one would change the file.
    if (lineStart < n) {
        out.append(in.substr(lineStart));
        if (in.back() != '\n')
            out.append(CrLf);
    }
    return out;
}

ByteNotes noteBytes(std::string_view in, const editor::Counts& ends)
{
    ByteNotes notes;
    const std::size_t n = in.size();
    // A NUL anywhere; the share of control bytes in the file's start, as far as 64 KiB: enough
    // to tell a program or data from text, and a load does not wait for it.
    notes.hasNul = n != 0 && std::memchr(in.data(), 0, n) != nullptr;
    const std::size_t judged = std::min<std::size_t>(n, 64 * 1024);
    std::size_t controls = 0;
    for (std::size_t i = 0; i < judged; ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != 0x0C && b != 0x1A && b != 0x1B)
            ++controls;
    }
    notes.mostlyControl = controls * 4 > judged;
    // The line of the first lone CR, where there is one: counted by the line ends before it.
    if (ends.cr != 0) {
        std::size_t line = 1;
        for (const char* p = static_cast<const char*>(std::memchr(in.data(), '\r', n)); p;
             p = static_cast<const char*>(std::memchr(p + 1, '\r', std::size_t(in.data() + n - p - 1)))) {
            if (p + 1 == in.data() + n || p[1] != '\n') {
                notes.firstLoneCrLine = line;
                break;
            }
            ++line;
        }
    }
    if (n != 0 && static_cast<unsigned char>(in.back()) == 0x1A) {
        // The last line's number: every line end before it, plus one.
        notes.ctrlZLine = ends.crlf + ends.cr + 1;
    }
    return notes;
}

std::string pauseTrailer(std::string_view token)
{
    // The blanks pad from column 1 to the next 14-column print zone.
    std::string t(CrLf);
    t.append(14, ' ').append("Echo ").append(EndMarker);
    if (!token.empty())
        t.append(1, ' ').append(token);
    t.append(CrLf);
    t.append("PAUSE").append(CrLf);
    return t;
}

std::string fileBytes(std::string_view encodedText, bool withPause, std::string_view token)
{
    std::string out;
    out.reserve(encodedText.size() + 64);
    out.append(encodedText);
    // A text that already ends in a line break (CR LF, or a lone CR, which reads as one) gets
    // no second one: a file read and written back keeps its bytes.
    if (!endsInLineBreak(encodedText))
        out.append(CrLf);
    if (withPause)
        out.append(pauseTrailer(token));
    return out;
}

std::string selectionBytes(std::string_view encodedText)
{
    std::string out;
    out.reserve(encodedText.size() + 2);
    out.append(encodedText).append(CrLf);
    return out;
}

} // namespace editor

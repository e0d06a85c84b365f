#include "batchtext.h"

namespace batchtext {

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

ByteNotes noteBytes(std::string_view in)
{
    ByteNotes notes;
    std::size_t line = 1, controls = 0;
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b >= 0x20)
            continue;
        if (b == '\r') {
            if (i + 1 < n && in[i + 1] == '\n')
                ++i;
            else if (notes.firstLoneCrLine == 0)
                notes.firstLoneCrLine = line;
            ++line;
        } else if (b == 0) {
            notes.hasNul = true;
            ++controls;
        } else if (b != '\t' && b != '\n' && b != 0x0C && b != 0x1A && b != 0x1B) {
            ++controls;
        }
    }
    if (n != 0 && static_cast<unsigned char>(in.back()) == 0x1A)
        notes.ctrlZLine = line;
    notes.mostlyControl = controls * 4 > n;
    return notes;
}

std::string pauseTrailer()
{
    // The blanks pad from column 1 to the next 14-column print zone.
    std::string t(CrLf);
    t.append(14, ' ').append("Echo *** Quillan File Finished!").append(CrLf);
    t.append("PAUSE").append(CrLf);
    return t;
}

std::string fileBytes(std::string_view encodedText, bool withPause)
{
    std::string out;
    out.reserve(encodedText.size() + 64);
    out.append(encodedText);
    // A text that already ends in a line break (CR LF, or a lone CR, which reads as one) gets
    // no second one: a file read and written back keeps its bytes.
    if (!endsInLineBreak(encodedText))
        out.append(CrLf);
    if (withPause)
        out.append(pauseTrailer());
    return out;
}

std::string selectionBytes(std::string_view encodedText)
{
    std::string out;
    out.reserve(encodedText.size() + 2);
    out.append(encodedText).append(CrLf);
    return out;
}

} // namespace batchtext

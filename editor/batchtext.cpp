#include "batchtext.h"

namespace batchtext {

namespace {
constexpr std::string_view CrLf = "\r\n";

bool endsInLineBreak(std::string_view text)
{
    return !text.empty() && (text.back() == '\r' || (text.size() >= 2 && text.substr(text.size() - 2) == CrLf));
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
    if (lineStart < n)
        out.append(in.substr(lineStart)).append(CrLf);
    return out;
}

std::string pauseTrailer(std::string_view token)
{
    // The blanks pad from column 1 to the next 14-column print zone.
    std::string t(CrLf);
    t.append(14, ' ').append("Echo *** Quillan File Finished!");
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

} // namespace batchtext

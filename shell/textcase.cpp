#include "textcase.h"

#include <vector>

namespace shell {

namespace {

// Code points of a UTF-8 text; a byte that starts no valid sequence stands for itself, so that
// a malformed name still compares equal to itself only.
std::vector<char32_t> codePoints(const std::string& s)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0 && i + std::size_t(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char cont = static_cast<unsigned char>(s[i + std::size_t(k)]);
            ok = (cont & 0xC0) == 0x80;
            c = (c << 6) | (cont & 0x3F);
        }
        if (!ok) {
            out.push_back(0x110000u + b);   // outside Unicode: cannot collide with a real letter
            ++i;
            continue;
        }
        out.push_back(c);
        i += std::size_t(extra) + 1;
    }
    return out;
}

char32_t upper(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)   // Latin-1 letters, as the ANSI code page has them
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    return c;
}

} // namespace

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    const std::vector<char32_t> t = codePoints(text), p = codePoints(prefix);
    if (t.size() < p.size())
        return false;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (upper(t[i]) != upper(p[i]))
            return false;
    return true;
}

} // namespace shell

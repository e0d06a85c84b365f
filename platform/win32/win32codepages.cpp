#include "platform/codepages.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace platform {

namespace {

// The table of an 8-bit code page from the system's converter, byte by byte. A byte that the
// page uses to begin a two-byte character has no character of its own here.
text::CodePage makeCodePage(UINT page, const std::string& name)
{
    std::array<char32_t, 256> chars{};
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        wchar_t wide[2] = {0, 0};
        if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &byte, 1, wide, 2) == 1)
            chars[std::size_t(b)] = char32_t(wide[0]);
    }
    return text::CodePage(name, chars);
}

text::CodePage cached(UINT page)
{
    static std::map<UINT, text::CodePage> cache;
    auto it = cache.find(page);
    if (it == cache.end()) {
        CPINFO info;
        if (page == 1252 || !GetCPInfo(page, &info))
            return text::CodePage();
        it = cache.emplace(page, makeCodePage(page, page >= 1250 && page <= 1258 ? "windows-" + std::to_string(page)
                                                                                  : "IBM" + std::to_string(page)))
                 .first;
    }
    return it->second;
}

} // namespace

text::CodePage systemCodePage() { return cached(GetACP()); }

text::CodePage codePageNamed(const std::string& name)
{
    // A number, or one of the converter names the Linux build takes for it ("windows-1252",
    // "IBM850", "cp437"), in any letter case.
    std::string number = name;
    for (const char* prefix : {"windows-", "ibm", "cp"}) {
        const std::size_t n = std::strlen(prefix);
        if (number.size() > n && std::equal(prefix, prefix + n, number.begin(), [](char p, char c) {
                return p == char(std::tolower(static_cast<unsigned char>(c)));
            })) {
            number.erase(0, n);
            break;
        }
    }
    std::size_t digits = 0;
    while (digits < number.size() && number[digits] >= '0' && number[digits] <= '9')
        ++digits;
    if (digits == 0 || digits != number.size() || digits > 5)
        return text::CodePage();
    return cached(UINT(std::stoul(number)));
}

} // namespace platform

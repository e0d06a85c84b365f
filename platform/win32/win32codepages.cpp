// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codepages.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// The table of a code page from the system's converter, byte by byte. A byte that the page
// uses to begin a two-byte character has no character of its own here; on a double-byte page
// each lead and trail pair is asked for too, and taken when the converter writes its
// character back as that same pair (the others are second spellings, kept as bytes).
platform::text::CodePage makeCodePage(UINT page, const std::string& name, bool doubleByte)
{
    std::array<char32_t, 256> chars{};
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        if (doubleByte && IsDBCSLeadByteEx(page, BYTE(b)))
            continue;
        wchar_t wide[2] = {0, 0};
        if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &byte, 1, wide, 2) == 1)
            chars[std::size_t(b)] = char32_t(wide[0]);
    }
    if (!doubleByte)
        return platform::text::CodePage(name, chars);
    std::vector<char32_t> pairs(65536, 0);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        if (!IsDBCSLeadByteEx(page, BYTE(lead)))
            continue;
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char pair[2] = {char(lead), char(trail)};
            wchar_t wide[2] = {0, 0};
            if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, pair, 2, wide, 2) != 1)
                continue;
            char back[4] = {0, 0, 0, 0};
            BOOL defaulted = FALSE;
            if (WideCharToMultiByte(page, 0, wide, 1, back, 4, nullptr, &defaulted) == 2 && !defaulted
                && back[0] == pair[0] && back[1] == pair[1])
                pairs[std::size_t(lead) << 8 | std::size_t(trail)] = char32_t(wide[0]);
        }
    }
    return platform::text::CodePage(name, chars, pairs);
}

platform::text::CodePage cached(UINT page)
{
    // The live check asks from its worker thread too.
    static std::mutex guard;
    static std::map<UINT, platform::text::CodePage> cache;
    const std::lock_guard<std::mutex> lock(guard);
    auto it = cache.find(page);
    if (it == cache.end()) {
        CPINFO info;
        if (page == 1252 || !GetCPInfo(page, &info) || info.MaxCharSize > 2)
            return platform::text::CodePage();
        const bool windows = (page >= 1250 && page <= 1258) || page == 874 || page == 932 || page == 936
                          || page == 949 || page == 950;
        it = cache.emplace(page, makeCodePage(page, (windows ? "windows-" : "IBM") + std::to_string(page),
                                              info.MaxCharSize == 2))
                 .first;
    }
    return it->second;
}

} // namespace

platform::text::CodePage systemCodePage() { return cached(GetACP()); }

std::string consoleCodePage()
{
    // Each run gets a console of its own, which starts in the page the user's console settings
    // name, else in the OEM code page; this program's own console, if any, is not the one.
    DWORD page = 0;
    DWORD size = sizeof(page);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Console", L"CodePage", RRF_RT_REG_DWORD, nullptr, &page, &size) == ERROR_SUCCESS
        && page != 0)
        return std::to_string(page);
    return std::to_string(GetOEMCP());
}

platform::text::CodePage codePageNamed(const std::string& name)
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
        return platform::text::CodePage();
    return cached(UINT(std::stoul(number)));
}

} // namespace platform

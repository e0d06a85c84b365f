// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A code page as tables each way: an 8-bit page byte for character, a double-byte page (932,
// 936, 949, 950) also lead and trail byte for character. Every byte of any file survives a
// decode and an encode: a byte that does not begin a character of its own (a lead byte without
// its trail, a byte the page leaves unassigned, a second spelling of a character) is kept as a
// private-use character that encodes back to that byte. A character the page has no bytes for
// cannot be stored, and is never replaced by a look-alike. The tables come from the platform's
// converter (platform/codepages.h); Windows-1252 is built in.
//
// U+E000..U+E0FF and U+F700..U+F7FF are the program's stand-ins (U+F700 + byte for kept bytes);
// a character a page gives in those ranges is not taken, its bytes are kept instead.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::text {

// The editor's stand-ins for characters a line of the text widget cannot hold
// (editor/editortext.h), and the kept bytes' private-use characters (KeptByteFirst + byte).
constexpr char16_t StandInFirst = 0xE000;
constexpr char16_t StandInLast = 0xE0FF;
constexpr char16_t KeptByteFirst = 0xF700;
constexpr char16_t KeptByteLast = 0xF7FF;
inline bool isStandIn(char32_t c) { return c >= StandInFirst && c <= StandInLast; }
inline bool isKeptByte(char32_t c) { return c >= KeptByteFirst && c <= KeptByteLast; }

class CodePage {
public:
    // Windows-1252.
    CodePage();
    // name: the converter's name of the page ("windows-1252", "IBM437"); toUnicode: the
    // character of each byte, 0 where the converter has none. A byte without a character of its
    // own (or with one another byte has too) is kept as a private-use character, so that it
    // still comes back as itself.
    CodePage(const std::string& name, const std::array<char32_t, 256>& toUnicode);
    // A double-byte page: singles as above, 0 for lead bytes; pairs (65536 entries) the character
    // of lead * 256 + trail, 0 where the two bytes are none. A pair whose character another
    // spelling or a single byte also has is kept as its two bytes, so the first spelling given
    // is the one a character is written as.
    CodePage(const std::string& name, const std::array<char32_t, 256>& singles, const std::vector<char32_t>& pairs);

    const std::string& name() const;
    bool isMultibyte() const;
    // The most bytes one character takes: 1, or 2 for a double-byte page.
    std::size_t maxBytesPerChar() const { return isMultibyte() ? 2 : 1; }

    // bytes[0..n) into out, which has room for n characters; returns how many it wrote.
    std::size_t decode(const char* bytes, std::size_t n, char16_t* out) const;
    // text[0..n) into out, which has room for n * maxBytesPerChar() bytes; *written gets how many
    // it wrote. False when a character has no bytes, its index then in *bad.
    bool encode(const char16_t* text, std::size_t n, char* out, std::size_t* written,
                std::size_t* bad = nullptr) const;

    // The same on UTF-8 texts. toCodePage is false for a character the page cannot store and for
    // a text that is not UTF-8.
    bool toCodePage(const std::string& utf8, std::string& bytes) const;
    std::string fromCodePage(const std::string& bytes) const;

    struct Tables;

private:
    std::shared_ptr<const Tables> m_tables;
};

// The character Windows-1252 gives a byte.
char32_t windows1252(unsigned char byte);

} // namespace platform::text

#pragma once
// An 8-bit code page as a byte-for-character table each way. Every byte value decodes to one
// character and encodes back to the same byte; a character the page has no byte for cannot be
// stored, and is never replaced by a look-alike. The tables come from the platform's converter
// (platform/codepages.h); Windows-1252 is built in.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace text {

class CodePage {
public:
    // Windows-1252.
    CodePage();
    // name: the converter's name of the page ("windows-1252", "IBM437"); toUnicode: the
    // character of each byte, 0 where the converter has none. A byte without a character of its
    // own (or with one another byte has too) is kept as a private-use character, so that it
    // still comes back as itself.
    CodePage(const std::string& name, const std::array<char32_t, 256>& toUnicode);

    const std::string& name() const;

    // bytes[0..n) into out[0..n).
    void decode(const char* bytes, std::size_t n, char16_t* out) const;
    // text[0..n) into out[0..n); false when a character has no byte, its index then in *bad.
    bool encode(const char16_t* text, std::size_t n, char* out, std::size_t* bad = nullptr) const;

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

} // namespace text

// SPDX-License-Identifier: GPL-3.0-or-later
#include "pathtext.h"

#include "platform/text/utf8.h"

#include <QCoreApplication>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace platform {

#ifdef _WIN32

// Converts file names between the system's bytes and QString so that a name survives the round
// trip. On Windows the text goes through plain UTF-8. Elsewhere pathText decodes with sequenceAt
// and keeps each undecodable byte as a lone low surrogate, which pathBytes turns back into that
// byte. programArguments runs argv through pathText, and systemName uses both directions to find
// the file behind a name that holds U+FFFD.
QString pathText(const std::string& name) { return QString::fromStdString(name); }
std::string pathBytes(const QString& text) { return text.toStdString(); }
QStringList programArguments(int, char**) { return QCoreApplication::arguments().mid(1); }
QString wholeCommandLine() { return QString::fromWCharArray(GetCommandLineW()); }
QString systemName(const QString& chosen) { return chosen; }

#else

namespace {

// The length of the UTF-8 sequence at s[i], or 0 when the bytes there are not one.
std::size_t sequenceAt(const std::string& s, std::size_t i, char32_t& code)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    char32_t min = 0;
    if (c < 0x80) {
        code = c;
        return 1;
    }
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte leads start at 0xC2.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        code = c & 0x1F;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        code = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        code = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string is invalid; this test also keeps b(k) within the
    // string.
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (b(k) & 0x3F);
    }
    // Refuses overlong forms and encoded surrogates. ED B2 80 would otherwise decode to U+DC80,
    // which pathBytes would write as the single byte 80.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

QString pathText(const std::string& name)
{
    QString text;
    text.reserve(qsizetype(name.size()));
    for (std::size_t i = 0; i < name.size();) {
        char32_t code = 0;
        const std::size_t n = sequenceAt(name, i, code);
        if (n == 0) {
            // The byte E9 becomes U+DCE9. Only one byte is consumed, so decoding resumes at the
            // very next one.
            text += QChar(char16_t(0xDC00 + static_cast<unsigned char>(name[i])));
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(char16_t(code));
        }
        i += n;
    }
    return text;
}

std::string pathBytes(const QString& text)
{
    std::string out;
    out.reserve(std::size_t(text.size()));
    const auto put = [&out](char32_t c) { platform::text::appendUtf8(out, c); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Pairs are taken first: the low half of a real pair may lie in U+DC80..U+DCFF and must
        // not be written as a raw byte.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            put(QChar::surrogateToUcs4(c, text.at(i + 1).unicode()));
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            out += char(c - 0xDC00);
        } else if (QChar::isSurrogate(c)) {
            put(0xFFFD);
        } else {
            put(c);
        }
    }
    return out;
}

QString wholeCommandLine() { return QString(); }

QStringList programArguments(int argc, char** argv)
{
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words.append(pathText(argv[i]));
    return words;
}

QString systemName(const QString& chosen)
{
    struct stat st;
    if (!chosen.contains(QChar(QChar::ReplacementCharacter)) || ::stat(pathBytes(chosen).c_str(), &st) == 0)
        return chosen;
    const qsizetype slash = chosen.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : chosen.left(slash);
    const QString leaf = chosen.mid(slash + 1);
    DIR* dir = ::opendir(pathBytes(folder).c_str());
    if (!dir)
        return chosen;
    QString found;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Decodes each entry lossily, as the dialog did, to compare like with like; the name kept
        // is the exact one from pathText.
        if (QString::fromUtf8(name.data(), qsizetype(name.size())) == leaf) {
            found = pathText(name);
            ++matches;
        }
    }
    ::closedir(dir);
    // Names ending in the bytes E8 and E9 can both decode to the same leaf, and with two matches
    // nothing tells which was meant.
    if (matches != 1)
        return chosen;
    return slash < 0 ? found : chosen.left(slash + 1) + found;
}

#endif

} // namespace platform

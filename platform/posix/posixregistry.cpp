// SPDX-License-Identifier: GPL-3.0-or-later
#include "posixregistry.h"
#include "platform/programname.h"

#include "platform/codepages.h"
#include "platform/posix/filesizesignal.h"
#include "platform/termination.h"
#include "platform/text/letters.h"

#include <QCoreApplication>
#include <QString>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The key under which names that differ only in letter case meet, as the registry has them.
// Names are bytes in the system code page.
std::string upper(const std::string& s)
{
    // Decoded from the code page first, since what letter a byte above 0x7F stands for depends on
    // that page. The result only serves for looking up and comparing; the spelling as written is
    // kept beside it, in the path of a key and the name of an entry.
    return platform::text::caseKey(systemCodePage().fromCodePage(s));
}

// Works on its own copy. It takes off a carriage return too, which trimLeft does not.
std::string trimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.pop_back();
    return s;
}

std::string trimLeft(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.substr(i);
}

// The counterpart of readQuoted, which accepts a backslash only before a backslash or a quote:
// C:\a"b becomes C:\\a\"b. Escaping anything further here would write a store that cannot be read
// back.
std::string escape(const std::string& s)
{
    std::string out;
    for (const char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// Reads a quoted string starting at s[i] == '"'; i ends just past the closing quote.
bool readQuoted(const std::string& s, std::size_t& i, std::string& out)
{
    out.clear();
    // The first step passes the opening quote. Running off the end of the text means the quote was
    // never closed, which is a failure.
    for (++i; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            ++i;
            return true;
        }
        if (c == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"'))
                return false;
            out += s[++i];
        } else {
            out += c;
        }
    }
    return false;
}

// Reads bytes of one or two hexadecimal digits parted by commas, blanks allowed around them: "1,
// ff,0a" gives 01 FF 0A. Nothing at all is a value of no bytes, but a comma with no digits after
// it is refused, as the next round finds none.
bool parseHexBytes(const std::string& s, std::string& out)
{
    out.clear();
    const std::string body = trimRight(trimLeft(s));
    if (body.empty())
        return true;
    std::size_t i = 0;
    while (true) {
        while (i < body.size() && (body[i] == ' ' || body[i] == '\t'))
            ++i;
        std::size_t start = i;
        while (i < body.size() && std::isxdigit(static_cast<unsigned char>(body[i])))
            ++i;
        if (i - start < 1 || i - start > 2)
            return false;
        out += char(std::strtoul(body.substr(start, i - start).c_str(), nullptr, 16));
        while (i < body.size() && (body[i] == ' ' || body[i] == '\t'))
            ++i;
        if (i == body.size())
            return true;
        if (body[i] != ',')
            return false;
        ++i;
    }
}

// Tells whether a value can be written as a quoted string and read back byte for byte: parseScript
// adds exactly one NUL to such a string, so the data must end in one and hold no other. Control
// characters are refused as well, since a line end inside the quotes would break the line in two.
bool isPlainText(const Registry::Value& v)
{
    if (v.type != Registry::Sz || v.data.empty() || v.data.back() != '\0')
        return false;
    for (std::size_t i = 0; i + 1 < v.data.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(v.data[i]);
        if (b < 0x20 || b == 0x7F)
            return false;
    }
    return true;
}

// Writes a value's data in the form parseScript reads. Whatever does not fit the string or dword
// form exactly goes out as hex with its type number, so neither an odd length nor a missing NUL is
// lost.
std::string dataText(const Registry::Value& v)
{
    // Room for the longest piece: "dword:" with eight digits, or "hex(" with eight digits and
    // "):", is 14 characters, 15 with the closing NUL.
    char buf[16];
    if (isPlainText(v))
        return "\"" + escape(v.data.substr(0, v.data.size() - 1)) + "\"";
    if (v.type == Registry::Dword && v.data.size() == 4) {
        // The data has its low byte first, so it is gathered from the last byte down: 01 02 00 00
        // becomes dword:00000201.
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i)
            n = (n << 8) | static_cast<unsigned char>(v.data[std::size_t(i)]);
        std::snprintf(buf, sizeof buf, "dword:%08x", unsigned(n));
        return buf;
    }
    std::string out;
    if (v.type == Registry::Binary) {
        out = "hex:";
    } else {
        std::snprintf(buf, sizeof buf, "hex(%x):", unsigned(v.type));
        out = buf;
    }
    // All bytes go on one line, with a comma before each but the first. A value without data
    // leaves just the prefix, which parseHexBytes reads back as no bytes.
    for (std::size_t i = 0; i < v.data.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", static_cast<unsigned char>(v.data[i]));
        out += buf;
    }
    return out;
}

// What Windows refuses: a key name part of more than 255 characters, a key more than 512
// levels deep, a value name of more than 16383 characters. The depth bound also keeps a short
// script from growing the store without end, as each key is stored under its full path.
constexpr std::size_t MaxKeyPart = 255;
constexpr std::size_t MaxDepth = 512;
constexpr std::size_t MaxValueName = 16383;

// Gives the reason why a key path is refused, or null when it is within the limits. The empty path
// is the root and passes. Lengths are counted in bytes of the path as written.
const char* beyondLimits(const std::string& key)
{
    if (key.empty())
        return nullptr;
    std::size_t depth = 0;
    // Each round takes one part and counts one level: for "a\b" start goes 0, 2, 4 and depth ends
    // at 2. Going on while start equals the size is harmless for the paths given here, as
    // parseScript has refused a trailing backslash before.
    for (std::size_t start = 0; start <= key.size(); ++depth) {
        std::size_t end = key.find('\\', start);
        if (end == std::string::npos)
            end = key.size();
        if (end - start > MaxKeyPart)
            return "a key name part is longer than 255 characters";
        start = end + 1;
    }
    return depth > MaxDepth ? "a key lies more than 512 levels deep" : nullptr;
}

// A key named on a key line, once for all the lines below it.
struct KeyName {
    std::string path;   // as written
    std::string id;     // upper-cased
};

// One step of a script, in script order. The whole script is turned into these before the first is
// applied, so a syntax error on the last line leaves the store as it was.
struct Op {
    enum Kind { CreateKey, DeleteKey, SetValue, DeleteValue } kind;
    // An index, not a copy of the path: many values below one deep key would otherwise each carry
    // its full path twice.
    std::size_t key;   // into the script's key names
    std::string name;
    // Filled for SetValue only; the other kinds leave it as constructed.
    Registry::Value value;
};

// Turns a script into steps without looking at the store. It stops at the first bad line with a
// message; the two lists may then be partly filled and must not be used.
bool parseScript(const std::string& script, std::vector<KeyName>& keyNames, std::vector<Op>& ops,
                 std::string& error)
{
    std::vector<std::string> lines;
    // The bound includes the size itself, so text after the last line end still counts as a line,
    // and a script that ends in a line end yields one more, empty line, which is skipped below.
    for (std::size_t start = 0; start <= script.size();) {
        std::size_t end = script.find('\n', start);
        if (end == std::string::npos)
            end = script.size();
        std::string line = script.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }

    // Lines are counted from zero here and from one in the message. It returns false so that a
    // refusal can be a single return statement.
    auto fail = [&](std::size_t lineNo, const std::string& what) {
        error = "line " + std::to_string(lineNo + 1) + ": " + what;
        return false;
    };

    std::size_t i = 0;
    // Empty lines may stand before the header. The header itself must match in letter case, though
    // blanks after it do not matter.
    while (i < lines.size() && trimRight(lines[i]).empty())
        ++i;
    if (i == lines.size() || trimRight(lines[i]) != "REGEDIT4") {
        error = "not a REGEDIT4 script";
        return false;
    }
    bool inKey = false;
    std::string key;
    for (++i; i < lines.size(); ++i) {
        // Kept apart from i, which moves on over continued lines: a message then names the line on
        // which the value begins.
        const std::size_t lineNo = i;
        // Asked about once in 4096 lines, so that a long script can be given up soon without the
        // question costing much.
        if ((i & 0xFFF) == 0 && terminationPending()) {
            error = "interrupted by a request to end";
            return false;
        }
        std::string line = trimRight(lines[i]);
        // Only a semicolon in the first column makes a comment. Blanks in front are dropped for
        // the test for an empty line, not for the line itself.
        if (trimLeft(line).empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']')
                return fail(lineNo, "a key line must end with ]");
            std::string inner = line.substr(1, line.size() - 2);
            // A minus right after the bracket removes the key with all below it:
            // [-HKEY_CLASSES_ROOT\.bat].
            const bool remove = !inner.empty() && inner[0] == '-';
            if (remove)
                inner.erase(0, 1);
            const std::string root = "HKEY_CLASSES_ROOT";
            // The character after the root must be a backslash or nothing at all; comparing the
            // beginning alone would let HKEY_CLASSES_ROOTX through.
            if (upper(inner.substr(0, root.size())) != root ||
                (inner.size() > root.size() && inner[root.size()] != '\\'))
                return fail(lineNo, "only keys under HKEY_CLASSES_ROOT can be set");
            // From here on paths are relative to HKEY_CLASSES_ROOT, and the empty path is that
            // root itself. The store's text puts the root name back in front.
            key = inner.size() > root.size() ? inner.substr(root.size() + 1) : std::string();
            if (!key.empty() && (key.front() == '\\' || key.back() == '\\' || key.find("\\\\") != std::string::npos))
                return fail(lineNo, "a key name has an empty part");
            if (const char* why = beyondLimits(key))
                return fail(lineNo, why);
            // The name goes in before the step that refers to it, so the last index is the current
            // key, for the value lines that follow too.
            keyNames.push_back({key, upper(key)});
            ops.push_back({remove ? Op::DeleteKey : Op::CreateKey, keyNames.size() - 1, {}, {}});
            // A removed key takes no values: a value line below such a key line is refused until
            // another key line comes.
            inKey = !remove;
            continue;
        }
        if (!inKey)
            return fail(lineNo, "a value stands outside a key");
        // A line ending in a backslash goes on on the next one (long hex data).
        if (line.back() == '\\' && line.find("=hex") != std::string::npos) {
            // The backslash goes and the next line is joined without its indentation: "hex:01,\"
            // followed by "  02" reads as "hex:01,02". On the last line there is nothing to join,
            // so a backslash there stays and the hex data is refused.
            while (line.back() == '\\' && i + 1 < lines.size()) {
                line.pop_back();
                line += trimLeft(trimRight(lines[++i]));
            }
        }

        std::size_t p = 0;
        std::string name;
        // @ stands for the key's unnamed value, kept under the empty name.
        if (line[0] == '@') {
            p = 1;
        } else if (line[0] == '"') {
            if (!readQuoted(line, p, name))
                return fail(lineNo, "a value name is not closed");
            // An empty quoted name would be the same as @ in the store, so it is refused rather
            // than silently setting the unnamed value.
            if (name.empty())
                return fail(lineNo, "a value name is empty");
            if (name.size() > MaxValueName)
                return fail(lineNo, "a value name is longer than " + std::to_string(MaxValueName) + " characters");
        } else {
            return fail(lineNo, "a value line must begin with @ or a quoted name");
        }
        // The = must follow the name at once; blanks are allowed only after it.
        if (p >= line.size() || line[p] != '=')
            return fail(lineNo, "= is missing");
        const std::string data = trimLeft(line.substr(p + 1));
        Op op{Op::SetValue, keyNames.size() - 1, name, {}};
        if (data == "-") {
            op.kind = Op::DeleteValue;
        } else if (!data.empty() && data[0] == '"') {
            std::size_t q = 0;
            std::string text;
            // Nothing may follow the closing quote; blanks at the end of the line are gone by now.
            if (!readQuoted(data, q, text) || !trimLeft(data.substr(q)).empty())
                return fail(lineNo, "a string is malformed");
            op.value.type = Registry::Sz;
            // The NUL belongs to the data, as the registry keeps strings with it. isPlainText
            // counts on it when the value is written again.
            op.value.data = text + '\0';
        } else if (upper(data.substr(0, 6)) == "DWORD:") {
            const std::string digits = data.substr(6);
            // Checked digit by digit because strtoul would also take a sign, blanks or "0x". Eight
            // digits at most always fit in 32 bits.
            if (digits.empty() || digits.size() > 8 ||
                digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return fail(lineNo, "a dword must be one to eight hexadecimal digits");
            const unsigned long n = std::strtoul(digits.c_str(), nullptr, 16);
            op.value.type = Registry::Dword;
            // Stored low byte first, the order dataText expects: dword:00000201 gives 01 02 00 00.
            for (int b = 0; b < 4; ++b)
                op.value.data += char((n >> (8 * b)) & 0xFF);
        } else if (upper(data.substr(0, 3)) == "HEX") {
            std::size_t colon = data.find(':');
            if (colon == std::string::npos)
                return fail(lineNo, "hex data lacks its colon");
            const std::string tag = upper(data.substr(0, colon));
            if (tag == "HEX") {
                // Plain hex is binary data; a number in brackets names another type. For "HEX(2)",
                // six characters long, the digits are the 6 - 5 = 1 character from position 4. At
                // least one digit is needed, and at most eight, so that the type fits in 32 bits.
                op.value.type = Registry::Binary;
            } else if (tag.size() > 5 && tag[3] == '(' && tag.back() == ')' &&
                       tag.substr(4, tag.size() - 5).find_first_not_of("0123456789ABCDEF") == std::string::npos &&
                       tag.size() - 5 <= 8) {
                op.value.type = std::uint32_t(std::strtoul(tag.substr(4, tag.size() - 5).c_str(), nullptr, 16));
            } else {
                return fail(lineNo, "unknown data type " + tag);
            }
            if (!parseHexBytes(data.substr(colon + 1), op.value.data))
                return fail(lineNo, "hex data is malformed");
        } else {
            return fail(lineNo, "unknown data");
        }
        ops.push_back(op);
    }
    return true;
}

// Makes a folder and those missing above it, open to the user alone. The recursion ends at the
// first folder that exists, or at a path with no slash beyond a leading one. An empty name, the
// current folder, counts as there.
bool makeDirs(const std::string& dir)
{
    if (dir.empty())
        return true;
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeDirs(dir.substr(0, slash)))
        return false;
    // Another process may make the same folder between the look above and this call, so finding it
    // there is a success.
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// Six letters or digits, the shape mkstemp gives and isTemporaryOf looks for. With another length
// or other characters, files left by a killed save would no longer be cleared away.
std::string randomSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string out;
    for (int i = 0; i < 6; ++i)
        out += letters[random() % (sizeof letters - 1)];
    return out;
}

// "/a/b.reg" gives "/a", "/b.reg" gives "/", and "b.reg" gives the empty text, which the callers
// take as the current folder.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

// ---- the store

std::string RegistryStore::defaultPath()
{
    // The first that applies wins: the path named outright, then the configuration folder, then
    // the home folder. An empty variable counts as not set.
    const char* explicitPath = std::getenv("QUILLAN_REGISTRY");
    if (explicitPath && *explicitPath)
        return explicitPath;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path counts; a relative one would put the store somewhere else for each
    // working folder.
    if (config && config[0] == '/')
        return std::string(config) + "/" + ProgramName + "/registry.reg";
    const char* home = std::getenv("HOME");
    std::string h = home && *home ? home : "";
    if (h.empty()) {
        // Without HOME the user database is asked for the home folder.
        if (const passwd* pw = ::getpwuid(::getuid()))
            h = pw->pw_dir ? pw->pw_dir : "";
    }
    return h + "/.config/" + ProgramName + "/registry.reg";
}

void RegistryStore::seed()
{
    // What a fresh Windows has for batch files: Notepad edits them (an expandable text, so a
    // first start reads it as "" and installs), the interpreter opens them.
    m_keys.clear();
    std::string error;
    import("REGEDIT4\r\n\r\n"
           "[HKEY_CLASSES_ROOT\\.bat]\r\n"
           "@=\"batfile\"\r\n\r\n"
           "[HKEY_CLASSES_ROOT\\batfile]\r\n"
           "@=\"Windows Batch File\"\r\n\r\n"
           "[HKEY_CLASSES_ROOT\\batfile\\DefaultIcon]\r\n"
           // %SystemRoot%\System32\imageres.dll,-68
           "@=hex(2):25,53,79,73,74,65,6d,52,6f,6f,74,25,5c,53,79,73,74,65,6d,33,32,5c,69,6d,61,67,65,72,65,"
           "73,2e,64,6c,6c,2c,2d,36,38,00\r\n\r\n"
           "[HKEY_CLASSES_ROOT\\batfile\\shell\\edit\\command]\r\n"
           // %SystemRoot%\System32\NOTEPAD.EXE %1
           "@=hex(2):25,53,79,73,74,65,6d,52,6f,6f,74,25,5c,53,79,73,74,65,6d,33,32,5c,4e,4f,54,45,50,41,44,"
           "2e,45,58,45,20,25,31,00\r\n\r\n"
           "[HKEY_CLASSES_ROOT\\batfile\\shell\\open\\command]\r\n"
           "@=\"\\\"%1\\\" %*\"\r\n\r\n",
           error);
}

bool readRegularFile(const std::string& path, std::size_t limit, std::string& bytes, std::string& error,
                     bool* missing)
{
    // On success bytes holds the whole file, and a file of exactly limit bytes still passes. On
    // failure it is empty. The caller learns through missing, if it asks, that the file was not
    // there, as opposed to one that could not be read.
    bytes.clear();
    if (missing)
        *missing = false;
    // Not blocking on the open: a pipe would wait for a writer that never comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (missing)
            *missing = errno == ENOENT;
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    // Asked of the open file, not of the path, so the checks hold for the very file that is read
    // even if the name is given to another meanwhile.
    if (::fstat(fd, &st) != 0) {
        error = path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + ": " + (S_ISDIR(st.st_mode)
                                   ? std::string(std::strerror(EISDIR))
                                   : std::string("it is not an ordinary file (a pipe, a device or the like), so it is not read"));
        return false;
    }
    auto tooLarge = [&](std::uint64_t size) {
        error = path + ": it holds " + std::to_string(size) + " bytes, more than the " +
                std::to_string(limit / (1024 * 1024)) + " MB it may have, so it is not read";
        return false;
    };
    // Refused before memory is set aside for it.
    if (std::uint64_t(st.st_size) > limit) {
        ::close(fd);
        return tooLarge(std::uint64_t(st.st_size));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bytes.reserve(std::size_t(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Kept at once, since close may change errno.
            const int saved = errno;
            ::close(fd);
            bytes.clear();
            error = path + ": " + std::strerror(saved);
            return false;
        }
        if (n == 0)
            break;
        // A file that grows while it is read stops at the bound all the same.
        if (bytes.size() + std::size_t(n) > limit) {
            ::close(fd);
            bytes.clear();
            // How large the file has become is not known, only that it is over the bound, so the
            // message names the smallest such size.
            return tooLarge(std::uint64_t(limit) + 1);
        }
        bytes.append(buf, std::size_t(n));
    }
    ::close(fd);
    return true;
}

// Replaces what the store holds by the file's content; a missing file gives the stock values, in
// memory only. If the content is refused the store is left empty, so a caller must not go on to
// save it over the file.
bool RegistryStore::load(const std::string& path, std::string& error, bool* damaged)
{
    if (damaged)
        *damaged = false;
    std::string bytes;
    bool missing = false;
    if (!readRegularFile(path, MaxSize, bytes, error, &missing)) {
        if (!missing)
            return false;
        seed();
        return true;
    }
    m_keys.clear();
    if (!import(bytes, error)) {
        // A request to end also makes import fail but says nothing about the content, so it is not
        // reported as damage.
        if (damaged)
            *damaged = !terminationPending();
        error = path + ": " + error;
        return false;
    }
    return true;
}

namespace {

// The size of each part of the store's text (below), so that an import can tell what it adds.
// A key's line and the blank line after its values: "[HKEY_CLASSES_ROOT", a backslash and the
// path unless it is the root, "]" and the two line ends.
std::size_t keyLineSize(std::size_t pathLength)
{
    // For the path "abc" that is 18 + 4 + 1 + 2 + 2 = 27 bytes, for the root 23.
    return 18 + (pathLength ? 1 + pathLength : 0) + 1 + 2 + 2;
}

// The length of one value line as text() writes it: @ or the quoted name, =, the data and the line
// end. @="a" gives 1 + 1 + 3 + 2 = 7. A change to the form in text() must be made here too, or the
// bounds in import go wrong.
std::size_t entryTextSize(const RegistryStore::Entry& entry)
{
    return (entry.name.empty() ? 1 : 2 + escape(entry.name).size()) + 1 + dataText(entry.value).size() + 2;
}

std::size_t keyTextSize(const RegistryStore::Key& key)
{
    std::size_t size = keyLineSize(key.path.size());
    for (const auto& value : key.values)
        size += entryTextSize(value.second);
    return size;
}

constexpr std::size_t StoreHeaderSize = 12;   // "REGEDIT4\r\n\r\n"

} // namespace

// Applies a script in whole or not at all: the steps work on a copy of the keys, which takes the
// place of the old ones only at the end. tooLargeOut, if given, tells a refusal for size from a
// script that is malformed or was interrupted.
bool RegistryStore::import(const std::string& script, std::string& error, bool* tooLargeOut)
{
    if (tooLargeOut)
        *tooLargeOut = false;
    std::vector<KeyName> keyNames;
    std::vector<Op> ops;
    if (!parseScript(script, keyNames, ops, error))
        return false;
    std::map<std::string, Key> keys = m_keys;
    // Counted anew from the keys at the start, then kept up to date by each step, so that the text
    // need not be built to know its length.
    std::size_t size = StoreHeaderSize;
    for (const auto& key : keys)
        size += keyTextSize(key.second);
    // A key is stored under its full path, and so is each key above it that it brings into
    // being: a short script of deep keys could make a store many times its size. What a
    // script may add is bounded by its own size, and the whole by what a load reads.
    const std::size_t before = size;
    const std::size_t limit = std::min(MaxSize, before + GrowthFactor * script.size() + GrowthAllowance);
    // Adds to the size even when that goes over the limit; this does no harm, as the copy is then
    // thrown away.
    auto grows = [&](std::size_t added) {
        size += added;
        return size > limit;
    };
    std::size_t done = 0;
    for (const Op& op : ops) {
        if ((++done & 0xFFF) == 0 && terminationPending()) {
            error = "interrupted by a request to end";
            return false;
        }
        const std::string& path = keyNames[op.key].path;
        const std::string& id = keyNames[op.key].id;
        bool tooLarge = false;
        // A key that does not exist yet, made for a value (a key line comes first in a script).
        auto keyFor = [&]() -> Key& {
            // This is how the root gets its entry: the walk in CreateKey does nothing for the
            // empty path, so the first value below [HKEY_CLASSES_ROOT] brings it into being here.
            auto it = keys.find(id);
            if (it == keys.end()) {
                // grows stands first so that it runs, and counts, even when the bound has been
                // passed already.
                tooLarge = grows(keyLineSize(path.size())) || tooLarge;
                it = keys.emplace(id, Key{path, {}}).first;
            }
            return it->second;
        };
        switch (op.kind) {
        case Op::CreateKey:
            // Windows creates the keys above it too. Those above a key that exists exist
            // already, so the walk up stops at the first one found.
            for (std::size_t end = path.size(); end > 0 && !tooLarge;) {
                const std::string part = id.substr(0, end);
                if (keys.count(part))
                    break;
                tooLarge = grows(keyLineSize(end));
                keys.emplace(part, Key{path.substr(0, end), {}});
                // For "a\b\c" end goes 5, 3, 1 and then 0, which makes the key itself, "a\b" and
                // "a". A key that is found keeps the spelling it was first given.
                const std::size_t slash = path.rfind('\\', end - 1);
                end = slash == std::string::npos ? 0 : slash;
            }
            break;
        case Op::DeleteKey: {
            auto erase = [&](std::map<std::string, Key>::iterator from, std::map<std::string, Key>::iterator to) {
                // The sizes are taken off while the entries still exist.
                for (auto it = from; it != to; ++it)
                    size -= keyTextSize(it->second);
                keys.erase(from, to);
            };
            // Every key lies below the root, so removing it empties the store.
            if (id.empty()) {
                erase(keys.begin(), keys.end());
                break;
            }
            // The key and those below it: "ID" itself, then all that begin with "ID\",
            // which sort together, before "ID]" (']' follows '\').
            const auto self = keys.find(id);
            if (self != keys.end())
                erase(self, std::next(self));
            // The key itself is erased apart because others can sort between it and those below
            // it: after "A" comes "A-B", then "A\C". One range from "A" on would take "A-B" along.
            erase(keys.lower_bound(id + "\\"), keys.lower_bound(id + "]"));
            break;
        }
        case Op::SetValue: {
            Key& key = keyFor();
            const std::string valueId = upper(op.name);
            auto found = key.values.find(valueId);
            // A value that exists keeps the spelling of its name; only its data changes.
            Entry entry{found != key.values.end() ? found->second.name : op.name, op.value};
            // The old line comes off before the new one is added, so replacing a value costs only
            // the difference in length.
            if (found != key.values.end())
                size -= entryTextSize(found->second);
            tooLarge = grows(entryTextSize(entry)) || tooLarge;
            key.values[valueId] = std::move(entry);
            break;
        }
        case Op::DeleteValue: {
            Key& key = keyFor();
            auto found = key.values.find(upper(op.name));
            // Removing a value that is not there is no error.
            if (found != key.values.end()) {
                size -= entryTextSize(found->second);
                key.values.erase(found);
            }
            break;
        }
        }
        // Looked at after each step, so the work ends at the first excess, even if a later step
        // would have removed enough again.
        if (tooLarge) {
            if (tooLargeOut)
                *tooLargeOut = true;
            // Tells which of the two bounds held: the most a store may be at all, or the most this
            // script may add.
            error = limit == MaxSize
                ? "the registry store would grow beyond " + std::to_string(MaxSize / (1024 * 1024)) +
                      " MB, more than it may hold"
                : "the registry store would grow from " + std::to_string(before) + " to more than " +
                      std::to_string(limit) + " bytes, the most a script of " + std::to_string(script.size()) +
                      " bytes may make it (" + std::to_string(GrowthFactor) +
                      " times its size and a megabyte; each key is stored under its full path, and so is each "
                      "key above it that it brings into being)";
            return false;
        }
    }
    // The only place where the store changes; every failure above has returned before it.
    m_keys.swap(keys);
    return true;
}

// Writes the store in the form import reads, so a saved store is itself a script. Keys come in the
// order of their upper-cased paths, a key before those below it. The size functions above count
// exactly these characters.
std::string RegistryStore::text() const
{
    std::string out = "REGEDIT4\r\n\r\n";
    for (const auto& [id, key] : m_keys) {
        out += "[HKEY_CLASSES_ROOT" + (key.path.empty() ? std::string() : "\\" + key.path) + "]\r\n";
        for (const auto& [n, entry] : key.values) {
            out += entry.name.empty() ? std::string("@") : "\"" + escape(entry.name) + "\"";
            out += "=" + dataText(entry.value) + "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

// The path is relative to the root and in the system code page; letter case does not matter. The
// pointer is good only until the store is loaded or imported into again.
const RegistryStore::Key* RegistryStore::find(const std::string& keyPath) const
{
    auto it = m_keys.find(upper(keyPath));
    return it == m_keys.end() ? nullptr : &it->second;
}

namespace {

// A save's temporary file: "<store>.XXXXXX", as mkstemp names it.
bool isTemporaryOf(const std::string& entry, const std::string& storeName)
{
    // The seven characters are the dot and the six after it. The lock file beside the store ends
    // in ".lock", five characters, so it never matches.
    if (entry.size() != storeName.size() + 7 || entry.compare(0, storeName.size() + 1, storeName + ".") != 0)
        return false;
    for (std::size_t i = storeName.size() + 1; i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i])))
            return false;
    return true;
}

// Temporary files of saves that were killed before they could rename theirs. Saves happen
// under the store's lock, so any such file now is left over.
void removeLeftoverTemporaries(const std::string& dir, const std::string& storeName)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return;
    // The names are removed relative to the folder just listed, so they cannot be looked up in
    // another one if the path changes meaning meanwhile.
    const int dirFd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        if (isTemporaryOf(e->d_name, storeName))
            ::unlinkat(dirFd, e->d_name, 0);
    }
    ::closedir(d);
}

// A write may take only part of the bytes, so the rest is offered again. No progress counts as a
// failure, which keeps this from going round for ever.
bool writeAll(int fd, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// Holds back the requests to end (SIGTERM, SIGINT, SIGHUP) for a short step that must not be
// cut in two; they are delivered when it is over.
class HoldTermination {
public:
    HoldTermination()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&set, sig);
        ::pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    // Puts back the mask found at the start instead of unblocking the three signals: one that was
    // already held back by the caller stays so. The mask is that of the calling thread.
    ~HoldTermination() { ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }

private:
    sigset_t m_old;
};

} // namespace

// Replaces the store file in one move: the text is written and synced to a file beside it, which
// is then renamed over it, so a reader finds the old store or the new one, never a half. The
// caller must hold the store's lock, since the clearing of leftovers would also take the temporary
// file of another save under way.
bool RegistryStore::save(const std::string& path, std::string& error) const
{
    ignoreFileSizeSignal();
    const std::string dir = folderOf(path);
    if (!makeDirs(dir)) {
        error = dir + ": " + std::strerror(errno);
        return false;
    }
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    removeLeftoverTemporaries(dir, name);

    const std::string bytes = text();
    // Written first into a file without a name, so that a save killed while writing leaves
    // nothing behind; it gets a name only for the moment before it replaces the store.
    std::string tmp;
    int fd = -1;
#ifdef O_TMPFILE
    // Made in the store's own folder because link and rename do not reach across file systems.
    // Where such files are not supported the open fails and the named way below is taken.
    fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#endif
    const bool anonymous = fd >= 0;
    if (!anonymous) {
        // mkstemp puts the name it chose in place of the X's, so tmp is afterwards the real path.
        tmp = path + ".XXXXXX";
        fd = ::mkstemp(tmp.data());
        if (fd < 0) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
    }
    // The mode is set outright, as the one given on opening is narrowed by the umask. The sync
    // comes before the rename, or a crash could leave the store's name on a file whose content
    // never reached the disk.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int saved = errno;
    if (ok && anonymous) {
        // From the link to the rename the file has a name of its own; a request to end between the
        // two would leave it behind.
        HoldTermination hold;
        // linkat cannot pick a free name itself: try a few.
        for (int attempt = 0; attempt < 16; ++attempt) {
            tmp = path + "." + randomSuffix();
            const std::string proc = "/proc/self/fd/" + std::to_string(fd);
            // The entry in /proc/self/fd is a link to the open file; following it is what gives
            // the nameless file a name.
            if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                ok = ::rename(tmp.c_str(), path.c_str()) == 0;
                saved = errno;
                if (!ok)
                    ::unlink(tmp.c_str());
                ::close(fd);
                if (ok)
                    return true;
                error = path + ": " + std::strerror(saved);
                return false;
            }
            // Only a name already taken is worth another try with a new suffix.
            if (errno != EEXIST)
                break;
        }
        saved = errno;
        ::close(fd);
        error = path + ": " + std::strerror(saved);
        return false;
    }
    // close stands first so that the file is closed whatever went before. It can itself report a
    // failed write, which must keep the file from replacing the store.
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        HoldTermination hold;
        if (::rename(tmp.c_str(), path.c_str()) == 0)
            return true;
        saved = errno;
    }
    error = path + ": " + std::strerror(saved);
    // A nameless file is gone once closed, so only a named one needs removing.
    if (!anonymous)
        ::unlink(tmp.c_str());
    return false;
}

// Waits until no other process holds the lock, then keeps it as long as this object lives. The
// lock is on a file of its own because each save puts a new file in the store's place: a lock on
// the store would stay with the old one.
RegistryStoreLock::RegistryStoreLock(const std::string& storePath)
{
    makeDirs(folderOf(storePath));
    const std::string lockPath = storePath + ".lock";
    // Not through a link: in a folder that others can write into, one could point it anywhere.
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_error = lockPath + ": " + (errno == ELOOP ? std::string("it is a link, which is not used as a lock")
                                                    : std::string(std::strerror(errno)));
        return;
    }
    struct stat st;
    // Checked on the open file. One that belongs to another user could be kept locked by them and
    // block this program for as long as they like.
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        m_error = lockPath + ": it is not a file of yours, so it is not used as a lock";
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    // Waiting can be broken off by a signal, in which case it starts again.
    while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

RegistryStoreLock::~RegistryStoreLock()
{
    // Closing the file gives up the lock. The lock file itself stays for the next use.
    if (m_fd >= 0)
        ::close(m_fd);
}

// ---- the registry on it

PosixRegistry::PosixRegistry() : m_path(RegistryStore::defaultPath()) {}

PosixRegistry::PosixRegistry(std::string storePath) : m_path(std::move(storePath)) {}

// Reads the store from disk on each call, so changes made by other programs are seen. The number
// passed in is not used. Error means that the store could not be loaded, as opposed to a key or
// value that is not in it.
Registry::Status PosixRegistry::query(const std::string& subKey, const std::string& valueName, std::uint32_t,
                                      Value& out)
{
    out = Value();
    RegistryStore store;
    std::string error;
    struct stat st;
    if (::stat(m_path.c_str(), &st) != 0 && errno == ENOENT) {
        // First use: the store starts with the stock values, as a fresh system would.
        RegistryStoreLock lock(m_path);
        // Loaded only once the lock is obtained: another process may have made the store since the
        // look above, and then its content is what counts.
        if (!store.load(m_path, error))
            return Status::Error;
        // Looked at again for the same reason, so that a store made meanwhile is not overwritten.
        // A failed save does not spoil the answer, which comes from the stock values in memory.
        if (lock.held() && ::stat(m_path.c_str(), &st) != 0)
            store.save(m_path, error);
    } else if (!store.load(m_path, error)) {
        return Status::Error;
    }
    std::string key, name;
    const platform::text::CodePage codePage = systemCodePage();
    // The store keeps names in the system code page, so a name that cannot be converted cannot be
    // in it.
    if (!codePage.toCodePage(subKey, key) || !codePage.toCodePage(valueName, name))
        return Status::NoKey;
    const RegistryStore::Key* k = store.find(key);
    if (!k)
        return Status::NoKey;
    auto it = k->values.find(upper(name));
    if (it == k->values.end())
        return Status::NoValue;
    out = it->second.value;
    return Status::Ok;
}

// The program lies beside the running one. The path comes back quoted, ready for a command line,
// so that blanks in it do no harm; an empty text means there is no usable one.
std::string PosixRegistry::editorProgram() const
{
    const std::string path = QCoreApplication::applicationDirPath().toStdString() + "/Regedit";
    for (const char c : path)
        if (c == '"' || static_cast<unsigned char>(c) < 0x20)
            return std::string();   // cannot be quoted in a command line
    return "\"" + path + "\"";
}

bool PosixRegistry::mayWriteScriptsIn(const std::string& programDir) const
{
    return !isSystemInstallation(programDir);
}

// True for a folder that belongs to another user or lies in one of the places where systems keep
// installed programs. Ownership alone would not do: root owns those places too, and would pass.
bool isSystemInstallation(const std::string& dir)
{
    char* resolved = ::realpath(dir.c_str(), nullptr);
    if (!resolved)
        return false;   // no such folder: nothing can be written there anyway
    // Links are resolved first, so a link in the home folder that leads into /usr is judged by
    // where it leads. realpath allocated the text, so it is freed once copied.
    const std::string real = resolved;
    std::free(resolved);
    struct stat st;
    if (::stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return true;
    static const char* const systemFolders[] = {"/usr", "/opt", "/bin", "/sbin", "/lib", "/lib32", "/lib64",
                                                "/libx32", "/snap", "/nix/store", "/gnu/store", "/app"};
    for (const char* folder : systemFolders) {
        const std::string f = folder;
        // The slash after the prefix matters: "/usr/lib/x" lies in "/usr", but "/usrdata" does
        // not.
        if (real == f || (real.size() > f.size() && real.compare(0, f.size(), f) == 0 && real[f.size()] == '/'))
            return true;
    }
    return false;
}

} // namespace platform

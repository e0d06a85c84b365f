#include "posixregistry.h"

#include "platform/codepages.h"
#include "platform/text/letters.h"

#include <QCoreApplication>
#include <QString>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
    return text::caseKey(systemCodePage().fromCodePage(s));
}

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

std::string dataText(const Registry::Value& v)
{
    char buf[16];
    if (isPlainText(v))
        return "\"" + escape(v.data.substr(0, v.data.size() - 1)) + "\"";
    if (v.type == Registry::Dword && v.data.size() == 4) {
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
    for (std::size_t i = 0; i < v.data.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", static_cast<unsigned char>(v.data[i]));
        out += buf;
    }
    return out;
}

struct Op {
    enum Kind { CreateKey, DeleteKey, SetValue, DeleteValue } kind;
    std::string key;
    std::string name;
    Registry::Value value;
};

bool parseScript(const std::string& script, std::vector<Op>& ops, std::string& error)
{
    std::vector<std::string> lines;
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

    auto fail = [&](std::size_t lineNo, const std::string& what) {
        error = "line " + std::to_string(lineNo + 1) + ": " + what;
        return false;
    };

    std::size_t i = 0;
    while (i < lines.size() && trimRight(lines[i]).empty())
        ++i;
    if (i == lines.size() || trimRight(lines[i]) != "REGEDIT4") {
        error = "not a REGEDIT4 script";
        return false;
    }
    bool inKey = false;
    std::string key;
    for (++i; i < lines.size(); ++i) {
        const std::size_t lineNo = i;
        std::string line = trimRight(lines[i]);
        if (trimLeft(line).empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']')
                return fail(lineNo, "a key line must end with ]");
            std::string inner = line.substr(1, line.size() - 2);
            const bool remove = !inner.empty() && inner[0] == '-';
            if (remove)
                inner.erase(0, 1);
            const std::string root = "HKEY_CLASSES_ROOT";
            if (upper(inner.substr(0, root.size())) != root ||
                (inner.size() > root.size() && inner[root.size()] != '\\'))
                return fail(lineNo, "only keys under HKEY_CLASSES_ROOT can be set");
            key = inner.size() > root.size() ? inner.substr(root.size() + 1) : std::string();
            if (!key.empty() && (key.front() == '\\' || key.back() == '\\' || key.find("\\\\") != std::string::npos))
                return fail(lineNo, "a key name has an empty part");
            ops.push_back({remove ? Op::DeleteKey : Op::CreateKey, key, {}, {}});
            inKey = !remove;
            continue;
        }
        if (!inKey)
            return fail(lineNo, "a value stands outside a key");
        // A line ending in a backslash goes on on the next one (long hex data).
        while (line.back() == '\\' && line.find("=hex") != std::string::npos && i + 1 < lines.size())
            line = line.substr(0, line.size() - 1) + trimLeft(trimRight(lines[++i]));

        std::size_t p = 0;
        std::string name;
        if (line[0] == '@') {
            p = 1;
        } else if (line[0] == '"') {
            if (!readQuoted(line, p, name))
                return fail(lineNo, "a value name is not closed");
            if (name.empty())
                return fail(lineNo, "a value name is empty");
        } else {
            return fail(lineNo, "a value line must begin with @ or a quoted name");
        }
        if (p >= line.size() || line[p] != '=')
            return fail(lineNo, "= is missing");
        const std::string data = trimLeft(line.substr(p + 1));
        Op op{Op::SetValue, key, name, {}};
        if (data == "-") {
            op.kind = Op::DeleteValue;
        } else if (!data.empty() && data[0] == '"') {
            std::size_t q = 0;
            std::string text;
            if (!readQuoted(data, q, text) || !trimLeft(data.substr(q)).empty())
                return fail(lineNo, "a string is malformed");
            op.value.type = Registry::Sz;
            op.value.data = text + '\0';
        } else if (upper(data.substr(0, 6)) == "DWORD:") {
            const std::string digits = data.substr(6);
            if (digits.empty() || digits.size() > 8 ||
                digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return fail(lineNo, "a dword must be one to eight hexadecimal digits");
            const unsigned long n = std::strtoul(digits.c_str(), nullptr, 16);
            op.value.type = Registry::Dword;
            for (int b = 0; b < 4; ++b)
                op.value.data += char((n >> (8 * b)) & 0xFF);
        } else if (upper(data.substr(0, 3)) == "HEX") {
            std::size_t colon = data.find(':');
            if (colon == std::string::npos)
                return fail(lineNo, "hex data lacks its colon");
            const std::string tag = upper(data.substr(0, colon));
            if (tag == "HEX") {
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
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

// ---- the store

std::string RegistryStore::defaultPath()
{
    const char* explicitPath = std::getenv("QUILLAN_REGISTRY");
    if (explicitPath && *explicitPath)
        return explicitPath;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/Quillan/registry.reg";
    const char* home = std::getenv("HOME");
    std::string h = home && *home ? home : "";
    if (h.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()))
            h = pw->pw_dir ? pw->pw_dir : "";
    }
    return h + "/.config/Quillan/registry.reg";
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

bool RegistryStore::load(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            seed();
            return true;
        }
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string bytes;
    char buf[8192];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        bytes.append(buf, std::size_t(n));
    const int readErrno = errno;
    ::close(fd);
    if (n < 0) {
        error = path + ": " + std::strerror(readErrno);
        return false;
    }
    m_keys.clear();
    if (!import(bytes, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool RegistryStore::import(const std::string& script, std::string& error)
{
    std::vector<Op> ops;
    if (!parseScript(script, ops, error))
        return false;
    std::map<std::string, Key> keys = m_keys;
    for (const Op& op : ops) {
        const std::string id = upper(op.key);
        switch (op.kind) {
        case Op::CreateKey:
            // Windows creates the keys above it too.
            for (std::size_t p = 0; p != std::string::npos;) {
                p = op.key.find('\\', p + 1);
                const std::string part = op.key.substr(0, p);
                if (!part.empty() && !keys.count(upper(part)))
                    keys[upper(part)] = Key{part, {}};
            }
            break;
        case Op::DeleteKey:
            for (auto it = keys.begin(); it != keys.end();) {
                if (id.empty() || it->first == id || it->first.compare(0, id.size() + 1, id + "\\") == 0)
                    it = keys.erase(it);
                else
                    ++it;
            }
            break;
        case Op::SetValue:
            keys[id].path = keys[id].path.empty() ? op.key : keys[id].path;
            {
                auto& values = keys[id].values;
                auto found = values.find(upper(op.name));
                values[upper(op.name)] = Entry{found != values.end() ? found->second.name : op.name, op.value};
            }
            break;
        case Op::DeleteValue:
            keys[id].values.erase(upper(op.name));
            break;
        }
    }
    m_keys.swap(keys);
    return true;
}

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

const RegistryStore::Key* RegistryStore::find(const std::string& keyPath) const
{
    auto it = m_keys.find(upper(keyPath));
    return it == m_keys.end() ? nullptr : &it->second;
}

bool RegistryStore::save(const std::string& path, std::string& error) const
{
    const std::string dir = folderOf(path);
    if (!makeDirs(dir)) {
        error = dir + ": " + std::strerror(errno);
        return false;
    }
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const std::string bytes = text();
    bool ok = ::fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? std::size_t(n) : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    const int saved = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    error = path + ": " + std::strerror(ok ? errno : saved);
    ::unlink(tmp.c_str());
    return false;
}

RegistryStoreLock::RegistryStoreLock(const std::string& storePath)
{
    makeDirs(folderOf(storePath));
    m_fd = ::open((storePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0)
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
}

RegistryStoreLock::~RegistryStoreLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// ---- the registry on it

PosixRegistry::PosixRegistry() : m_path(RegistryStore::defaultPath()) {}

PosixRegistry::PosixRegistry(std::string storePath) : m_path(std::move(storePath)) {}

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
        if (!store.load(m_path, error))
            return Status::Error;
        if (::stat(m_path.c_str(), &st) != 0)
            store.save(m_path, error);
    } else if (!store.load(m_path, error)) {
        return Status::Error;
    }
    std::string key, name;
    const text::CodePage codePage = systemCodePage();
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

std::string PosixRegistry::editorProgram() const
{
    const std::string path = QCoreApplication::applicationDirPath().toStdString() + "/Regedit";
    for (const char c : path)
        if (c == '"' || static_cast<unsigned char>(c) < 0x20)
            return std::string();   // cannot be quoted in a command line
    return "\"" + path + "\"";
}

} // namespace platform

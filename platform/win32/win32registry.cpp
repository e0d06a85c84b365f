#include "win32registry.h"

#include "win32text.h"

#include <windows.h>

namespace platform {

namespace {

Registry::Status statusOf(LONG rc, Registry::Status notFound)
{
    switch (rc) {
    case ERROR_SUCCESS:
        return Registry::Status::Ok;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return notFound;
    case ERROR_ACCESS_DENIED:
        return Registry::Status::Denied;
    default:
        return Registry::Status::Error;
    }
}

} // namespace

Registry::Status Win32Registry::query(const std::string& subKey, const std::string& valueName, std::uint32_t access,
                                      Value& out)
{
    out = Value();
    std::string key, name;
    if (!toCodePage(subKey, key) || !toCodePage(valueName, name))
        return Status::NoKey;   // a name the 8-bit interface cannot express names no key

    HKEY h = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, REGSAM(access), &h);
    if (rc != ERROR_SUCCESS)
        return statusOf(rc, Status::NoKey);

    // The size first, then the data into a buffer of that size. Another writer may make the
    // value grow in between; then ask again.
    DWORD type = 0, size = 0;
    rc = RegQueryValueExA(h, name.c_str(), nullptr, &type, nullptr, &size);
    std::string data;
    for (int attempt = 0; rc == ERROR_SUCCESS && attempt < 4; ++attempt) {
        data.assign(size, '\0');
        DWORD got = size;
        rc = RegQueryValueExA(h, name.c_str(), nullptr, &type,
                              size ? reinterpret_cast<BYTE*>(data.data()) : nullptr, &got);
        if (rc == ERROR_MORE_DATA) {
            size = got;
            rc = ERROR_SUCCESS;
            continue;
        }
        if (rc == ERROR_SUCCESS)
            data.resize(got);
        break;
    }
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS)
        return statusOf(rc, Status::NoValue);
    out.type = type;
    out.data = std::move(data);
    return Status::Ok;
}

bool Win32Registry::toCodePage(const std::string& utf8, std::string& bytes) const
{
    bytes.clear();
    if (utf8.empty())
        return true;
    const int wn = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
    if (wn <= 0)
        return false;
    std::wstring wide(std::size_t(wn), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), wide.data(), wn);
    // No best fit: a character the code page lacks must not turn into a look-alike (or a
    // backslash) in a path.
    BOOL lossy = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wn, nullptr, 0, nullptr, &lossy);
    if (n <= 0 || lossy)
        return false;
    bytes.assign(std::size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wn, bytes.data(), n, nullptr, &lossy);
    return !lossy;
}

std::string Win32Registry::fromCodePage(const std::string& bytes) const
{
    if (bytes.empty())
        return std::string();
    const int wn = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring wide(std::size_t(wn > 0 ? wn : 0), L'\0');
    if (wn > 0)
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), wide.data(), wn);
    return win32::narrow(wide);
}

} // namespace platform

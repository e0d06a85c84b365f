// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32registry.h"

#include "platform/codepages.h"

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
    return queryIn(Classes::Merged, subKey, valueName, access, out);
}

Registry::Status Win32Registry::queryIn(Classes where, const std::string& subKey, const std::string& valueName,
                                        std::uint32_t access, Value& out)
{
    out = Value();
    std::string key, name;
    const platform::text::CodePage codePage = systemCodePage();
    if (!codePage.toCodePage(subKey, key) || !codePage.toCodePage(valueName, name))
        return Status::NoKey;   // a name the 8-bit interface cannot express names no key

    HKEY root = HKEY_CLASSES_ROOT;
    if (where != Classes::Merged) {
        root = where == Classes::User ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
        key = "Software\\Classes\\" + key;
    }
    HKEY h = nullptr;
    LONG rc = RegOpenKeyExA(root, key.c_str(), 0, REGSAM(access), &h);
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

bool Win32Registry::mayWriteMachineClasses() const
{
    // Opened for the rights a script's import needs, and closed again: nothing is written. A
    // user's token, or an administrator's without elevation, is refused here.
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\batfile", 0, KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &h)
            != ERROR_SUCCESS
        && RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes", 0, KEY_CREATE_SUB_KEY, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

std::string Win32Registry::userImportCommand(const std::string& scriptName) const
{
    // The registry editor asks an administrator for elevation (and cannot be started without
    // it); the console importer runs with the caller's rights, which the user's classes need.
    return "reg.exe import \"" + scriptName + "\"";
}

} // namespace platform

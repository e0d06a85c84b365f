// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32text.h"

#include <windows.h>
#include <aclapi.h>
#include <shlobj.h>

#include <vector>

namespace platform::win32 {

// Converts texts between UTF-8 and UTF-16 and asks Windows for full paths, error texts, folders
// and the owner of a file. A path goes through widen and then longForm; an error text comes back
// through narrow. The functions keep no state between calls. A failed lookup shows only in the
// result: an empty text, the path unchanged, an "Error n." text or false.
std::wstring widen(const std::string& utf8)
{
    if (utf8.empty())
        return std::wstring();
    // The first call only counts. With the length given, no terminator is counted or written, so n
    // is the exact size of the result and embedded nulls survive. A length of 0 would be an error
    // to this call, hence the early return.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& wide)
{
    if (wide.empty())
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring longForm(const std::wstring& path)
{
    // Folders are limited further (12 characters for the name of a file in them).
    if (path.size() < MAX_PATH - 12 || path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0)
        return path;
    // The long form is taken as it stands: no "/", ".", ".." or doubled separator is resolved
    // there, so the system resolves them first.
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(n, L'\0');
    // With too small a buffer the call returns the size needed with the terminator, on success the
    // length without it. A full path of 300 characters gives n = 301 and got = 300; got >= n means
    // that the path grew between the calls.
    const DWORD got = n ? GetFullPathNameW(path.c_str(), n, full.data(), nullptr) : 0;
    if (got == 0 || got >= n)
        return path;
    full.resize(got);
    // The two leading separators are replaced, not kept: \\server\share\a becomes
    // \\?\UNC\server\share\a.
    if (full.size() > 2 && full[0] == L'\\' && full[1] == L'\\')
        return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() > 2 && full[1] == L':')
        return L"\\\\?\\" + full;
    return path;
}

std::wstring systemPath(const std::string& utf8) { return longForm(widen(utf8)); }

std::string describe(unsigned long error)
{
    wchar_t* buffer = nullptr;
    // The system allocates the text and stores its address in buffer, hence the cast; LocalFree
    // must release it. Inserts are ignored because a message with %1 in it would look for
    // arguments, and none are passed.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    // A code without a system text still gives something to show: 99999 becomes "Error 99999."
    return text.empty() ? "Error " + std::to_string(error) + "." : narrow(text);
}

std::wstring programFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0)
            return std::wstring();
        // A path that does not fit is cut and the buffer's size returned, so only a smaller n
        // means a whole path. Otherwise the buffer doubles: 260, 520, 1040.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring localAppData()
{
    PWSTR local = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local)) && local)
        folder = local;
    // The buffer is to be freed even when the call failed; a null pointer is accepted.
    CoTaskMemFree(local);
    return folder;
}

namespace {

// One piece of this process's token, such as its user or the default owner of what it makes.
std::vector<BYTE> tokenPart(TOKEN_INFORMATION_CLASS what)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    // Meant to fail: it only reports the size needed. If size stays 0, got below becomes false.
    GetTokenInformation(token, what, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    const bool got = size != 0 && GetTokenInformation(token, what, buffer.data(), size, &size);
    CloseHandle(token);
    if (!got)
        return {};
    return buffer;   // moved, not copied: the parts point into it
}

} // namespace

bool ownedByThisUser(const std::wstring& path)
{
    // Opened without following a link, so that it is the link's owner that counts.
    const HANDLE h = CreateFileW(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // owner will point into descriptor, so descriptor is freed only after both comparisons.
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got = GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                      nullptr, &descriptor);
    CloseHandle(h);
    if (got != ERROR_SUCCESS)
        return false;
    std::vector<BYTE> user = tokenPart(TokenUser);
    std::vector<BYTE> defaultOwner = tokenPart(TokenOwner);
    const bool ours =
        (!user.empty() && EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid))
        || (!defaultOwner.empty() && EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(defaultOwner.data())->Owner));
    LocalFree(descriptor);
    return ours;
}

} // namespace platform::win32

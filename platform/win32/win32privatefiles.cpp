// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/privatefiles.h"
#include "platform/programname.h"

#include "platform/win32/win32text.h"

#include <windows.h>

#include <cwchar>
#include <random>

namespace platform {

namespace {

HANDLE handleOf(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// A path whose attributes cannot be read, missing or barred, counts as no folder.
bool isFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

std::string recoveryFolder(const Environment& env)
{
    // Under the profile: the system gives the user's own folders to the user alone.
    const std::optional<std::string> local = env.get("LOCALAPPDATA");
    // Only an absolute path will do: "C:\Data" passes by its colon and "\\host\share" by its two
    // backslashes, while "Data" gives an empty result. The length test comes first because at(1)
    // throws on a shorter string.
    if (!local || local->size() < 3 || (local->at(1) != ':' && local->rfind("\\\\", 0) != 0))
        return {};
    std::string folder = *local;
    // Stops at three characters, so that a drive's root such as "C:\" keeps its backslash.
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder + "\\" + ProgramName + "\\Recovery";
}

// The folders are made without security attributes of their own and take their access rights from
// the parent, so the caller must name a path that lies in a private place.
bool makeOwnerOnlyFolder(const std::string& path, std::string& error)
{
    const std::wstring wide = win32::widen(path);
    if (wide.size() < 3) {
        error = "no folder is named";
        return false;
    }
    // Each missing folder on the way, from the first below the drive (or the share).
    for (std::size_t at = wide.find(L'\\', 3); ; at = wide.find(L'\\', at + 1)) {
        // For "C:\a\b" the parts are "C:\a" and then, with no backslash left, the whole path.
        const std::wstring part = at == std::wstring::npos ? wide : wide.substr(0, at);
        // Asked before creating, since making a folder that exists can fail with another error,
        // such as access denied. ERROR_ALREADY_EXISTS covers one made by another process in
        // between.
        if (!isFolder(part) && !CreateDirectoryW(part.c_str(), nullptr)
            && GetLastError() != ERROR_ALREADY_EXISTS) {
            error = win32::narrow(part) + ": " + win32::describe(GetLastError());
            return false;
        }
        if (at == std::wstring::npos)
            break;
    }
    // A plain file of that name also gives ERROR_ALREADY_EXISTS above, so the end result is
    // checked once more.
    if (!isFolder(wide)) {
        error = path + " is not a folder";
        return false;
    }
    return true;
}

// The bytes go to a new file beside the target, which is moved over it only once complete: a
// failed write leaves the old target as it was.
bool writeOwnerOnlyFile(const std::string& path, const std::string& bytes, std::string& error)
{
    const std::wstring target = win32::widen(path);
    std::random_device random;
    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    // Only a name already taken is worth another random suffix; any other error ends the loop at
    // once.
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        wchar_t suffix[32];
        swprintf(suffix, 32, L".%08x.tmp", unsigned(random()));
        temp = target + suffix;
        // Not shared while it is written; the folder's protection is the file's.
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = win32::describe(GetLastError());
        return false;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const std::size_t left = bytes.size() - done;
        // WriteFile counts in a DWORD, so a call gets at most 1 GiB: 2.5 GiB goes out as 1, 1 and
        // 0.5.
        const DWORD chunk = DWORD(left < (1u << 30) ? left : (1u << 30));
        DWORD written = 0;
        // A success that wrote nothing would otherwise repeat forever.
        ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    // Flushed before the move, so that the target's name does not come to stand for bytes still in
    // the cache.
    ok = ok && FlushFileBuffers(file);
    // Read before CloseHandle, which may change the last error.
    DWORD cause = ok ? 0 : GetLastError();
    // Must come before the move: the file was opened without sharing, and the open handle would
    // block its renaming.
    CloseHandle(file);
    if (ok && MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (ok)
        cause = GetLastError();
    error = win32::describe(cause);
    DeleteFileW(temp.c_str());
    return false;
}

bool removeOwnFile(const std::string& path)
{
    // A file already gone counts as removed.
    return DeleteFileW(win32::widen(path).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

std::vector<std::string> filesEndingIn(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((win32::widen(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const std::string name = win32::narrow(found.cFileName);
        // The name must be longer than the suffix, so a file called just ".tmp" is not listed for
        // ".tmp"; letter case matters.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::uint64_t currentProcessId() { return GetCurrentProcessId(); }

// The lock is on the file's first byte, not the file's existence: one left behind by a crash
// blocks nobody, as the system drops a lock with its process.
bool FileLock::acquire(const std::string& path, std::string& error)
{
    release();
    HANDLE file = CreateFileW(win32::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = win32::describe(GetLastError());
        return false;
    }
    OVERLAPPED at = {};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        error = GetLastError() == ERROR_LOCK_VIOLATION ? std::string("another program holds the lock")
                                                       : win32::describe(GetLastError());
        CloseHandle(file);
        return false;
    }
    m_handle = reinterpret_cast<std::intptr_t>(file);
    m_path = path;
    return true;
}

void FileLock::release()
{
    if (m_handle == invalid)
        return;
    OVERLAPPED at = {};
    UnlockFileEx(handleOf(m_handle), 0, 1, 0, &at);
    CloseHandle(handleOf(m_handle));
    DeleteFileW(win32::widen(m_path).c_str());
    m_handle = invalid;
    m_path.clear();
}

// Finds out by trying to take the lock itself, and gives it back at once if that succeeds. A lock
// this process holds through another handle counts too; a file that cannot be opened counts as not
// held.
bool FileLock::isHeld(const std::string& path)
{
    HANDLE file = CreateFileW(win32::widen(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED at = {};
    bool held = false;
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        UnlockFileEx(file, 0, 1, 0, &at);
    else
        held = GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(file);
    return held;
}

} // namespace platform

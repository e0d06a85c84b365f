// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32filesystem.h"
#include "platform/programname.h"

#include "win32text.h"

#include <windows.h>

namespace platform {

using win32::describe;
using win32::narrow;
using win32::widen;

namespace {

// Answers questions about files and folders and reads, replaces and creates whole files through
// the wide-character Windows calls. writeFile is the central path: it refuses folders and
// read-only files, writes a temporary beside the target and then swaps it in, and turns to
// writeInPlace when an existing file's folder refuses new files. createNewFile instead writes
// straight to a name that must not exist yet. Handles are closed before each method returns, and
// an error code has to be fetched before the next system call can change it.
bool isDir(const std::string& path)
{
    const DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(win32::systemPath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

std::string Win32FileSystem::currentDir() const
{
    // The first call returns the size with the terminator, the second the length without it: for
    // C:\ab, 6 and then 5. If the folder has changed to a longer one in between, got is not below
    // n and the result is empty.
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring buf(n, L'\0');
    const DWORD got = GetCurrentDirectoryW(n, buf.data());
    buf.resize(got < n ? got : 0);
    return narrow(buf);
}

bool Win32FileSystem::setCurrentDir(const std::string& dir)
{
    // The current folder belongs to the whole process, so the change reaches every thread.
    return !dir.empty() && SetCurrentDirectoryW(widen(dir).c_str());
}

bool Win32FileSystem::setCurrentDrive(const std::string& drive)
{
    // "C:" alone names the current folder of that drive.
    return drive.empty() || SetCurrentDirectoryW(widen(drive).c_str());
}

std::string Win32FileSystem::programDir() const { return narrow(win32::programFolder()); }

bool Win32FileSystem::canCreateIn(const std::string& dir) const
{
    if (dir.empty())
        return false;
    // A file of our own, made new and gone with its handle: the folder's rights, a read-only
    // share or medium all answer the same way here.
    const std::wstring probe = win32::systemPath(dir) + L"\\.quillan-probe-" + std::to_wstring(GetCurrentProcessId());
    HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // Closing the handle is also what deletes the probe file.
    CloseHandle(h);
    return true;
}

std::string Win32FileSystem::userProgramDataDir()
{
    const std::wstring local = win32::localAppData();
    if (local.empty())
        return std::string();
    const std::wstring dir = local + L"\\" + ProgramNameWide;
    // A folder that is already there counts as success. Only the last level is created, so local
    // itself must exist.
    if (!CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return std::string();
    return narrow(dir);
}

bool Win32FileSystem::exists(const std::string& path) const
{
    // Folders count as existing too, unlike in stamp() and fileSize().
    return !path.empty() && GetFileAttributesW(win32::systemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Win32FileSystem::remove(const std::string& path)
{
    return !path.empty() && DeleteFileW(win32::systemPath(path).c_str());
}

FileSystem::Stamp Win32FileSystem::stamp(const std::string& path) const
{
    Stamp s;
    WIN32_FILE_ATTRIBUTE_DATA data;
    // An empty path, a folder or a failed query gives the Stamp as it was default-constructed.
    if (path.empty() || !GetFileAttributesExW(win32::systemPath(path).c_str(), GetFileExInfoStandard, &data)
        || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return s;
    s.exists = true;
    // The high half is widened before the shift, or its bits would not fit: high 1 and low 5 give
    // 4294967301.
    s.size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // Joined in the same way, this is a count of 100-nanosecond steps since 1601.
    s.modified = std::int64_t((std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32)
                              | data.ftLastWriteTime.dwLowDateTime);
    return s;
}

namespace {

bool fileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    // Access 0 asks for no right to read or write the content, which is enough to query the
    // identity. FILE_FLAG_BACKUP_SEMANTICS is needed to open folders as well.
    HANDLE h = CreateFileW(win32::systemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return ok;
}

} // namespace

bool Win32FileSystem::sameFile(const std::string& a, const std::string& b) const
{
    BY_HANDLE_FILE_INFORMATION ia, ib;
    // Volume serial number and file index together name a file, so two hard links to it compare
    // equal though their paths differ. The order matters: ia and ib hold values only once both
    // fileIdentity calls have succeeded.
    return !a.empty() && !b.empty() && fileIdentity(a, ia) && fileIdentity(b, ib)
        && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh
        && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool Win32FileSystem::isReadOnly(const std::string& path) const
{
    const DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(win32::systemPath(path).c_str());
    // The read-only bit on a folder does not stop files being written in it, so folders are left
    // out.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) && (a & FILE_ATTRIBUTE_READONLY);
}

bool Win32FileSystem::makeWritable(const std::string& path, std::string& error)
{
    const std::wstring name = win32::systemPath(path);
    const DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(name.c_str());
    // Only the read-only bit is cleared: 0x21, read-only and archive, becomes 0x20.
    if (a == INVALID_FILE_ATTRIBUTES || !SetFileAttributesW(name.c_str(), a & ~DWORD(FILE_ATTRIBUTE_READONLY))) {
        // For an empty path no attribute call was made, so there is no system error to fetch and a
        // fixed code is used.
        error = describe(path.empty() ? ERROR_FILE_NOT_FOUND : GetLastError());
        return false;
    }
    return true;
}

bool Win32FileSystem::fileSize(const std::string& path, std::uint64_t& size) const
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    // On false, size keeps whatever value the caller had in it.
    if (path.empty() || !GetFileAttributesExW(win32::systemPath(path).c_str(), GetFileExInfoStandard, &data)
        || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool Win32FileSystem::readFile(const std::string& path, std::string& bytes, std::string& error)
{
    bytes.clear();
    // Sharing for writing lets a file be read that another program holds open for writing.
    HANDLE h = CreateFileW(win32::systemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = describe(GetLastError());
        return false;
    }
    char buf[65536];
    DWORD got = 0;
    bool ok = true;
    // At the end of the file ReadFile succeeds with got at 0, which ends the loop with ok still
    // true. After a failure bytes holds what was read up to then.
    while ((ok = ReadFile(h, buf, sizeof buf, &got, nullptr)) && got > 0)
        bytes.append(buf, got);
    if (!ok)
        error = describe(GetLastError());
    CloseHandle(h);
    return ok;
}

bool Win32FileSystem::writeFile(const std::string& path, const std::string& bytes, std::string& error)
{
    if (path.empty() || isDir(path)) {
        error = describe(path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return false;
    }
    // What the user may not write is not replaced either.
    if (isReadOnly(path)) {
        error = "the file is read-only";
        return false;
    }
    // Decides later between ReplaceFileW and MoveFileExW, and whether writing in place is possible
    // at all.
    const bool existed = GetFileAttributesW(win32::systemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    // Written beside the target and moved over it: a failure part-way leaves the old file.
    const std::wstring target = win32::systemPath(path);
    // The temporary is a file of our own, made new: a file of the user's that happens to bear
    // its name is never written over.
    std::wstring temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; h == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        temp = target + L".quillan-new" + (attempt ? L"-" + std::to_wstring(attempt) : std::wstring());
        h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name already taken is worth another try, with -1 up to -99 added; other errors
        // would come back for each name.
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD refused = GetLastError();
        // A folder that lets its files be written but forbids making new ones (a drop folder, a
        // share set so): the file itself takes the new bytes.
        if (existed && refused == ERROR_ACCESS_DENIED)
            return writeInPlace(path, bytes, error);
        error = describe(refused);
        return false;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        DWORD put = 0;
        // WriteFile takes a 32-bit count, so large texts go in pieces of at most 1 GiB: 2.5 GiB
        // takes 1, 1 and 0.5.
        const DWORD chunk = DWORD(bytes.size() - done > (1u << 30) ? (1u << 30) : bytes.size() - done);
        // A write that puts nothing counts as a failure, otherwise the loop would never end.
        ok = WriteFile(h, bytes.data() + done, chunk, &put, nullptr) && put > 0;
        done += put;
    }
    // The new bytes are flushed to the disk before the old file is given up for them.
    ok = ok && FlushFileBuffers(h);
    DWORD failure = ok ? 0 : GetLastError();
    // The temporary was opened without sharing, so it must be closed before it can be moved or
    // replace the target.
    CloseHandle(h);
    // An existing file is replaced keeping its attributes, security, streams and creation
    // time; a new one is moved into place.
    const DWORD before = existed ? GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (ok && existed
        && !ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        ok = false;
        failure = GetLastError();
    } else if (ok && existed && before != INVALID_FILE_ATTRIBUTES) {
        // Windows keeps them through the replacement; a system that does not (Wine) gets them
        // back here.
        const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        const DWORD after = GetFileAttributesW(target.c_str());
        // Only the three bits in kept are carried over: before 0x22 and after 0x20 gives 0x22, and
        // other bits stay as the replacement left them.
        if (after != INVALID_FILE_ATTRIBUTES && (after & kept) != (before & kept))
            SetFileAttributesW(target.c_str(), (after & ~kept) | (before & kept));
    } else if (ok && !existed
               && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        failure = GetLastError();
    }
    if (!ok) {
        // After a failure the temporary must not stay behind in the user's folder.
        DeleteFileW(temp.c_str());
        error = describe(failure);
    }
    return ok;
}

namespace {

// Writes all of bytes from the absolute offset at, wherever the file pointer stood; the length of
// the file is not cut, which is left to setLength.
bool writeAt(HANDLE h, std::uint64_t at, const std::string& bytes)
{
    LARGE_INTEGER position;
    position.QuadPart = LONGLONG(at);
    if (!SetFilePointerEx(h, position, nullptr, FILE_BEGIN))
        return false;
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD put = 0;
        const DWORD chunk = DWORD(bytes.size() - done > (1u << 30) ? (1u << 30) : bytes.size() - done);
        if (!WriteFile(h, bytes.data() + done, chunk, &put, nullptr) || put == 0)
            return false;
        done += put;
    }
    return true;
}

// Grows or cuts the file to length and leaves the file pointer there, so writeAt sets its own
// position afterwards.
bool setLength(HANDLE h, std::uint64_t length)
{
    LARGE_INTEGER position;
    position.QuadPart = LONGLONG(length);
    return SetFilePointerEx(h, position, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

} // namespace

// The fallback of writeFile, for an existing file only. It holds the old content in memory, writes
// over it through one exclusive handle and puts it back if a step fails.
bool Win32FileSystem::writeInPlace(const std::string& path, const std::string& bytes, std::string& error)
{
    // No other program may read a half-written file, nor write it meanwhile.
    HANDLE h = CreateFileW(win32::systemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = describe(GetLastError());
        return false;
    }
    // The old bytes, to put back should the write fail part-way.
    std::string old;
    char buf[65536];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(h, buf, sizeof buf, &got, nullptr)) && got > 0)
        old.append(buf, got);
    if (!ok) {
        error = describe(GetLastError());
        CloseHandle(h);
        return false;
    }
    // The room is taken first: a full disk then fails here, before a byte of the old content
    // is changed.
    const std::uint64_t room = bytes.size() > old.size() ? bytes.size() : old.size();
    // With 10 old bytes and 4 new ones the file stays at 10 until the new bytes are written, so
    // putting the old ones back needs no new room.
    if (!setLength(h, room)) {
        error = describe(GetLastError());
        setLength(h, old.size());
        CloseHandle(h);
        return false;
    }
    // The cut to the new length comes after the write and removes what is left of a longer old
    // text.
    if (writeAt(h, 0, bytes) && setLength(h, bytes.size()) && FlushFileBuffers(h)) {
        CloseHandle(h);
        return true;
    }
    // Kept before the restore, whose own calls would replace the error that the user should see.
    const DWORD failure = GetLastError();
    const bool restored = writeAt(h, 0, old) && setLength(h, old.size()) && FlushFileBuffers(h);
    CloseHandle(h);
    error = describe(failure);
    if (!restored)
        error += " The folder allows no new file, so the file was written in place, and its old content could not "
                 "be put back either: the file on disk is damaged. Save the text under another name.";
    return false;
}

FileSystem::Creation Win32FileSystem::createNewFile(const std::string& path, const Pieces& next, std::string& error)
{
    if (path.empty()) {
        error = describe(ERROR_PATH_NOT_FOUND);
        return Creation::Failed;
    }
    std::string bytes;
    // Joined before the file is created, so that a failure here leaves no empty file behind.
    if (!joinPieces(next, bytes))
        return Creation::Failed;
    const std::wstring target = win32::systemPath(path);
    // CREATE_NEW tests and creates in one step, so a file that another program makes first is
    // never overwritten.
    HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD failure = GetLastError();
        // A taken name is an answer of its own, and error is left unset for it.
        if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS)
            return Creation::Exists;
        error = describe(failure);
        return Creation::Failed;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        DWORD put = 0;
        const DWORD chunk = DWORD(bytes.size() - done > (1u << 30) ? (1u << 30) : bytes.size() - done);
        ok = WriteFile(h, bytes.data() + done, chunk, &put, nullptr) && put > 0;
        done += put;
    }
    const DWORD failure = ok ? 0 : GetLastError();
    CloseHandle(h);
    if (ok)
        return Creation::Created;
    // The file was made by this call, so deleting the partial one cannot remove anything of the
    // user's.
    DeleteFileW(target.c_str());
    error = describe(failure);
    return Creation::Failed;
}

} // namespace platform

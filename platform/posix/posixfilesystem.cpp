// SPDX-License-Identifier: GPL-3.0-or-later
#include "posixfilesystem.h"
#include "platform/utf8text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/memory.h"
#include "platform/posix/filesizesignal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform {

std::string PosixFileSystem::currentDir() const
{
    // getcwd keeps the path as the system has it; QDir::currentPath would clean it.
    std::string buf(4096, '\0');
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return QDir::currentPath().toStdString();
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.c_str());
}

bool PosixFileSystem::setCurrentDir(const std::string& dir)
{
    return !dir.empty() && ::chdir(dir.c_str()) == 0;
}

std::string PosixFileSystem::programDir() const
{
    return QCoreApplication::applicationDirPath().toStdString();
}

bool PosixFileSystem::exists(const std::string& path) const { return !path.empty() && QFileInfo::exists(fromUtf8(path)); }

bool PosixFileSystem::remove(const std::string& path) { return !path.empty() && ::unlink(path.c_str()) == 0; }

FileSystem::Stamp PosixFileSystem::stamp(const std::string& path) const
{
    Stamp s;
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.size = std::uint64_t(st.st_size);
    s.modified = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

bool PosixFileSystem::sameFile(const std::string& a, const std::string& b) const
{
    struct stat sa, sb;
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// The superuser may write any file; one that grants nobody the right to write is still one
// its owner meant to keep as it is.
bool readOnly(const std::string& path, const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return false;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return errno == EACCES || errno == EPERM || errno == EROFS;
    return ::geteuid() == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

bool PosixFileSystem::isReadOnly(const std::string& path) const
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && readOnly(path, st);
}

bool PosixFileSystem::makeWritable(const std::string& path, std::string& error)
{
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
        const int err = path.empty() ? ENOENT : errno;
        error = err == EPERM ? std::string("it belongs to another user, who alone may change it")
                             : describeFileError(err);
        return false;
    }
    return true;
}

namespace {

// Every byte to its end, handed on piece by piece; false (errno telling why) on a failed read.
template <typename Take>
bool readPiecesFrom(int fd, const Take& take)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        take(buf, std::size_t(n));
    }
}

bool readAllFrom(int fd, std::string& bytes)
{
    return readPiecesFrom(fd, [&bytes](const char* piece, std::size_t n) { bytes.append(piece, n); });
}

// An ordinary file opened for reading, st its status; -1 with the cause otherwise. The open
// does not block: a fifo would wait for a writer that never comes.
int openOrdinary(const std::string& path, struct stat& st, std::string& error)
{
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = describeReadError(path.empty() ? ENOENT : errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        error = folder ? describeReadError(EISDIR) : std::string("it is not an ordinary file");
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

bool PosixFileSystem::fileSize(const std::string& path, std::uint64_t& size) const
{
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = std::uint64_t(st.st_size);
    return true;
}

bool PosixFileSystem::readFile(const std::string& path, std::string& bytes, std::string& error)
{
    bytes.clear();
    struct stat st;
    const int fd = openOrdinary(path, st, error);
    if (fd < 0)
        return false;
    // Read straight into a buffer of the file's size, with no copy through a smaller one; a
    // file that grew meanwhile goes on the usual way.
    bool ok = true;
    if (st.st_size > 0) {
        const std::size_t size = std::size_t(st.st_size);
        bytes.reserve(size + 1);
        platform::preferLargePages(bytes.data(), size);
        bytes.resize(size);
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(fd, bytes.data() + got, size - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            got += std::size_t(n);
        }
        bytes.resize(got);
        ok = ok && (got < size || readAllFrom(fd, bytes));
    } else {
        ok = readAllFrom(fd, bytes);
    }
    const int saved = errno;
    ::close(fd);
    if (!ok) {
        bytes.clear();
        error = describeReadError(saved);
    }
    return ok;
}

bool PosixFileSystem::readPieces(const std::string& path, const Take& take, std::string& error)
{
    struct stat st;
    const int fd = openOrdinary(path, st, error);
    if (fd < 0)
        return false;
    const bool ok = readPiecesFrom(fd, take);
    const int saved = errno;
    ::close(fd);
    if (!ok)
        error = describeReadError(saved);
    return ok;
}

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool writeAllAt(int fd, const std::string& bytes, off_t at)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// Writes the pieces one after the other from the start of the file; the size written in
// size. False with errno set on a refused write; false with aborted set when the maker of the
// pieces gave up.
bool writePiecesAt(int fd, const FileSystem::Pieces& next, off_t& size, bool& aborted)
{
    size = 0;
    aborted = false;
    std::string piece;
    for (;;) {
        const FileSystem::Piece p = next(piece);
        if (p == FileSystem::Piece::Abort) {
            aborted = true;
            return false;
        }
        if (p == FileSystem::Piece::End)
            return true;
        if (!writeAllAt(fd, piece, size))
            return false;
        size += off_t(piece.size());
    }
}

FileSystem::Pieces onePiece(const std::string& bytes)
{
    return [&bytes, given = false](std::string& piece) mutable {
        if (given)
            return FileSystem::Piece::End;
        piece = bytes;
        given = true;
        return FileSystem::Piece::More;
    };
}

// A new file beside path, made by us alone, with mode (less the umask); -1 on failure.
int createBeside(const std::string& path, mode_t mode, std::string& created)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = path + ".";
        for (int i = 0; i < 6; ++i)
            name += letters[random() % (sizeof letters - 1)];
        name += "~";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            created = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The names of the extended attributes that list gives (the access list is one of them);
// none where the system keeps none. False when they cannot be learnt.
template <typename List>
bool attributeNames(const List& list, std::vector<std::string>& names)
{
    names.clear();
    for (;;) {
        ssize_t n = list(nullptr, 0);
        if (n < 0)
            return errno == ENOTSUP || errno == ENOSYS;
        std::string buf(std::size_t(n), '\0');
        n = n == 0 ? 0 : list(buf.data(), buf.size());
        if (n < 0 && errno == ERANGE)
            continue;
        if (n < 0)
            return false;
        buf.resize(std::size_t(n));
        for (std::size_t at = 0; at < buf.size();) {
            const std::size_t end = buf.find('\0', at);
            const std::size_t stop = end == std::string::npos ? buf.size() : end;
            if (stop > at)
                names.push_back(buf.substr(at, stop - at));
            at = stop + 1;
        }
        return true;
    }
}

bool attributeValue(const std::string& path, const std::string& name, std::string& value)
{
    for (;;) {
        ssize_t n = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (n < 0)
            return false;
        value.assign(std::size_t(n), '\0');
        n = n == 0 ? 0 : ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (n < 0 && errno == ERANGE)
            continue;
        if (n < 0)
            return false;
        value.resize(std::size_t(n));
        return true;
    }
}

// The new file gets the old one's extended attributes, its access list among them, and no
// others (a folder's default access list may have given it some). False when one of them
// cannot be given.
bool copyAttributes(const std::string& from, int to)
{
    std::vector<std::string> oldNames, newNames;
    if (!attributeNames([&](char* b, std::size_t n) { return ::listxattr(from.c_str(), b, n); }, oldNames)
        || !attributeNames([&](char* b, std::size_t n) { return ::flistxattr(to, b, n); }, newNames))
        return false;
    for (const std::string& name : newNames)
        if (std::find(oldNames.begin(), oldNames.end(), name) == oldNames.end()
            && ::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA)
            return false;
    std::string value;
    for (const std::string& name : oldNames)
        if (!attributeValue(from, name, value) || ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    return true;
}

enum class Replaced { Done, Failed, NotTheSame };

// The usual way: the new text goes into a file beside the old one, which then takes its
// place in one step. The new file gets the old one's owner, group, mode, access list and
// extended attributes; where the system does not let us give it all of them, nothing is
// written and the answer is NotTheSame, so that the file is written where it is instead.
Replaced replaceWhole(const std::string& path, const struct stat* old, const FileSystem::Pieces& next,
                      std::string& error)
{
    std::string tmp;
    const int fd = createBeside(path, old ? 0600 : 0666, tmp);
    if (fd < 0) {
        error = describeFileError(errno);
        return Replaced::Failed;
    }
    if (old) {
        const bool same = ::fchown(fd, old->st_uid, old->st_gid) == 0 && ::fchmod(fd, old->st_mode & 07777) == 0
            && copyAttributes(path, fd);
        if (!same) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return Replaced::NotTheSame;
        }
    }
    off_t size = 0;
    bool aborted = false;
    bool ok = writePiecesAt(fd, next, size, aborted) && ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0)
        return Replaced::Done;
    if (ok)
        saved = errno;
    ::unlink(tmp.c_str());
    error = aborted ? std::string() : describeFileError(saved);
    return Replaced::Failed;
}

// A file with more than one name: replacing it would leave the other names with the old
// text, so it is written where it is. A copy of the old text is made first and put back if
// the write fails; the copy is kept, and named, only when even that fails.
bool rewriteInPlace(const std::string& path, const FileSystem::Pieces& next, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = describeFileError(errno);
        return false;
    }
    std::string oldBytes;
    if (!readAllFrom(fd, oldBytes)) {
        error = describeFileError(errno);
        ::close(fd);
        return false;
    }
    std::string copy;
    const int copyFd = createBeside(path, 0600, copy);
    bool copied = copyFd >= 0 && writeAllAt(copyFd, oldBytes, 0) && ::fsync(copyFd) == 0;
    int saved = errno;
    if (copyFd >= 0)
        copied = ::close(copyFd) == 0 && copied;
    if (!copied) {
        if (copyFd >= 0)
            ::unlink(copy.c_str());
        error = describeFileError(saved);
        ::close(fd);
        return false;
    }
    off_t size = 0;
    bool aborted = false;
    if (writePiecesAt(fd, next, size, aborted) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0) {
        ::close(fd);
        ::unlink(copy.c_str());
        return true;
    }
    saved = errno;
    const bool restored = writeAllAt(fd, oldBytes, 0) && ::ftruncate(fd, off_t(oldBytes.size())) == 0
        && ::fsync(fd) == 0;
    ::close(fd);
    error = aborted ? std::string() : describeFileError(saved);
    if (restored)
        ::unlink(copy.c_str());
    else
        error += "; the old text could not be put back in full and is kept in " + copy;
    return false;
}

} // namespace

bool PosixFileSystem::writeFile(const std::string& path, const std::string& bytes, std::string& error)
{
    return writePieces(path, onePiece(bytes), error);
}

bool PosixFileSystem::writePieces(const std::string& path, const Pieces& next, std::string& error)
{
    ignoreFileSizeSignal();
    if (path.empty()) {
        error = describeFileError(ENOENT);
        return false;
    }
    // Through a link, the file it points to is the one written.
    std::string target = path;
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        error = describeFileError(errno);
        return false;
    }
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            error = describeFileError(EISDIR);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = "it is not an ordinary file";
            return false;
        }
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
        // What the user could not write where it is, a new file does not replace either.
        if (readOnly(target, st)) {
            error = "the file is read-only";
            return false;
        }
        // Other names would keep the old text; a file of another user's must stay theirs.
        if (st.st_nlink > 1 || (st.st_uid != ::geteuid() && ::geteuid() != 0))
            return rewriteInPlace(target, next, error);
    } else if (::access(folderOf(path).c_str(), F_OK) != 0) {
        error = describeFileError(errno);
        return false;
    }
    switch (replaceWhole(target, exists ? &st : nullptr, next, error)) {
    case Replaced::Done:
        return true;
    case Replaced::Failed:
        return false;
    case Replaced::NotTheSame:
        break;
    }
    return rewriteInPlace(target, next, error);
}

FileSystem::Creation PosixFileSystem::createNewFile(const std::string& path, const Pieces& next,
                                                   std::string& error)
{
    ignoreFileSizeSignal();
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return Creation::Exists;
        error = describeFileError(path.empty() ? ENOENT : errno);
        return Creation::Failed;
    }
    off_t size = 0;
    bool aborted = false;
    bool ok = writePiecesAt(fd, next, size, aborted);
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok)
        return Creation::Created;
    ::unlink(path.c_str());
    error = aborted ? std::string() : describeFileError(saved);
    return Creation::Failed;
}

std::string describeReadError(int err)
{
    switch (err) {
    case ENOENT:
        return "there is no such file";
    case EACCES:
    case EPERM:
        return "you do not have permission to read it";
    case EISDIR:
        return "it is a folder";
    case ENOTDIR:
        return "a part of the path is not a folder";
    case ENAMETOOLONG:
        return "the name is too long";
    case EIO:
        return "the disk reported an error";
    default:
        return describeFileError(err);
    }
}

std::string describeFileError(int err)
{
    switch (err) {
    case ENOSPC:
        return "the disk is full";
    case EDQUOT:
        return "your share of the disk is used up";
    case EFBIG:
        return "the file would be larger than this system lets a program write";
    case EACCES:
    case EPERM:
        return "you do not have permission to write there";
    case EROFS:
        return "the disk can only be read, not written";
    case ENOENT:
        return "the folder does not exist";
    case ENOTDIR:
        return "a part of the path is not a folder";
    case EISDIR:
        return "it is a folder";
    case ENAMETOOLONG:
        return "the name is too long";
    case EIO:
        return "the disk reported an error";
    case ETXTBSY:
    case EBUSY:
        return "the file is in use";
    default: {
        std::string text = std::strerror(err);
        if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
            text[0] = char(text[0] - 'A' + 'a');
        return text;
    }
    }
}

} // namespace platform

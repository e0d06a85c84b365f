#include "posixfilesystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/posix/filesizesignal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
QString fromUtf8(const std::string& s) { return QString::fromStdString(s); }
} // namespace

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

namespace {

bool readAllFrom(int fd, std::string& bytes)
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
        bytes.append(buf, std::size_t(n));
    }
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
    // Not blocking on the open: a fifo would wait for a writer that never comes.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = describeReadError(path.empty() ? ENOENT : errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        error = folder ? describeReadError(EISDIR) : std::string("it is not an ordinary file");
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (st.st_size > 0)
        bytes.reserve(std::size_t(st.st_size));
    const bool ok = readAllFrom(fd, bytes);
    const int saved = errno;
    ::close(fd);
    if (!ok) {
        bytes.clear();
        error = describeReadError(saved);
    }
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

// The usual way: the new text goes into a file beside the old one, which then takes its
// place in one step. The new file gets the old one's owner, group and mode where the
// system lets us give them.
bool replaceWhole(const std::string& path, const struct stat* old, const FileSystem::Pieces& next,
                  std::string& error)
{
    std::string tmp;
    const int fd = createBeside(path, old ? 0600 : 0666, tmp);
    if (fd < 0) {
        error = describeFileError(errno);
        return false;
    }
    bool ok = true;
    if (old) {
        mode_t mode = old->st_mode & 07777;
        if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
            // Not all of it is ours to give: keep the group if we may, and never carry the
            // set-id bits over to an owner they were not meant for.
            [[maybe_unused]] const int ignored = ::fchown(fd, uid_t(-1), old->st_gid);
            mode &= ~mode_t(S_ISUID | S_ISGID);
        }
        ok = ::fchmod(fd, mode) == 0;
    }
    off_t size = 0;
    bool aborted = false;
    ok = ok && writePiecesAt(fd, next, size, aborted) && ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    if (ok)
        saved = errno;
    ::unlink(tmp.c_str());
    error = aborted ? std::string() : describeFileError(saved);
    return false;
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
        if (st.st_nlink > 1)
            return rewriteInPlace(target, next, error);
    } else if (::access(folderOf(path).c_str(), F_OK) != 0) {
        error = describeFileError(errno);
        return false;
    }
    return replaceWhole(target, exists ? &st : nullptr, next, error);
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

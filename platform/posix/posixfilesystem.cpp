#include "posixfilesystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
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

bool PosixFileSystem::readFile(const std::string& path, std::string& bytes, std::string& error)
{
    bytes.clear();
    const QString name = fromUtf8(path);
    if (QFileInfo(name).isDir()) {
        error = std::strerror(EISDIR);
        return false;
    }
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString().toStdString();
        return false;
    }
    const QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        error = f.errorString().toStdString();
        return false;
    }
    bytes.assign(all.constData(), std::size_t(all.size()));
    return true;
}

bool PosixFileSystem::writeFile(const std::string& path, const std::string& bytes, std::string& error)
{
    const QString name = fromUtf8(path);
    if (path.empty() || QFileInfo(name).isDir()) {
        error = std::strerror(path.empty() ? ENOENT : EISDIR);
        return false;
    }
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly)) {
        error = f.errorString().toStdString();
        return false;
    }
    if (f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !f.commit()) {
        error = f.errorString().toStdString();
        f.cancelWriting();
        return false;
    }
    return true;
}

bool PosixFileSystem::writePieces(const std::string& path, const Pieces& next, std::string& error)
{
    const QString name = fromUtf8(path);
    if (path.empty() || QFileInfo(name).isDir()) {
        error = std::strerror(path.empty() ? ENOENT : EISDIR);
        return false;
    }
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly)) {
        error = f.errorString().toStdString();
        return false;
    }
    // Nothing is committed unless every piece was written: the old file stays otherwise.
    std::string piece;
    for (;;) {
        const Piece p = next(piece);
        if (p == Piece::Abort) {
            f.cancelWriting();
            return false;
        }
        if (p == Piece::End)
            break;
        if (f.write(piece.data(), qint64(piece.size())) != qint64(piece.size())) {
            error = f.errorString().toStdString();
            f.cancelWriting();
            return false;
        }
    }
    if (!f.commit()) {
        error = f.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace platform

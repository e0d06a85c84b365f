#pragma once
#include "platform/filesystem.h"

namespace platform {

// Files and folders on a POSIX system. There are no drives.
class PosixFileSystem : public FileSystem {
public:
    char separator() const override { return '/'; }
    std::string currentDir() const override;
    bool setCurrentDir(const std::string& dir) override;
    bool setCurrentDrive(const std::string&) override { return true; }
    std::string programDir() const override;
    bool exists(const std::string& path) const override;
    bool remove(const std::string& path) override;
    bool readFile(const std::string& path, std::string& bytes, std::string& error) override;
    bool writeFile(const std::string& path, const std::string& bytes, std::string& error) override;
    bool writePieces(const std::string& path, const Pieces& next, std::string& error) override;
};

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/filesystem.h"

namespace platform {

// Files and folders on a POSIX system. There are no drives. A write replaces the file in one
// step, the new file taking the old one's owner, group, mode, access list and extended
// attributes; where it cannot take them all, and for a file with several names (hard links) or
// of another user's, the file is written where it is, after a copy of its old text. A file the
// user may not write is never replaced. Errors are told in plain words.
class PosixFileSystem : public FileSystem {
public:
    char separator() const override { return '/'; }
    std::string currentDir() const override;
    bool setCurrentDir(const std::string& dir) override;
    bool setCurrentDrive(const std::string&) override { return true; }
    std::string programDir() const override;
    bool exists(const std::string& path) const override;
    bool remove(const std::string& path) override;
    Stamp stamp(const std::string& path) const override;
    bool sameFile(const std::string& a, const std::string& b) const override;
    bool isReadOnly(const std::string& path) const override;
    bool makeWritable(const std::string& path, std::string& error) override;
    bool readPieces(const std::string& path, const Take& take, std::string& error) override;
    bool fileSize(const std::string& path, std::uint64_t& size) const override;
    bool readFile(const std::string& path, std::string& bytes, std::string& error) override;
    bool writeFile(const std::string& path, const std::string& bytes, std::string& error) override;
    bool writePieces(const std::string& path, const Pieces& next, std::string& error) override;
    Creation createNewFile(const std::string& path, const Pieces& next, std::string& error) override;
};

// What an errno value means for a file being written, and for one being read, in words a user
// understands.
std::string describeFileError(int err);
std::string describeReadError(int err);

} // namespace platform

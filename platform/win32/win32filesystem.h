// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files and folders through the Windows API; paths are UTF-8 here and UTF-16 for the system.
// A write goes into a new file beside the old one, which then takes the old one's place with
// its attributes, security and streams (ReplaceFileW); a read-only file is refused. Where the
// folder forbids making that new file, the old one is written in place.

#include "platform/filesystem.h"

namespace platform {

class Win32FileSystem : public FileSystem {
public:
    char separator() const override { return '\\'; }
    std::string currentDir() const override;
    bool setCurrentDir(const std::string& dir) override;
    bool setCurrentDrive(const std::string& drive) override;
    std::string programDir() const override;
    bool canCreateIn(const std::string& dir) const override;
    std::string userProgramDataDir() override;
    bool exists(const std::string& path) const override;
    bool remove(const std::string& path) override;
    Stamp stamp(const std::string& path) const override;
    bool sameFile(const std::string& a, const std::string& b) const override;
    bool isReadOnly(const std::string& path) const override;
    bool makeWritable(const std::string& path, std::string& error) override;
    bool fileSize(const std::string& path, std::uint64_t& size) const override;
    bool readFile(const std::string& path, std::string& bytes, std::string& error) override;
    bool writeFile(const std::string& path, const std::string& bytes, std::string& error) override;
    Creation createNewFile(const std::string& path, const Pieces& next, std::string& error) override;

    // Writes an existing file's bytes over its old ones, where its folder forbids making the
    // file that would take its place: the room is taken before a byte changes, and a failure
    // part-way puts the old bytes back (or says that they could not be).
    bool writeInPlace(const std::string& path, const std::string& bytes, std::string& error);
};

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file system that looks like Windows from the program's side: a program folder such as
// "C:\Q", '\' between folders, files kept in memory so that tests see every byte written.

#include "platform/filesystem.h"

#include <map>
#include <set>

class WinFiles : public platform::FileSystem {
public:
    std::string dir = "C:\\Q";
    std::map<std::string, std::string> files;
    std::set<std::string> readOnly;   // writes to these paths fail
    int writes = 0;

    char separator() const override { return '\\'; }
    std::string currentDir() const override { return dir; }
    bool setCurrentDir(const std::string&) override { return true; }
    bool setCurrentDrive(const std::string&) override { return true; }
    std::string programDir() const override { return dir; }
    bool exists(const std::string& path) const override { return files.count(path) > 0; }
    bool remove(const std::string& path) override { return files.erase(path) > 0; }
    bool readFile(const std::string& path, std::string& bytes, std::string& error) override
    {
        auto it = files.find(path);
        if (it == files.end()) {
            error = "not found";
            return false;
        }
        bytes = it->second;
        return true;
    }
    bool writeFile(const std::string& path, const std::string& bytes, std::string& error) override
    {
        ++writes;
        if (readOnly.count(path)) {
            error = "Access is denied.";
            return false;
        }
        files[path] = bytes;
        return true;
    }
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's own records of which program opens which kind of file, as freedesktop.org
// desktops keep them: folders of desktop entries, of file types and of the user's choices, and
// the desktop's tools that maintain them. Paths are UTF-8. No Qt here.

#include <string>
#include <vector>

namespace platform {

class DesktopFiles {
public:
    virtual ~DesktopFiles() = default;

    // The user's data folder ($XDG_DATA_HOME, else ~/.local/share) and settings folder
    // ($XDG_CONFIG_HOME, else ~/.config); empty when there is no home to put them in.
    virtual std::string userDataDir() const = 0;
    virtual std::string userConfigDir() const = 0;
    // The system's data folders ($XDG_DATA_DIRS, else /usr/local/share and /usr/share).
    virtual std::vector<std::string> systemDataDirs() const = 0;

    // Makes the folder and the folders above it; true when it is there afterwards.
    virtual bool makeDirs(const std::string& dir) = 0;

    // Where the user's settings file at path is to be written: path itself, or, when path is a
    // symbolic link, the file the link leads to (written anew when it does not exist yet, so the
    // link stays). "" with the cause, naming path, when it must be left alone: it is read-only,
    // not an ordinary file, or a link to a file whose folder does not exist.
    virtual std::string writeTarget(const std::string& path, std::string& error) const = 0;

    // Whether the tool (xdg-mime, update-mime-database...) is on the PATH.
    virtual bool hasTool(const std::string& name) const = 0;
    // Runs the tool with its arguments (words[0] is its name), with no input and no window,
    // and waits for its end. False, with what it said, when it is missing, fails or hangs.
    virtual bool runTool(const std::vector<std::string>& words, std::string& error) = 0;
};

} // namespace platform

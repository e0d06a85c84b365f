// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/desktop.h"

namespace platform {

class Environment;

class PosixDesktopFiles : public DesktopFiles {
public:
    // env: where the XDG folders and HOME are looked up. It must outlive this object.
    explicit PosixDesktopFiles(const Environment& env);

    std::string userDataDir() const override;
    std::string userConfigDir() const override;
    std::vector<std::string> systemDataDirs() const override;
    bool makeDirs(const std::string& dir) override;
    std::string writeTarget(const std::string& path, std::string& error) const override;
    // The same, for any file.
    static std::string writeTargetOf(const std::string& path, std::string& error);
    bool hasTool(const std::string& name) const override;
    bool runTool(const std::vector<std::string>& words, std::string& error) override;

private:
    // $variable when it holds an absolute path, else home + fallback.
    std::string userDir(const char* variable, const char* fallback) const;

    const Environment& m_env;
};

} // namespace platform

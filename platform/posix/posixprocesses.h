#pragma once
#include "platform/processes.h"

namespace platform {

class PosixProcesses : public Processes {
public:
    bool start(const std::string& commandLine, const std::string& workDir, std::string& error) override;
    bool startAndWait(const std::string& commandLine, const std::string& workDir, std::string& error) override;
};

} // namespace platform

#include "posixprocesses.h"

namespace platform {

bool PosixProcesses::start(const std::string&, const std::string&, std::string& error)
{
    error = "Starting programs is not available yet.";
    return false;
}

bool PosixProcesses::startAndWait(const std::string&, const std::string&, std::string& error)
{
    error = "Starting programs is not available yet.";
    return false;
}

} // namespace platform

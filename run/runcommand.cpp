#include "runcommand.h"

namespace run {

std::string runFilePath(const std::string& folder, char separator, const std::string&)
{
    return folder + separator + "quillan.bat";
}

std::string runCommandLine(const std::string& runFile, const std::string& parameters)
{
    return runFile + " " + parameters;
}

} // namespace run

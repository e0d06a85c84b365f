#include "runcommand.h"

#include "platform/text/letters.h"

namespace run {

namespace {

const char* const RunFileName = "quillan.bat";

} // namespace

std::string runFilePath(const std::string& folder, char separator, const std::string& documentPath)
{
    const std::string usual = folder + separator + RunFileName;
    // Letter case is ignored: on Windows, and on folders mounted without case, a document
    // named QUILLAN.BAT is the same file.
    if (!documentPath.empty() && text::equalIgnoringCase(usual, documentPath))
        return folder + separator + AlternateRunFileName;
    return usual;
}

std::string commandWord(const std::string& path)
{
    // The interpreter ends a word at a blank and acts on these characters outside quotes.
    static const std::string special = " \t&()[]{}^=;!'+,`~|<>";
    if (path.empty() || path.find_first_of(special) == std::string::npos || path.front() == '"')
        return path;
    return '"' + path + '"';
}

std::string runCommandLine(const std::string& runFile, const std::string& parameters)
{
    // The parameters stay exactly as typed; an empty text leaves the line ending in the blank.
    return commandWord(runFile) + " " + parameters;
}

std::string recordingFilePath(const std::string& tempFolder, char separator)
{
    return tempFolder + separator + RunFileName;
}

std::string recorderCommandLine(const std::string& recorderProgram, const std::string& recordingFile)
{
    // The recorder takes the rest of its command line as the path: quotes would be part of it.
    return commandWord(recorderProgram) + " QUILLAN " + recordingFile;
}

} // namespace run

// SPDX-License-Identifier: GPL-3.0-or-later
#include "runcommand.h"

#include "editor/batchtext.h"

#include <random>

namespace run {

std::string runFileName(int attempt)
{
    return attempt <= 1 ? std::string("quillan.bat") : "quillan" + std::to_string(attempt) + ".bat";
}

std::string runFilePath(const std::string& folder, char separator, int attempt)
{
    return folder + separator + runFileName(attempt);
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

std::string newRunToken()
{
    // 64 random bits, as hex digits: a plain word for every interpreter and code page.
    std::random_device random;
    static const char digits[] = "0123456789ABCDEF";
    std::string token;
    for (int i = 0; i < 4; ++i) {
        unsigned bits = unsigned(random()) & 0xFFFFu;
        for (int d = 0; d < 4; ++d, bits >>= 4)
            token += digits[bits & 15u];
    }
    return token;
}

std::string endMarker(const std::string& token)
{
    return std::string(editor::EndMarker) + " " + token;
}

std::string recordingFilePath(const std::string& tempFolder, char separator, std::uint64_t token)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex(16, '0');
    for (int i = 15; i >= 0; --i, token >>= 4)
        hex[std::size_t(i)] = digits[token & 0xf];
    return tempFolder + separator + "quillan-recording-" + hex + ".bat";
}

std::string recorderCommandLine(const std::string& recorderProgram, const std::string& recordingFile)
{
    // The recorder takes the rest of its command line as the path: quotes would be part of it.
    return commandWord(recorderProgram) + " QUILLAN " + recordingFile;
}

} // namespace run

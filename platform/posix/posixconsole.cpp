// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/console.h"

#include <cstdio>

namespace platform {

namespace {
// Writes the text's bytes unchanged to stdout or stderr and flushes at once, so output does not
// wait for a full buffer.
void writeTo(std::FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}
} // namespace

void writeStandardOutput(const std::string& text) { writeTo(stdout, text); }
void writeStandardError(const std::string& text) { writeTo(stderr, text); }

} // namespace platform

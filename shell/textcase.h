#pragma once
// Comparing texts with letter case ignored, as the shell does for paths: both sides are
// upper-cased and then compared exactly. UTF-8 in, code points compared.

#include <string>

namespace shell {

// The first n characters of text, n the length of prefix in characters (all of text when it
// is shorter), equal prefix ignoring letter case.
bool startsWithIgnoringCase(const std::string& text, const std::string& prefix);

} // namespace shell

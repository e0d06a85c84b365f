// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which help topic of the batch language a place in a line asks for: the command word, the
// variable or the modifier the caret stands in or next to.

#include <QStringView>

namespace language {

// The overview of the language's topics, for a place that names none of them.
inline constexpr int LanguageTopic = 6000;

// The topic for the character at column (from 0) of line, or just before it (the caret at a
// word's end); LanguageTopic when the place names no topic.
int helpTopicAt(QStringView line, int column);

} // namespace language

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the editor may offer to complete at the caret: the labels after GOTO or CALL :, the
// built-in commands at a command position, the variables the text SETs after a %. The reader
// says where each of those places is; nothing here reads batch syntax of its own.

#include "language/reader.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace language {

struct CompletionPlace {
    enum Kind { None, Labels, Commands, Variables };
    Kind kind = None;
    int start = 0;      // column where the text a choice replaces begins
    QString typed;      // the text from start to the caret
};

// The place at column (the caret) of a line, read from the state the line before left.
CompletionPlace completionPlace(QStringView line, int column, const LineState& before = {});

// The names of the variables the text SETs (as first written, trailing blanks dropped), in the
// order of their first SET, each once (letter case ignored). lineText gives each line's text.
QStringList setVariables(const Script& script, const std::function<QString(int)>& lineText);

// The choices for a place: labels ranked as Go to Label ranks them; commands and variables that
// begin with what was typed (letter case ignored; a variable's first letter typed), commands in lower
// case unless typed in upper.
// labels and variables are the text's.
QStringList completionChoices(const CompletionPlace& place, const std::vector<Label>& labels,
                              const QStringList& variables);

// The text that replaces place.typed when choice is taken (a variable gets its closing %
// unless the text after the caret starts with one).
QString completionText(const CompletionPlace& place, const QString& choice, QStringView after);

} // namespace language

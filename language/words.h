// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The words of the batch language, in one table: the reader takes command words from it, F1
// takes help topics from it, and completion offers its words.

#include <QStringView>

namespace language {

struct BatchWord {
    enum Role : unsigned char {
        Command,   // a command built into the interpreter (the external ones are programs)
        Syntax,    // a word of a command's syntax: NOT, EXIST, IN, DO, ELSE, ENABLEDELAYEDEXPANSION ...
        Compare,   // EQU NEQ LSS LEQ GTR GEQ
        Variable,  // a dynamic variable: ERRORLEVEL, CD, DATE ...
    };
    const char* name;   // upper case
    Role role;
    int topic;          // help topic, or 0 for the language's overview
};

// Every word, in alphabetical order of name.
const BatchWord* batchWords(int* count);
// The word, letter case ignored, or null.
const BatchWord* findBatchWord(QStringView word);
// The word when it is a built-in command, or null.
const BatchWord* findCommand(QStringView word);

} // namespace language

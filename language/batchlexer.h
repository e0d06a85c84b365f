// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lexer of batch lines, for highlighting. Each line is read on its own, as the command
// interpreter reads it: a command position (after the start, "&", "|", "(", DO, ELSE or an IF
// condition) where a word may be a command, and arguments after it. One pass, no backtracking:
// its cost grows with the line and nothing else.
//
// Only the spans that are something are reported; the rest of the line (arguments, the text
// after ECHO) is plain text.

#include <QStringView>
#include <vector>

namespace language {

enum class TokenKind : unsigned char {
    Keyword,    // a command or keyword of the interpreter: ECHO, SET, IF, NOT, IN, DO, ...
    Label,      // ":name", and the target of GOTO or CALL
    Comment,    // REM and what follows it, "::" lines
    Variable,   // %1, %*, %~dp0, %NAME%, !NAME!, %%i, %%~fi
    String,     // "quoted text" outside ECHO
    Operator,   // redirection, pipes, command separators, parentheses, ==
    EchoOff,    // the "@" in front of a command
};

struct Token {
    int start;
    int length;
    TokenKind kind;
    bool operator==(const Token& o) const { return start == o.start && length == o.length && kind == o.kind; }
};

// The tokens of one line (no line break in it), in order, not overlapping. out is cleared first.
void lexLine(QStringView line, std::vector<Token>& out);
std::vector<Token> lexLine(QStringView line);

} // namespace language

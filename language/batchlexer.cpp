// SPDX-License-Identifier: GPL-3.0-or-later
#include "batchlexer.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace language {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }
// What separates words where a command is expected: the interpreter skips these too.
bool isCommandSeparator(char16_t c) { return isBlank(c) || c == u',' || c == u';' || c == u'='; }
// What ends a command word: a separator, an operator or a quote.
bool endsCommandWord(char16_t c)
{
    return isCommandSeparator(c) || c == u'&' || c == u'|' || c == u'<' || c == u'>' || c == u'(' || c == u')'
        || c == u'"';
}
// What ends an argument word.
bool endsArgument(char16_t c) { return isBlank(c) || c == u'&' || c == u'|' || c == u'<' || c == u'>'; }

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool equalsWord(QStringView s, const char* word)
{
    const std::size_t n = std::strlen(word);
    if (std::size_t(s.size()) != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (lower(s[qsizetype(i)].unicode()) != char16_t(word[i]))
            return false;
    return true;
}

bool isOneOf(QStringView s, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (equalsWord(s, w))
            return true;
    return false;
}

// The commands built into the interpreter (the external ones are programs like any other).
const std::initializer_list<const char*> Commands = {
    "assoc", "break",  "call",  "cd",     "chcp",  "chdir",  "cls",      "color", "copy",  "date",
    "del",   "dir",    "echo",  "else",   "endlocal", "erase", "exit",   "for",   "ftype", "goto",
    "if",    "md",     "mkdir", "mklink", "move",  "path",   "pause",    "popd",  "prompt", "pushd",
    "rd",    "rem",    "ren",   "rename", "rmdir", "set",    "setlocal", "shift", "start", "time",
    "title", "type",   "ver",   "verify", "vol"};

// Characters that end a command's name inside a word, as in "echo.", "cd..", "dir/w".
bool endsCommandName(char16_t c)
{
    return c == u'.' || c == u':' || c == u'/' || c == u'\\' || c == u'+' || c == u'[' || c == u']';
}

bool isModifier(char16_t c)
{
    switch (lower(c)) {
    case u'f': case u'd': case u'p': case u'n': case u'x': case u's': case u'a': case u't': case u'z':
        return true;
    default:
        return false;
    }
}

// Every part that reads a command returns where the next command starts (after "&", "|",
// "(", DO, ...), or End; run() loops over them, so a long chain of commands needs no stack.
constexpr int End = -1;

class Lexer {
public:
    Lexer(QStringView line, std::vector<Token>& out) : s(line), n(int(line.size())), out(out) {}

    void run()
    {
        int i = 0;
        while (i != End)
            i = command(i);
    }

private:
    QStringView s;
    const int n;
    std::vector<Token>& out;
    int depth = 0;                  // parentheses opened on this line
    int noPercentFrom = INT_MAX;    // no '%' at or after this position
    int noBangFrom = INT_MAX;       // no '!' at or after this position

    char16_t at(int i) const { return i < n ? s[i].unicode() : char16_t(0); }
    void add(int start, int length, TokenKind kind)
    {
        if (length <= 0)
            return;
        if (!out.empty() && (kind == TokenKind::String || kind == TokenKind::Comment)) {
            Token& last = out.back();
            if (last.kind == kind && last.start + last.length == start) {
                last.length += length;
                return;
            }
        }
        out.push_back({start, length, kind});
    }
    int skipBlanks(int i) const
    {
        while (i < n && isBlank(at(i)))
            ++i;
        return i;
    }
    int wordEnd(int i) const
    {
        while (i < n && !endsCommandWord(at(i)))
            ++i;
        return i;
    }
    int argumentEnd(int i) const
    {
        while (i < n && !endsArgument(at(i)))
            ++i;
        return i;
    }
    QStringView word(int from, int to) const { return s.mid(from, to - from); }

    // The next occurrence of c at or after from, remembering a search that failed so that no
    // part of the line is searched twice.
    int find(char16_t c, int from, int& noneFrom)
    {
        if (from >= noneFrom)
            return -1;
        const qsizetype j = s.indexOf(QChar(c), from);
        if (j < 0) {
            noneFrom = from;
            return -1;
        }
        return int(j);
    }

    // The end of a variable or parameter at i ('%' or '!'); isVariable tells whether there is
    // one. Without one the end is i, or past "%%", which is a percent sign.
    int variableEnd(int i, bool& isVariable)
    {
        isVariable = true;
        const char16_t c = at(i);
        if (c == u'!') {
            const int j = find(u'!', i + 1, noBangFrom);
            if (j > i + 1)
                return j + 1;
        } else if (c == u'%') {
            const char16_t d = at(i + 1);
            if (d == u'%') {
                // %%i, %%~fi: a FOR variable.
                const int j = i + 2;
                if (at(j) == u'~') {
                    const int end = modifiers(j + 1, false);
                    if (end > j + 1)
                        return end;
                } else if (j < n && QChar(at(j)).isLetterOrNumber()) {
                    return j + 1;
                }
                isVariable = false;
                return j;
            }
            if ((d >= u'0' && d <= u'9') || d == u'*')
                return i + 2;
            if (d == u'~') {
                const int end = modifiers(i + 2, true);
                if (end > i + 2)
                    return end;
            }
            const int j = find(u'%', i + 1, noPercentFrom);
            if (j > i + 1)
                return j + 1;
        }
        isVariable = false;
        return i;
    }

    // Past a variable at i (emitted), or past the one character there.
    int variableOrChar(int i)
    {
        bool isVariable = false;
        const int end = variableEnd(i, isVariable);
        if (isVariable)
            add(i, end - i, TokenKind::Variable);
        return end > i ? end : i + 1;
    }

    // After "~": modifier letters, an optional "$NAME:", and the variable's letter (or, for a
    // parameter, its digit). Returns the end, or from when it is no such thing.
    int modifiers(int from, bool parameter) const
    {
        int j = from;
        while (j < n && isModifier(at(j)))
            ++j;
        if (at(j) == u'$') {
            int k = j + 1;
            while (k < n && at(k) != u':' && !isBlank(at(k)) && at(k) != u'%')
                ++k;
            if (at(k) == u':')
                j = k + 1;
        }
        if (parameter)
            return at(j) >= u'0' && at(j) <= u'9' ? j + 1 : from;
        // A FOR variable's letter may itself be a modifier letter: the last one then is it.
        const char16_t v = at(j);
        if (j < n && !isBlank(v) && v != u'%' && v != u'"')
            return j + 1;
        return j;
    }

    // One quoted span from i; variables inside it stand out. Returns its end.
    int string(int i)
    {
        int runStart = i;
        int j = i + 1;
        while (j < n && at(j) != u'"') {
            if (at(j) == u'%' || at(j) == u'!') {
                bool isVariable = false;
                const int end = variableEnd(j, isVariable);
                if (isVariable) {
                    add(runStart, j - runStart, TokenKind::String);
                    add(j, end - j, TokenKind::Variable);
                    runStart = end;
                }
                j = end > j ? end : j + 1;
                continue;
            }
            ++j;
        }
        if (j < n)
            ++j;   // the closing quote
        add(runStart, j - runStart, TokenKind::String);
        return j;
    }

    // Redirection at i ('<' or '>', or a handle's digit before '>'); returns its end.
    int redirection(int i)
    {
        int j = i;
        if (at(j) >= u'0' && at(j) <= u'9')
            ++j;
        if (at(j) == u'>' && at(j + 1) == u'>')
            j += 2;
        else
            ++j;
        if (at(j) == u'&' && at(j + 1) >= u'0' && at(j + 1) <= u'9')
            j += 2;
        add(i, j - i, TokenKind::Operator);
        return j;
    }

    bool startsRedirection(int i) const
    {
        const char16_t c = at(i);
        if (c == u'<' || c == u'>')
            return true;
        return c >= u'0' && c <= u'9' && at(i + 1) == u'>' && (i == 0 || isBlank(at(i - 1)));
    }

    // "&", "&&", "|", "||" at i: the operator; a new command follows.
    int separator(int i)
    {
        const int len = at(i + 1) == at(i) ? 2 : 1;
        add(i, len, TokenKind::Operator);
        return i + len;
    }

    // The ")" of a block opened on this line; after it ELSE, an operator or a redirection may
    // follow, which the command position reads.
    int closeParenthesis(int i)
    {
        add(i, 1, TokenKind::Operator);
        --depth;
        return i + 1;
    }

    // Arguments up to the end of the command.
    int arguments(int i)
    {
        while (i < n) {
            const char16_t c = at(i);
            if (c == u'&' || c == u'|')
                return separator(i);
            if (c == u')' && depth > 0)
                return closeParenthesis(i);
            if (startsRedirection(i))
                i = redirection(i);
            else if (c == u'"')
                i = string(i);
            else if (c == u'%' || c == u'!')
                i = variableOrChar(i);
            else if (c == u'^')
                i += 2;
            else
                ++i;
        }
        return End;
    }

    // One argument word (of IF and FOR); stops before "==" when asked. Returns its end.
    int argument(int i, bool stopAtEquals)
    {
        while (i < n && !endsArgument(at(i))) {
            const char16_t c = at(i);
            if ((stopAtEquals && c == u'=' && at(i + 1) == u'=') || (c == u')' && depth > 0))
                break;
            if (c == u'"')
                i = string(i);
            else if (c == u'%' || c == u'!')
                i = variableOrChar(i);
            else if (c == u'^')
                i = std::min(i + 2, n);
            else
                ++i;
        }
        return i;
    }

    // The text after ECHO: plain, but variables expand and operators outside quotes end it.
    int echoText(int i)
    {
        bool quoted = false;
        while (i < n) {
            const char16_t c = at(i);
            if (c == u'"') {
                quoted = !quoted;
                ++i;
            } else if (c == u'%' || c == u'!') {
                i = variableOrChar(i);
            } else if (quoted) {
                ++i;
            } else if (c == u'^') {
                i += 2;
            } else if (c == u'&' || c == u'|') {
                return separator(i);
            } else if (c == u')' && depth > 0) {
                return closeParenthesis(i);
            } else if (startsRedirection(i)) {
                i = redirection(i);
            } else {
                ++i;
            }
        }
        return End;
    }

    int echo(int i)
    {
        // ECHO ON and ECHO OFF switch; anything else is text.
        const int a = skipBlanks(i);
        const int b = wordEnd(a);
        if (a > i && b > a && isOneOf(word(a, b), {"on", "off"}) && skipBlanks(b) >= n) {
            add(a, b - a, TokenKind::Keyword);
            return End;
        }
        return echoText(i);
    }

    int jumpTarget(int i)
    {
        const int a = skipBlanks(i);
        const int b = argumentEnd(a);
        add(a, b - a, TokenKind::Label);
        return arguments(b);
    }

    int ifCommand(int i)
    {
        i = skipBlanks(i);
        int e = argumentEnd(i);
        if (equalsWord(word(i, e), "/i")) {
            add(i, e - i, TokenKind::Keyword);
            i = skipBlanks(e);
            e = argumentEnd(i);
        }
        if (equalsWord(word(i, e), "not")) {
            add(i, e - i, TokenKind::Keyword);
            i = skipBlanks(e);
            e = argumentEnd(i);
        }
        if (isOneOf(word(i, e), {"exist", "defined", "errorlevel", "cmdextversion"})) {
            add(i, e - i, TokenKind::Keyword);
            return argument(skipBlanks(e), false);
        }
        i = skipBlanks(argument(i, true));
        if (at(i) == u'=' && at(i + 1) == u'=') {
            add(i, 2, TokenKind::Operator);
            i = skipBlanks(i + 2);
        } else {
            e = argumentEnd(i);
            if (!isOneOf(word(i, e), {"equ", "neq", "lss", "leq", "gtr", "geq"}))
                return arguments(i);
            add(i, e - i, TokenKind::Keyword);
            i = skipBlanks(e);
        }
        return argument(i, false);
    }

    int forCommand(int i)
    {
        for (;;) {
            i = skipBlanks(i);
            if (at(i) == u'/') {
                const int e = argumentEnd(i);
                add(i, e - i, TokenKind::Keyword);
                i = e;
            } else if (at(i) == u'"') {
                i = string(i);
            } else if (at(i) == u'%') {
                break;
            } else if (i < n && !endsArgument(at(i)) && at(i) != u'(') {
                i = argumentEnd(i);   // the root folder of FOR /R
            } else {
                return arguments(i);
            }
        }
        bool isVariable = false;
        const int v = variableEnd(i, isVariable);
        if (!isVariable)
            return arguments(i);
        add(i, v - i, TokenKind::Variable);
        i = skipBlanks(v);
        int e = argumentEnd(i);
        if (!equalsWord(word(i, e), "in"))
            return arguments(i);
        add(i, e - i, TokenKind::Keyword);
        i = skipBlanks(e);
        if (at(i) != u'(')
            return arguments(i);
        add(i, 1, TokenKind::Operator);
        ++i;
        // The set, up to its closing parenthesis.
        while (i < n && at(i) != u')') {
            if (at(i) == u'"')
                i = string(i);
            else if (at(i) == u'%' || at(i) == u'!')
                i = variableOrChar(i);
            else if (at(i) == u'^')
                i += 2;
            else
                ++i;
        }
        if (i >= n)
            return End;
        add(i, 1, TokenKind::Operator);
        i = skipBlanks(i + 1);
        e = argumentEnd(i);
        if (!equalsWord(word(i, e), "do"))
            return arguments(i);
        add(i, e - i, TokenKind::Keyword);
        return e;
    }

    // A command position at i.
    int command(int i)
    {
        while (i < n && isCommandSeparator(at(i)))
            ++i;
        if (i < n && at(i) == u'@') {
            const int a = i;
            while (i < n && at(i) == u'@')
                ++i;
            add(a, i - a, TokenKind::EchoOff);
            while (i < n && isCommandSeparator(at(i)))
                ++i;
        }
        if (i >= n)
            return End;
        const char16_t c = at(i);
        if (c == u':') {
            if (at(i + 1) == u':') {
                add(i, n - i, TokenKind::Comment);
                return End;
            }
            int e = i + 1;
            while (e < n && !isBlank(at(e)))
                ++e;
            add(i, e - i, TokenKind::Label);
            // The interpreter passes over what follows a label.
            const int rest = skipBlanks(e);
            add(rest, n - rest, TokenKind::Comment);
            return End;
        }
        if (c == u'(') {
            add(i, 1, TokenKind::Operator);
            ++depth;
            return i + 1;
        }
        if (c == u')')
            return depth > 0 ? closeParenthesis(i) : arguments(i);
        if (c == u'&' || c == u'|')
            return separator(i);
        if (c == u'<' || c == u'>') {
            // Redirection before the command: its target, then the command.
            return argument(skipBlanks(redirection(i)), false);
        }
        if (c == u'"' || c == u'%' || c == u'!')
            return arguments(i);
        const int e = wordEnd(i);
        int nameEnd = i;
        while (nameEnd < e && !endsCommandName(at(nameEnd)))
            ++nameEnd;
        const QStringView name = word(i, nameEnd);
        if (!isOneOf(name, Commands))
            return arguments(e);
        if (equalsWord(name, "rem")) {
            add(i, n - i, TokenKind::Comment);
            return End;
        }
        add(i, nameEnd - i, TokenKind::Keyword);
        if (equalsWord(name, "echo"))
            return echo(nameEnd);
        if (equalsWord(name, "goto"))
            return jumpTarget(nameEnd);
        if (equalsWord(name, "call")) {
            const int a = skipBlanks(nameEnd);
            return at(a) == u':' ? jumpTarget(a) : a;
        }
        if (equalsWord(name, "if"))
            return ifCommand(nameEnd);
        if (equalsWord(name, "for"))
            return forCommand(nameEnd);
        if (equalsWord(name, "else"))
            return nameEnd;
        return arguments(nameEnd);
    }
};

} // namespace

void lexLine(QStringView line, std::vector<Token>& out)
{
    out.clear();
    Lexer(line, out).run();
}

std::vector<Token> lexLine(QStringView line)
{
    std::vector<Token> out;
    lexLine(line, out);
    return out;
}

} // namespace language

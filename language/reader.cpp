// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader.h"

#include "words.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

namespace language {

namespace {

// Turns batch text, line by line, into tokens, facts and the state the next line starts with. A
// Reader takes one line: run() first finishes what the line before left open, then calls command()
// until a part returns End. Script keeps an Entry for a line that holds something or changes the
// state, in line order, so a line without one ends in the state of the nearest entry above. Lines
// are read when a question needs them, through readUpTo, and after an edit replaceLines reads on
// until the state matches the old one.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }
// What the interpreter skips between a command's words: blanks, and , ; =
bool isDelimiter(char16_t c) { return isBlank(c) || c == u',' || c == u';' || c == u'='; }
// The caret and the quote are not among these: what they do depends on the place, so the parts
// that read text handle them themselves.
bool isSpecial(char16_t c)
{
    return c == u'&' || c == u'|' || c == u'<' || c == u'>' || c == u'(' || c == u')';
}
// What ends a command word: a delimiter, a special character or a quote.
bool endsCommandWord(char16_t c) { return isDelimiter(c) || isSpecial(c) || c == u'"'; }
// Characters that end a command's name inside a word, as in "echo.", "cd..", "dir/w", "goto:x".
bool endsCommandName(char16_t c)
{
    return c == u'.' || c == u':' || c == u'/' || c == u'\\' || c == u'+' || c == u'[' || c == u']';
}
// Where cmd ends the name of a label line.
bool endsLabelName(char16_t c) { return isBlank(c) || isSpecial(c) || c == u'+' || c == u':' || c == u'"'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Folds A to Z alone, which is enough for the plain words of the language: 'G' (71) becomes 'g'
// (103).
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// The lengths must agree, so "got" does not match "goto". The word has to be plain ASCII, since
// its bytes are compared one by one with UTF-16 units.
bool same(QStringView s, const char* word)
{
    const std::size_t n = std::strlen(word);
    if (std::size_t(s.size()) != n)
        return false;
    for (std::size_t k = 0; k < n; ++k)
        if (lower(s[qsizetype(k)].unicode()) != lower(char16_t(word[k])))
            return false;
    return true;
}

// One of these letters may also be the name of a FOR variable; modifiers() decides which it is by
// what comes after it.
bool isModifier(char16_t c)
{
    switch (lower(c)) {
    case u'f': case u'd': case u'p': case u'n': case u'x': case u's': case u'a': case u't': case u'z':
        return true;
    default:
        return false;
    }
}

// Two bits hold the kind of one level, from the lowest bits up: level 3 has bits 6 and 7. The old
// bits are cleared first, or they would mix with the new kind. Blocks from level 16 on are counted
// in the depth, but their kind is not kept.
void setKind(LineState& st, int level, BlockKind kind)
{
    if (level < 0 || level >= 16)
        return;
    st.kinds &= ~(std::uint32_t(3) << (2 * level));
    st.kinds |= std::uint32_t(kind) << (2 * level);
}

// Every part that reads a command returns where the next command position starts (after & | (
// DO ...), or End; the loop in run() goes over them, so a long chain of commands needs no stack.
constexpr int End = -1;

// What variableEnd finds. It holds columns of the line and no text, so a caller can look for a
// variable and drop the result without emitting anything.
struct Var {
    VariableKind kind = VariableKind::None;
    VariableEdit edit = VariableEdit::None;
    int nameStart = 0, nameLength = 0, editStart = 0, editLength = 0;
};

// Reads one line once and is then done with. tokens and facts may each be null; full adds the
// facts that Script's index does not keep: variable reads, comments, calls, control commands, IFs
// and SETs.
class Reader {
public:
    // full counts only when there are facts to fill, so the parts below may test full alone before
    // they write through facts.
    Reader(QStringView line, const LineState& before, std::vector<Token>* tokens, LineFacts* facts, bool full)
        : s(line), n(int(line.size())), st(before), tokens(tokens), facts(facts), full(full && facts)
    {
    }

    // Records in *e what is expected at the end of the line (the text before a caret).
    void expectAtEnd(Expected* e) { expect = e; }

    LineState run()
    {
        // What the line before left is taken out of the state at once, so that it serves this line
        // alone. If the line turns out blank while a command is due, command() puts it back, and a
        // DO thus still finds its command below a blank line.
        const Carry carry = st.carry;
        st.carry = Carry::None;
        m_due = st.pendingAny;
        m_opens = st.pending;
        m_conditional = st.pendingAny;
        st.pendingAny = false;
        st.pending = BlockKind::Plain;
        // A label is looked for at the start of a fresh line. After a caret, or inside a FOR's
        // set, a colon there begins no label.
        m_first = carry == Carry::None && !st.inForSet;
        int i = 0;
        // A set left open comes before the rest. forSetRest sets the flag again when the set does
        // not close on this line either.
        if (st.inForSet) {
            st.inForSet = false;
            i = forSetRest(0);
            while (i != End)
                i = command(i);
            return st;
        }
        switch (carry) {
        case Carry::Comment:
            comment(0, CommentFact::Rem);
            return st;
        case Carry::GotoTarget:
            // The command word stands on the line before, so it has no column here and 0 is given
            // for it.
            i = jumpTarget(0, Jump::Goto, 0);
            break;
        case Carry::CallTarget:
            i = jumpTarget(0, Jump::Call, 0);
            break;
        case Carry::Arguments:
            i = arguments(0);
            break;
        case Carry::Command:
        case Carry::None:
            break;
        }
        while (i != End)
            i = command(i);
        return st;
    }

private:
    QStringView s;
    const int n;
    LineState st;
    std::vector<Token>* tokens;
    LineFacts* facts;
    const bool full;
    int noPercentFrom = INT_MAX;   // no '%' at or after this position
    int noBangFrom = INT_MAX;      // no '!' at or after this position
    bool m_due = false;            // a command is due (after DO, an IF condition, ELSE)
    BlockKind m_opens = BlockKind::Plain;   // what a "(" at the next command position opens
    bool m_conditional = false;    // the rest of the line runs only on a condition
    bool m_first = true;           // at the line's first command position
    bool m_forBody = false;        // past a DO on this line
    Token m_spare;                 // what add() hands back when no token is kept
    Expected* expect = nullptr;    // what is expected at the end, when asked

    static bool isWordChar(char16_t c)
    {
        return QChar(c).isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u'$' || c == u'#';
    }
    // Whether the text from i to the end is one word of letters, digits and the marks names hold.
    bool wordToEnd(int i) const
    {
        for (int k = i; k < n; ++k)
            if (!isWordChar(at(k)))
                return false;
        return true;
    }
    // A later call replaces an earlier one, so the last thing the reading comes to is the answer.
    // expect must not be null; the callers test it.
    void expectHere(Expected::Kind kind, int start)
    {
        expect->kind = kind;
        expect->start = start;
    }
    // A word of syntax (or a switch) may begin at i.
    void keywordAt(int i)
    {
        // After "if n" the caret follows the n: i is at the n, the word reaches the end, and
        // syntax is expected from i on. A '/' is no word character, so for a switch the test
        // starts one further.
        if (expect && i <= n && (i == n || QChar(at(i)).isLetter() || at(i) == u'/')
            && wordToEnd(at(i) == u'/' ? i + 1 : i))
            expectHere(Expected::Keyword, i);
    }

    // Gives 0 outside the line, so callers look a character or two ahead or behind without testing
    // bounds; 0 is neither a blank nor a mark they look for.
    char16_t at(int i) const { return i >= 0 && i < n ? s[i].unicode() : char16_t(0); }
    QStringView word(int from, int to) const { return s.mid(from, to - from); }

    // The token comes back to be filled in further. When tokens are not kept, or the span is
    // empty, m_spare takes the writes instead, so callers need no test. The reference points into
    // the vector and holds until the next add().
    Token& add(int start, int length, TokenKind kind)
    {
        if (!tokens || length <= 0)
            return m_spare = Token{};
        // Strings or comments that touch become one token: "a""b" is read as two spans of 3
        // characters and kept as one of 6.
        if (!tokens->empty() && (kind == TokenKind::String || kind == TokenKind::Comment)) {
            Token& last = tokens->back();
            if (last.kind == kind && last.start + last.length == start) {
                last.length += length;
                return last;
            }
        }
        Token t;
        t.start = start;
        t.length = length;
        t.kind = kind;
        tokens->push_back(t);
        return tokens->back();
    }

    // A command runs on a condition when something before it on its line says so, or when a block
    // around it belongs to an IF, an ELSE or a FOR. A bare block does not count, and levels from
    // 16 on have no kind to look at.
    bool conditionalHere() const
    {
        if (m_conditional)
            return true;
        for (int level = 0; level < std::min(st.depth, 16); ++level)
            if (st.kindAt(level) != BlockKind::Plain)
                return true;
        return false;
    }

    int skipBlanks(int i) const
    {
        while (i < n && isBlank(at(i)))
            ++i;
        return i;
    }
    // Blanks and , ; but not '=', which IF compares with.
    int skipSeparators(int i) const
    {
        while (i < n && (isBlank(at(i)) || at(i) == u',' || at(i) == u';'))
            ++i;
        return i;
    }
    int skipDelimiters(int i) const
    {
        while (i < n && isDelimiter(at(i)))
            ++i;
        return i;
    }
    int wordEnd(int i) const
    {
        while (i < n && !endsCommandWord(at(i)))
            ++i;
        return i;
    }
    // A plain word: up to a blank or a special character.
    int plainWordEnd(int i) const
    {
        while (i < n && !isBlank(at(i)) && !isSpecial(at(i)))
            ++i;
        return i;
    }

    // noneFrom remembers that no such character lies from there on, so later searches answer at
    // once. Without it a line with many lone marks would be searched to its end for each of them.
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

    // After "~": modifier letters, an optional "$NAME:", and the variable's letter (or, for a
    // parameter, its digit). Returns the end, or from when it is no such thing.
    int modifiers(int from, bool parameter) const
    {
        int j = from;
        while (j < n && isModifier(at(j)))
            ++j;
        // The part counts only with its colon. In %~$PATH:1, k stops at the colon and j moves on
        // to the 1. Without the colon j stays at the $, which is no digit, and a parameter is
        // refused.
        if (at(j) == u'$') {
            int k = j + 1;
            while (k < n && at(k) != u':' && !isBlank(at(k)) && at(k) != u'%')
                ++k;
            if (at(k) == u':')
                j = k + 1;
        }
        if (parameter)
            return isDigit(at(j)) ? j + 1 : from;
        // A FOR variable's letter may itself be a modifier letter: the last one then is it.
        const char16_t v = at(j);
        if (j < n && !isBlank(v) && v != u'%' && v != u'"')
            return j + 1;
        if (j > from && isModifier(at(j - 1)))
            return j;
        return from;
    }

    // The name and edit of %name...% or !name...! between open+1 and close.
    void nameAndEdit(int from, int close, Var& v) const
    {
        // In %NAME:~0,3% from is 1 and close is 10: the colon is at 5, the name is 4 long, and the
        // edit starts at 5 and is 5 long. With neither "~" after the colon nor a '=' behind it,
        // the colon stays in the name.
        int colon = from;
        while (colon < close && at(colon) != u':')
            ++colon;
        v.nameStart = from;
        v.nameLength = colon - from;
        if (colon < close) {
            bool replace = false;
            for (int k = colon + 1; k < close; ++k)
                if (at(k) == u'=')
                    replace = true;
            if (at(colon + 1) == u'~') {
                v.edit = VariableEdit::Substring;
            } else if (replace) {
                v.edit = VariableEdit::Replace;
            } else {
                v.nameLength = close - from;   // a colon in the name
                return;
            }
            v.editStart = colon;
            v.editLength = close - colon;
        }
    }

    // The end of a variable or parameter at i ('%' or '!'); v.kind None when there is none. Without
    // one the end is i, or past "%%", which is a percent sign.
    int variableEnd(int i, Var& v)
    {
        v = Var{};
        const char16_t c = at(i);
        if (c == u'!') {
            const int j = find(u'!', i + 1, noBangFrom);
            // In "!!" the second mark is at i + 1 with no name between. The first is then plain
            // text, and the second may still open a variable.
            if (j > i + 1) {
                v.kind = VariableKind::Delayed;
                nameAndEdit(i + 1, j, v);
                return j + 1;
            }
            return i;
        }
        if (c != u'%')
            return i;
        const char16_t d = at(i + 1);
        // The order of these tests matters. "%%" comes first, then the forms that need no closing
        // percent sign, and a name up to the next percent sign last; tried earlier, that would
        // take in the text between two parameters, as in "%1 and %2".
        if (d == u'%') {
            const int j = i + 2;
            if (at(j) == u'~') {
                const int end = modifiers(j + 1, false);
                if (end > j + 1) {
                    v.kind = VariableKind::ForVariable;
                    v.edit = VariableEdit::Modifiers;
                    v.editStart = j;
                    v.editLength = end - 1 - j;
                    v.nameStart = end - 1;
                    v.nameLength = 1;
                    return end;
                }
            } else if (j < n && QChar(at(j)).isLetterOrNumber()) {
                v.kind = VariableKind::ForVariable;
                v.nameStart = j;
                v.nameLength = 1;
                return j + 1;
            }
            return j;   // "%%": a percent sign
        }
        // One digit is the whole name: %10 is parameter 1 followed by the text 0.
        if (isDigit(d) || d == u'*') {
            v.kind = d == u'*' ? VariableKind::AllParameters : VariableKind::Parameter;
            v.nameStart = i + 1;
            v.nameLength = 1;
            return i + 2;
        }
        if (d == u'~') {
            const int end = modifiers(i + 2, true);
            // For %~dp0 at column 0, modifiers() starts at 2, passes d and p and returns 5. The
            // edit "~dp" starts at 1 and is 3 long, and the name 0 is at 4.
            if (end > i + 2) {
                v.kind = VariableKind::Parameter;
                v.edit = VariableEdit::Modifiers;
                v.editStart = i + 1;
                v.editLength = end - 2 - i;
                v.nameStart = end - 1;
                v.nameLength = 1;
                return end;
            }
        }
        // A name needs its closing percent sign on the same line. Without one, or with nothing
        // between, i comes back and the caller steps over the sign as text.
        const int j = find(u'%', i + 1, noPercentFrom);
        if (j > i + 1) {
            v.kind = VariableKind::Environment;
            nameAndEdit(i + 1, j, v);
            return j + 1;
        }
        if (j < 0 && expect && wordToEnd(i + 1))
            expectHere(Expected::Variable, i + 1);   // a name being typed after an open %
        return i;
    }

    void emitVariable(int i, int end, const Var& v, bool inForHeader = false)
    {
        // Between exclamation marks a name is a variable only once a SETLOCAL read before has
        // turned delayed expansion on. Otherwise it is still recorded, but marked, so that styleOf
        // can leave it plain.
        const bool inactive = v.kind == VariableKind::Delayed && st.delayed != DelayedExpansion::Enabled;
        if (tokens) {
            Token& t = add(i, end - i, TokenKind::Variable);
            t.variable = v.kind;
            t.edit = v.edit;
            t.inactive = inactive;
            t.nameStart = v.nameStart;
            t.nameLength = v.nameLength;
            t.editStart = v.editStart;
            t.editLength = v.editLength;
        }
        if (full) {
            VariableRead r;
            r.kind = v.kind;
            r.edit = v.edit;
            r.name = s.mid(v.nameStart, v.nameLength).toString();
            r.column = i;
            r.length = end - i;
            r.depth = st.depth;
            r.inactive = inactive;
            r.inForHeader = inForHeader;
            // m_forBody covers what follows DO on this line, the state covers FOR blocks that are
            // open around it. A variable in the header is kept out of both.
            r.inForBody = !inForHeader && (m_forBody || st.inForBody());
            facts->reads.push_back(std::move(r));
        }
    }

    // Past a variable at i (emitted), or past the one character there.
    int variableOrChar(int i)
    {
        Var v;
        const int end = variableEnd(i, v);
        if (v.kind != VariableKind::None)
            emitVariable(i, end, v);
        // variableEnd gives i when nothing is there; the step of one keeps the callers' loops from
        // standing still.
        return end > i ? end : i + 1;
    }

    // One quoted span from i; variables inside it stand out. Returns its end.
    int string(int i)
    {
        // The string is cut at each variable: "a%B%c" with its quotes gives a string of 2, a
        // variable of 3 and a string of 2. add() drops an empty run, as between two variables that
        // touch.
        int runStart = i;
        int j = i + 1;
        while (j < n && at(j) != u'"') {
            if (at(j) == u'%' || at(j) == u'!') {
                Var v;
                const int end = variableEnd(j, v);
                if (v.kind != VariableKind::None) {
                    add(runStart, j - runStart, TokenKind::String);
                    emitVariable(j, end, v);
                    runStart = end;
                }
                j = end > j ? end : j + 1;
                continue;
            }
            ++j;
        }
        // Without a closing quote the string takes the rest of the line, so an & or a ) in it ends
        // nothing. The column of the open quote is kept as a fact.
        if (j < n)
            ++j;   // the closing quote
        else if (facts)
            facts->openQuote = i;
        add(runStart, j - runStart, TokenKind::String);
        return j;
    }

    bool startsRedirection(int i) const
    {
        const char16_t c = at(i);
        if (c == u'<' || c == u'>')
            return true;
        if (!isDigit(c) || (at(i + 1) != u'>' && at(i + 1) != u'<'))
            return false;
        // The digit is a handle only where a word could begin: "echo a 2>x" redirects handle 2,
        // while in "echo a2>x" the 2 is text and the redirection starts at the '>'.
        const char16_t before = at(i - 1);
        return i == 0 || isDelimiter(before) || isSpecial(before);
    }

    // Redirection at i ('<' or '>', or a handle's digit before it); returns its end.
    int redirection(int i)
    {
        // "2>&1" gives one token of 4 with handle 2 and toHandle 1; -1 stands for a handle that is
        // not written. The name of a file is not part of the token: arguments() reads on over it,
        // and at a command position redirectionTarget() does.
        int j = i;
        signed char handle = -1;
        if (isDigit(at(j)))
            handle = static_cast<signed char>(at(j++) - u'0');
        bool append = false;
        if (at(j) == u'>' && at(j + 1) == u'>') {
            append = true;
            j += 2;
        } else {
            ++j;
        }
        signed char toHandle = -1;
        if (at(j) == u'&' && isDigit(at(j + 1))) {
            toHandle = static_cast<signed char>(at(j + 1) - u'0');
            j += 2;
        }
        Token& t = add(i, j - i, TokenKind::Redirection);
        t.handle = handle;
        t.toHandle = toHandle;
        t.append = append;
        return j;
    }

    // The file a redirection names, at a command position (so that it is not taken for the command).
    int redirectionTarget(int i)
    {
        i = skipBlanks(i);
        while (i < n && !isBlank(at(i)) && !isSpecial(at(i))) {
            const char16_t c = at(i);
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

    // "&", "&&", "|", "||" at i: a new command follows.
    int separator(int i)
    {
        // "&&" and "||" make the rest of the line conditional. A single sign does not, yet it
        // leaves the mark as it was, since what follows "if x a & b" still hangs on the IF.
        const int len = at(i + 1) == at(i) ? 2 : 1;
        add(i, len, TokenKind::Operator);
        if (len == 2)
            m_conditional = true;
        // What was due has been cut off by the sign, so a "(" after it opens a plain block.
        m_opens = BlockKind::Plain;
        m_due = false;
        return i + len;
    }

    void openBlock(int i, BlockKind kind, bool forSet)
    {
        add(i, 1, TokenKind::Operator);
        if (facts) {
            BlockMark m;
            m.column = i;
            m.open = true;
            m.kind = kind;
            m.forSet = forSet;
            facts->blocks.push_back(m);
        }
        // A FOR's set holds no commands and closes in forSetRest, so it does not count in the
        // depth. Counted, it would make a ")" further on close the wrong block.
        if (!forSet) {
            setKind(st, st.depth, kind);
            ++st.depth;
        }
    }

    void closeMark(int i, BlockKind kind, bool forSet)
    {
        add(i, 1, TokenKind::Operator);
        if (facts) {
            BlockMark m;
            m.column = i;
            m.open = false;
            m.kind = kind;
            m.forSet = forSet;
            facts->blocks.push_back(m);
        }
    }

    // The ")" of an open block (or of none: stray); after it ELSE (after an IF's block), an
    // operator, a redirection.
    int closeBlock(int i, bool stray = false)
    {
        int level = 16;   // unknown: a line read without the lines before it
        BlockKind kind = BlockKind::Plain;
        if (!stray) {
            // The kind is read before the depth drops, because kindAt gives Plain from the depth
            // on. It is then cleared, so that no trace of a closed block stays in the state.
            level = st.depth - 1;
            kind = st.kindAt(level);
            setKind(st, level, BlockKind::Plain);
            --st.depth;
        }
        closeMark(i, kind, false);
        int j = skipDelimiters(i + 1);
        if (j >= n)
            return End;
        const char16_t c = at(j);
        if (c == u'&' || c == u'|')
            return separator(j);
        // Left for command(), which closes the next block on its next round.
        if (c == u')')
            return j;
        if (startsRedirection(j))
            return arguments(j);
        const int e = wordEnd(j);
        // ELSE belongs to the block of an IF. For a stray ")", and from level 16 on, the kind of
        // the block is not known, and the word is taken for ELSE as it stands.
        if ((kind == BlockKind::IfBody || level >= 16) && same(word(j, e), "else")) {
            add(j, e - j, TokenKind::Keyword);
            m_opens = BlockKind::ElseBody;
            m_due = true;
            m_conditional = true;
            return e;
        }
        return arguments(j);
    }

    // The comment from i to the end of the line.
    void comment(int i, CommentFact::Kind kind)
    {
        add(i, n - i, TokenKind::Comment);
        if (kind == CommentFact::Rem && n > 0 && at(n - 1) == u'^')
            st.carry = Carry::Comment;   // a caret at the end of a REM line goes on to the next
        if (!facts)
            return;
        if (full) {
            CommentFact c;
            c.kind = kind;
            c.column = i;
            c.length = n - i;
            c.depth = st.depth;
            facts->comments.push_back(c);
        }
        // Outside the test for full, since the index keeps the codes a comment turns off as well.
        suppression(i);
    }

    // "rem quillan: ignore CODE[,CODE]" anywhere in the comment.
    void suppression(int i)
    {
        const qsizetype at = s.indexOf(QLatin1String("quillan:"), i, Qt::CaseInsensitive);
        if (at < 0)
            return;
        // The 8 is the length of "quillan:". Blanks may follow it, and the next word has to be
        // "ignore".
        int j = skipBlanks(int(at) + 8);
        const int e = plainWordEnd(j);
        if (!same(word(j, e), "ignore"))
            return;
        j = e;
        // Blanks and commas part the codes, also several in a row: "b301, B302" gives B301 and
        // B302. The words are not checked here against any list of rules.
        while (j < n) {
            while (j < n && (isBlank(this->at(j)) || this->at(j) == u','))
                ++j;
            int k = j;
            while (k < n && !isBlank(this->at(k)) && this->at(k) != u',')
                ++k;
            if (k > j)
                facts->ignored.append(s.mid(j, k - j).toString().toUpper());
            j = k;
        }
    }

    // Arguments up to the end of the command.
    int arguments(int i)
    {
        while (i < n) {
            const char16_t c = at(i);
            if (c == u'&' || c == u'|')
                return separator(i);
            // At depth 0 a ")" among arguments is plain text, as in "echo a)", and makes no mark.
            // A stray one is noted at a command position only.
            if (c == u')' && st.depth > 0)
                return closeBlock(i);
            if (startsRedirection(i)) {
                i = redirection(i);
            } else if (c == u'"') {
                i = string(i);
            } else if (c == u'%' || c == u'!') {
                i = variableOrChar(i);
            } else if (c == u'^') {
                // A caret at the very end joins the next line to this command. Elsewhere it takes
                // the next character with it, so that "^&" does not end the command.
                if (i + 1 >= n) {
                    st.carry = Carry::Arguments;
                    return End;
                }
                i += 2;
            } else {
                ++i;
            }
        }
        return End;
    }

    // One operand of IF: up to a delimiter or special character outside quotes and variables.
    // Returns its end; its strings and variables are emitted.
    int operand(int i)
    {
        while (i < n) {
            const char16_t c = at(i);
            if (c == u'"') {
                i = string(i);
            } else if (c == u'%' || c == u'!') {
                i = variableOrChar(i);
            } else if (c == u'^') {
                i = std::min(i + 2, n);
            } else if (isDelimiter(c) || isSpecial(c)) {
                // '=' is a delimiter, so in x==y the left side ends before the first '=' and
                // ifCommand finds the operator there.
                break;
            } else {
                ++i;
            }
        }
        return i;
    }

    // The text after ECHO: plain, but variables expand and operators outside quotes end it.
    int echoText(int i)
    {
        bool quoted = false;
        int quote = -1;
        while (i < n) {
            const char16_t c = at(i);
            // A quote only switches a flag here and makes no string token. The test for quoted has
            // to come before those for the caret, the operators and the ")", because inside quotes
            // they are text.
            if (c == u'"') {
                quoted = !quoted;
                quote = i;
                ++i;
            } else if (c == u'%' || c == u'!') {
                i = variableOrChar(i);
            } else if (quoted) {
                ++i;
            } else if (c == u'^') {
                if (i + 1 >= n) {
                    st.carry = Carry::Arguments;
                    return End;
                }
                i += 2;
            } else if (c == u'&' || c == u'|') {
                return separator(i);
            } else if (c == u')' && st.depth > 0) {
                return closeBlock(i);
            } else if (startsRedirection(i)) {
                i = redirection(i);
            } else {
                ++i;
            }
        }
        if (quoted && facts)
            facts->openQuote = quote;
        return End;
    }

    int echo(int i)
    {
        // ECHO ON and ECHO OFF switch; anything else is text.
        const int a = skipBlanks(i);
        const int b = wordEnd(a);
        // a > i asks for a blank after the word, so "echo.on" is text. What follows has to end the
        // command too, so "echo on time" is text as well.
        if (a > i && b > a && (same(word(a, b), "on") || same(word(a, b), "off"))) {
            const int after = skipBlanks(b);
            const char16_t c = at(after);
            if (after >= n || c == u'&' || c == u'|' || (c == u')' && st.depth > 0) || startsRedirection(after)) {
                add(a, b - a, TokenKind::Keyword);
                return arguments(b);
            }
        }
        return echoText(i);
    }

    // The target of a GOTO or CALL from i (just after the command word).
    int jumpTarget(int i, Jump::Kind kind, int commandStart)
    {
        const int start = skipDelimiters(i);
        int j = start;
        bool computed = false;
        bool quoted = false;
        bool escaped = false;
        bool carried = false;
        while (j < n) {
            const char16_t c = at(j);
            if (quoted) {
                quoted = c != u'"';
                ++j;
            } else if (c == u'"') {
                // A quoted target is not read as a plain name; marked computed, it is passed over
                // by the features that look for its label.
                quoted = computed = true;
                ++j;
            } else if (c == u'^') {
                if (j + 1 >= n) {
                    carried = true;
                    break;
                }
                escaped = true;
                j += 2;
            } else if (isBlank(c) || isSpecial(c)) {
                // The delimiters , ; = do not end the target. It is kept whole, and targetKeys
                // gives the shorter name that may be meant as well.
                break;
            } else if (c == u'%' || c == u'!') {
                // The variable is looked at here but not emitted: the token for the whole target
                // has to come first, and its end is not known yet.
                Var v;
                const int end = variableEnd(j, v);
                if (v.kind != VariableKind::None)
                    computed = true;
                j = end > j ? end : j + 1;
            } else {
                ++j;
            }
        }
        if (carried && j == start) {
            // "goto ^": the target is the next line's first word.
            st.carry = kind == Jump::Goto ? Carry::GotoTarget : Carry::CallTarget;
            return End;
        }
        if (carried)
            computed = true;   // the rest of the name is on the next line, out of this line's sight
        // If a variable is being typed inside the target, variableEnd has noted it already, and
        // that closer answer is kept. A computed target gives no label to complete.
        if (expect && j == n && !computed && !(expect->kind == Expected::Variable && expect->start > start)) {
            // A target typed up to the end; CALL runs a label only with the colon.
            if (j > start && (kind == Jump::Goto || at(start) == u':')) {
                int from = start;
                while (from < j && at(from) == u':')
                    ++from;
                expectHere(Expected::Label, from);
                expect->jump = kind;
            } else if (j == start && kind == Jump::Goto && start > i) {
                expectHere(Expected::Label, start);
                expect->jump = kind;
            }
        }
        QString target = s.mid(start, j - start).toString();
        // The carets go and the characters they protect stay: "a^b" names the label ab.
        if (escaped) {
            QString plain;
            for (qsizetype k = 0; k < target.size(); ++k) {
                if (target[k] == u'^' && k + 1 < target.size())
                    ++k;
                plain.append(target[k]);
            }
            target = plain;
        }
        if (j > start) {
            Token& t = add(start, j - start, TokenKind::JumpTarget);
            t.computed = computed;
            if (computed && (tokens || full)) {
                // The variables inside, for their colour.
                for (int k = start; k < j;) {
                    if (at(k) == u'%' || at(k) == u'!') {
                        k = variableOrChar(k);
                    } else if (at(k) == u'"') {
                        k = string(k);
                    } else {
                        ++k;
                    }
                }
            }
        }
        // One colon is taken off for GOTO and up to two for CALL. Whether there was one is
        // remembered, since GOTO EOF without it goes to a label named EOF.
        const bool colon = target.startsWith(u':');
        if (colon)
            target.remove(0, 1);
        if (kind == Jump::Call && target.startsWith(u':'))
            target.remove(0, 1);   // "call ::name" runs :name
        if (full && kind == Jump::Call && j > start) {
            CallTarget c;
            c.kind = CallTarget::Label;
            c.name = target;
            c.column = start;
            c.length = j - start;
            c.commandColumn = commandStart;
            c.computed = computed;
            c.depth = st.depth;
            facts->calls.push_back(std::move(c));
        }
        if (facts) {
            Jump jump;
            jump.kind = kind;
            // With no name given, "goto" or "goto :", the jump is placed at the command word, so
            // that there is something to mark.
            jump.column = target.isEmpty() ? commandStart : start;
            // Only GOTO :EOF is built in; CALL :EOF looks for a label of that name.
            jump.eof = kind == Jump::Goto && colon && target.compare(QLatin1String("EOF"), Qt::CaseInsensitive) == 0;
            jump.computed = computed;
            jump.target = target;
            jump.depth = st.depth;
            // Asked before arguments() reads on: a "||" further along the line would set the mark,
            // but it does not make this jump conditional.
            jump.conditional = conditionalHere();
            facts->jumps.push_back(jump);
            if (full && kind == Jump::Goto) {
                ControlFact f;
                f.kind = jump.eof ? ControlFact::GotoEof : ControlFact::Goto;
                f.column = commandStart;
                f.depth = st.depth;
                f.conditional = jump.conditional;
                facts->controls.push_back(f);
            }
        }
        // The rest of the name begins the next line and is read there as arguments. The jump
        // recorded above is marked computed, so the first part alone is not looked up as a label.
        if (carried) {
            st.carry = Carry::Arguments;
            return End;
        }
        return arguments(j);
    }

    // Past the word at i, read as a command's name or argument is: a quoted part goes to its
    // closing quote, a caret takes the character after it; a delimiter or special character
    // ends it. Emits nothing; *computed tells whether a variable is in it.
    int skipWord(int i, bool* computed = nullptr)
    {
        bool quoted = false;
        while (i < n) {
            const char16_t c = at(i);
            if (c == u'"') {
                quoted = !quoted;
                ++i;
            } else if (c == u'%' || c == u'!') {
                Var v;
                const int end = variableEnd(i, v);
                if (v.kind != VariableKind::None && computed)
                    *computed = true;
                i = end > i ? end : i + 1;
            } else if (quoted) {
                ++i;
            } else if (c == u'^') {
                i = std::min(i + 2, n);
            } else if (isDelimiter(c) || isSpecial(c)) {
                break;
            } else {
                ++i;
            }
        }
        return i;
    }

    // Past redirections (and the files they name) from i, and the delimiters around them.
    int skipRedirections(int i)
    {
        // Follows the same rules as redirection() but emits nothing. In ">>log 2>&1 tool" it
        // passes the file log, then the handles, and returns 11, where tool starts.
        for (i = skipDelimiters(i); startsRedirection(i); i = skipDelimiters(i)) {
            if (isDigit(at(i)))
                ++i;
            i += at(i) == u'>' && at(i + 1) == u'>' ? 2 : 1;
            if (at(i) == u'&' && isDigit(at(i + 1)))
                i += 2;
            else
                i = skipWord(skipBlanks(i));
        }
        return i;
    }

    // The file or command a CALL or START runs, from i; a fact only, the tokens are left to the
    // command's own reading.
    void calledWord(int i, CallTarget::By by, int commandStart)
    {
        i = skipRedirections(i);
        bool computed = false;
        const int end = skipWord(i, &computed);
        if (end <= i)
            return;
        CallTarget c;
        c.by = by;
        c.column = i;
        c.length = end - i;
        c.commandColumn = commandStart;
        c.computed = computed;
        c.depth = st.depth;
        // The name is built without its quotes and carets, while column and length still span the
        // word as written.
        bool quoted = false;
        for (int k = i; k < end; ++k) {
            if (at(k) == u'"') {
                quoted = true;
                continue;
            }
            if (at(k) == u'^' && k + 1 < end)
                ++k;
            c.name.append(QChar(at(k)));
        }
        // An unquoted word alone is looked up as a command, cut at the characters that end a
        // command's name: for "dir/w" the word looked up is dir.
        if (!quoted) {
            int nameEnd = i;
            while (nameEnd < end && !endsCommandName(at(nameEnd)))
                ++nameEnd;
            if (findCommand(word(i, nameEnd)))
                c.kind = CallTarget::Command;
        }
        facts->calls.push_back(std::move(c));
    }

    // START's title (its first quoted word) and switches come before what it runs.
    void startTarget(int i, int commandStart)
    {
        i = skipRedirections(i);
        // In START "title" /d C:\x tool the title goes first, then the loop passes /d and its
        // value, and calledWord records tool. Each round moves on, since '/' itself ends no word.
        if (at(i) == u'"')
            i = skipRedirections(skipWord(i));
        while (at(i) == u'/') {
            const int e = skipWord(i);
            const QStringView w = word(i, e);
            i = skipRedirections(e);
            // The switches that take a value in the next word.
            if (same(w, "/d") || same(w, "/affinity") || same(w, "/node"))
                i = skipRedirections(skipWord(i));
        }
        calledWord(i, CallTarget::Start, commandStart);
    }

    int ifCommand(int i, int commandStart)
    {
        IfFact f;
        f.column = commandStart;
        f.depth = st.depth;
        i = skipSeparators(i);
        keywordAt(i);
        int e = wordEnd(i);
        // The order is fixed: /I may come first, then NOT. Each one found moves i and e to the
        // next word, so the tests below see the word that follows.
        if (same(word(i, e), "/i")) {
            add(i, e - i, TokenKind::Keyword);
            f.caseless = true;
            i = skipSeparators(e);
            keywordAt(i);
            e = wordEnd(i);
        }
        if (same(word(i, e), "not")) {
            add(i, e - i, TokenKind::Keyword);
            f.negated = true;
            i = skipSeparators(e);
            keywordAt(i);
            e = wordEnd(i);
        }
        const QStringView w = word(i, e);
        const bool errorlevel = same(w, "errorlevel");
        if (errorlevel || same(w, "exist") || same(w, "defined") || same(w, "cmdextversion")) {
            add(i, e - i, TokenKind::Keyword);
            f.form = errorlevel ? IfFact::Errorlevel
                : same(w, "exist") ? IfFact::Exist
                : same(w, "defined") ? IfFact::Defined
                                     : IfFact::CmdExtVersion;
            // "IF ERRORLEVEL = 1": DOS takes the '=' for a blank.
            const int a = skipDelimiters(e);
            const int b = operand(a);
            f.right = s.mid(a, b - a).toString();
            f.rightColumn = a;
            if (full)
                facts->ifs.push_back(f);
            // The command after the condition is left to run(). m_opens tells what a "(" there
            // opens, and m_due hands both on to the next line when this one ends here.
            m_opens = BlockKind::IfBody;
            m_due = true;
            m_conditional = true;
            return b;
        }
        const int leftEnd = operand(i);
        f.left = s.mid(i, leftEnd - i).toString();
        f.leftColumn = i;
        int j = skipSeparators(leftEnd);
        if (at(j) == u'=' && at(j + 1) == u'=') {
            int k = j + 2;
            // Further '=' signs join the operator, so that they do not stand as an empty right
            // side.
            while (at(k) == u'=')
                ++k;
            add(j, k - j, TokenKind::Operator);
            f.op = QStringLiteral("==");
            j = skipSeparators(k);
        } else {
            e = wordEnd(j);
            const QStringView op = word(j, e);
            const BatchWord* bw = findBatchWord(op);
            // Without a known comparison, or with nothing to its left, this is no condition that
            // can be read. No fact is recorded, and the rest is passed over as arguments.
            if (!bw || bw->role != BatchWord::Compare || leftEnd == i)
                return arguments(j);
            add(j, e - j, TokenKind::Operator);
            f.op = op.toString().toUpper();
            j = skipSeparators(e);
        }
        const int rightEnd = operand(j);
        f.right = s.mid(j, rightEnd - j).toString();
        f.rightColumn = j;
        if (full)
            facts->ifs.push_back(f);
        m_opens = BlockKind::IfBody;
        m_due = true;
        m_conditional = true;
        return rightEnd;
    }

    int forCommand(int i)
    {
        // Passes over what may stand before the variable, such as switches, quoted options and a
        // root folder, until a '%' begins the variable itself.
        for (;;) {
            i = skipBlanks(i);
            if (i >= n)
                return End;
            const char16_t c = at(i);
            if (c == u'/') {
                const int e = plainWordEnd(i);
                add(i, e - i, TokenKind::Keyword);
                i = e;
            } else if (c == u'"') {
                i = string(i);
            } else if (c == u'%') {
                if (at(i + 1) != u'%') {
                    // The root folder of FOR /R may be a variable: "%ROOT%", "%~dp0".
                    Var root;
                    const int end = variableEnd(i, root);
                    // A blank must follow. In "for %a in (%b)" the text from %a to the next
                    // percent sign looks like one long variable, but b comes right after it, so it
                    // is refused and %a is read below as the FOR's variable.
                    if ((root.kind == VariableKind::Environment || root.kind == VariableKind::Parameter)
                        && (end >= n || isBlank(at(end)))) {
                        emitVariable(i, end, root);
                        i = end;
                        continue;
                    }
                }
                break;
            } else if (!isSpecial(c)) {
                i = plainWordEnd(i);   // the root folder of FOR /R
            } else {
                return arguments(i);
            }
        }
        Var v;
        int end = i;
        if (at(i + 1) == u'%' && i + 2 < n && !isBlank(at(i + 2))) {
            v.kind = VariableKind::ForVariable;
            v.nameStart = i + 2;
            v.nameLength = 1;
            end = i + 3;
        } else if (i + 1 < n && !isBlank(at(i + 1)) && at(i + 1) != u'%') {
            v.kind = VariableKind::ForVariable;   // the command line's %a
            v.nameStart = i + 1;
            v.nameLength = 1;
            end = i + 2;
        } else {
            return arguments(i);
        }
        // Emitted by hand rather than found by variableEnd, and marked as the header's, so that
        // the place that defines the variable can be told from those that use it.
        emitVariable(i, end, v, true);
        i = skipBlanks(end);
        if (i > end)
            keywordAt(i);
        int e = wordEnd(i);
        if (!same(word(i, e), "in"))
            return arguments(i);
        add(i, e - i, TokenKind::Keyword);
        i = skipBlanks(e);
        if (at(i) != u'(')
            return arguments(i);
        // Marked as a set, so the depth stays as it is, and the rest may go on over the lines
        // below.
        openBlock(i, BlockKind::Plain, true);
        return forSetRest(i + 1);
    }

    // The rest of a FOR's set from i, its ")" and DO; the set may go on over lines.
    int forSetRest(int i)
    {
        bool quoted = false;
        while (i < n && (quoted || at(i) != u')')) {
            const char16_t c = at(i);
            if (c == u'"') {
                if (quoted) {
                    quoted = false;
                    ++i;
                } else {
                    // string() goes past the closing quote, so a ")" inside quotes does not end
                    // the set.
                    i = string(i);
                }
            } else if (c == u'%' || c == u'!') {
                i = variableOrChar(i);
            } else if (c == u'^') {
                i += 2;
            } else {
                ++i;
            }
        }
        // A caret at the end of the line moves i one past n, hence >= and not ==. The next line
        // then starts in the set.
        if (i >= n) {
            st.inForSet = true;
            return End;
        }
        closeMark(i, BlockKind::Plain, true);
        i = skipBlanks(i + 1);
        keywordAt(i);
        const int e = wordEnd(i);
        if (!same(word(i, e), "do"))
            return arguments(i);
        add(i, e - i, TokenKind::Keyword);
        // A "(" after DO opens a FOR body and keeps that kind in the state for the lines below.
        // For the rest of this line, where there may be no block, m_forBody says the same.
        m_opens = BlockKind::ForBody;
        m_due = true;
        m_conditional = true;
        m_forBody = true;
        return e;
    }

    int setCommand(int i)
    {
        SetFact f;
        f.depth = st.depth;
        int j = skipBlanks(i);
        // Several switches may stand in a row. The first unknown one ends the loop and is read on
        // as the start of the name.
        while (at(j) == u'/') {
            int e = j + 1;
            while (e < n && !isBlank(at(e)) && !isSpecial(at(e)) && at(e) != u'=' && at(e) != u'"')
                ++e;
            const QStringView opt = word(j, e);
            if (same(opt, "/a"))
                f.arithmetic = true;
            else if (same(opt, "/p"))
                f.prompt = true;
            else
                break;
            add(j, e - j, TokenKind::Keyword);
            j = skipBlanks(e);
        }
        int nameStart = j;
        if (at(j) == u'"') {
            f.quoted = true;
            nameStart = j + 1;
        }
        int k = nameStart;
        // In "set /a n+=2" the name n is at 7 and ends at the '+'; the first '=' after it, at 9,
        // is given as the assignment. An expression without one leaves equals at -1.
        if (f.arithmetic) {
            while (k < n && (QChar(at(k)).isLetterOrNumber() || at(k) == u'_' || at(k) == u'.' || at(k) == u'$'))
                ++k;
            f.name = s.mid(nameStart, k - nameStart).toString();
            const int eq = s.indexOf(u'=', k) < 0 ? -1 : int(s.indexOf(u'=', k));
            f.equals = eq;
        } else {
            // Up to the '='. Outside quotes an operator or a caret ends the name as well, since
            // the command may end there.
            while (k < n && at(k) != u'=' && !(!f.quoted && (isSpecial(at(k)) || at(k) == u'^')) && at(k) != u'"')
                ++k;
            f.name = s.mid(nameStart, k - nameStart).toString();
            if (at(k) == u'=') {
                f.equals = k;
                // In "set a =b" the '=' is at 6 and the name is "a " with its blank, which is how
                // cmd stores it; the two flags record such blanks on either side.
                f.blankBefore = k > nameStart && isBlank(at(k - 1));
                f.blankAfter = isBlank(at(k + 1));
            }
        }
        f.column = nameStart;
        // SET alone, or with nothing but switches, names no variable and gives no fact.
        if (full && (!f.name.isEmpty() || f.equals >= 0))
            facts->sets.push_back(f);
        // So far the text was only looked at. It is read again from j for its strings and
        // variables and for the end of the command.
        return arguments(j);
    }

    int localCommand(int i, bool setlocal, int commandStart)
    {
        LocalFact f;
        f.setlocal = setlocal;
        f.column = commandStart;
        f.depth = st.depth;
        int j = skipBlanks(i);
        while (j < n && !isSpecial(at(j))) {
            const int e = plainWordEnd(j);
            const QStringView w = word(j, e);
            if (setlocal && same(w, "enabledelayedexpansion")) {
                f.delayed = DelayedExpansion::Enabled;
                add(j, e - j, TokenKind::Keyword);
            } else if (setlocal && same(w, "disabledelayedexpansion")) {
                f.delayed = DelayedExpansion::Disabled;
                add(j, e - j, TokenKind::Keyword);
            } else if (setlocal && (same(w, "enableextensions") || same(w, "disableextensions"))) {
                add(j, e - j, TokenKind::Keyword);
            } else {
                break;
            }
            j = skipBlanks(e);
        }
        // Holds for the variables read from here on, on this line and those below. When neither
        // word was given, the state keeps what it had.
        if (f.delayed != DelayedExpansion::Unsaid)
            st.delayed = f.delayed;
        // Kept without full too: the index answers locals() and enablesDelayedExpansion() from it.
        if (facts)
            facts->locals.push_back(f);
        return arguments(j);
    }

    int exitCommand(int i, int commandStart)
    {
        ControlFact f;
        f.kind = ControlFact::Exit;
        f.column = commandStart;
        f.depth = st.depth;
        // Taken before arguments() goes on, because in "exit /b || echo x" the "||" makes what
        // follows conditional and not the EXIT.
        f.conditional = conditionalHere();
        const int j = skipBlanks(i);
        const int e = plainWordEnd(j);
        if (same(word(j, e), "/b")) {
            f.kind = ControlFact::ExitB;
            add(j, e - j, TokenKind::Keyword);
        }
        if (full)
            facts->controls.push_back(f);
        return arguments(j);
    }

    // A label line, or what looks like one, from the colon at i.
    int labelLine(int i)
    {
        // Two colons at the start of a line make a remark. This is tested first, as the name after
        // one colon would come out empty and be taken for a banner.
        if (at(i + 1) == u':') {
            comment(i, CommentFact::DoubleColon);
            return End;
        }
        int end = i + 1;
        while (end < n && !endsLabelName(at(end)))
            ++end;
        const QStringView name = word(i + 1, end);
        if (name.isEmpty()) {
            if (end < n && isBlank(at(end)) && facts) {
                // ": name": some interpreters skip the blank after the colon.
                const int a = skipBlanks(end);
                const int b = plainWordEnd(a);
                if (b > a)
                    facts->looseNames.append(s.mid(a, b - a).toString());
            }
            comment(i, CommentFact::Banner);
            return End;
        }
        if (!std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); })) {
            // ":####", ":#----#", ":----": banners between routines, which no jump names.
            comment(i, CommentFact::Banner);
            return End;
        }
        add(i, end - i, TokenKind::Label);
        if (facts) {
            facts->label = name.toString();
            facts->labelColumn = i;
            // In ":fial,x" the label's name is kept whole, and fial is added as a looser name,
            // which labelKeys() gives as well. k starts at 1, so the looser name has at least one
            // character.
            for (qsizetype k = 1; k < name.size(); ++k) {
                const QChar c = name[k];
                if (c == u',' || c == u';' || c == u'=') {
                    facts->looseNames.append(name.left(k).toString());
                    break;
                }
            }
        }
        // The interpreter passes over what follows a label.
        const int rest = skipBlanks(end);
        // As a comment, the rest gives no commands or jumps: the goto in ":a goto b" is not
        // recorded.
        if (rest < n)
            comment(rest, CommentFact::AfterLabel);
        return End;
    }

    // A command position at i.
    int command(int i)
    {
        i = skipDelimiters(i);
        if (i < n && at(i) == u'@') {
            const int a = i;
            while (i < n && at(i) == u'@')
                ++i;
            add(a, i - a, TokenKind::EchoOff);
            i = skipDelimiters(i);
        }
        // The test comes after delimiters and '@' are passed, so the start given is the first
        // letter of the command and not the '@'.
        if (expect && (i >= n || QChar(at(i)).isLetter()) && wordToEnd(i))
            expectHere(Expected::Command, i);
        if (i >= n) {
            // A DO, a condition or an ELSE at the end of the line takes the first command of the
            // next one, and pending tells what a "(" there opens.
            if (m_due) {
                st.pending = m_opens;
                st.pendingAny = true;
            }
            return End;
        }
        // Only one position on a line can hold a label. The flag drops as soon as something stands
        // there, so in "(:x" the colon starts a remark.
        const bool first = m_first;
        m_first = false;
        const char16_t c = at(i);
        // A lone caret: the command starts on the next line, and what is due goes there with it.
        if (c == u'^' && i + 1 >= n) {
            st.carry = Carry::Command;
            if (m_due) {
                st.pending = m_opens;
                st.pendingAny = true;
            }
            return End;
        }
        if (c == u':') {
            if (first)
                return labelLine(i);
            comment(i, CommentFact::DoubleColon);   // inside a line, never run
            return End;
        }
        if (c == u'(') {
            // The kind waiting for the block is used up here; inside it the next "(" opens a plain
            // one.
            openBlock(i, m_opens, false);
            m_opens = BlockKind::Plain;
            m_due = false;
            return i + 1;
        }
        if (c == u')') {
            if (st.depth > 0)
                return closeBlock(i);
            return closeBlock(i, true);   // closes nothing
        }
        if (c == u'&' || c == u'|')
            return separator(i);
        // m_due and m_opens stay as they are, because the command itself is still to come.
        if (startsRedirection(i))
            return redirectionTarget(redirection(i));   // then the command
        if (c == u'%' || c == u'!') {
            // A macro in front of the command ("%VERBOSE% goto x"): what follows is the command.
            Var v;
            const int end = variableEnd(i, v);
            if ((v.kind == VariableKind::Environment || v.kind == VariableKind::Delayed) && end < n
                && isBlank(at(end))) {
                emitVariable(i, end, v);
                return end;
            }
        }
        // A command stands here, so what was due is met, and a "(" later in it is not the block of
        // an IF or a FOR.
        m_due = false;
        const BlockKind opens = m_opens;
        m_opens = BlockKind::Plain;
        Q_UNUSED(opens);
        if (facts)
            ++facts->commands;
        // A program in quotes, or one a variable names, cannot be looked up by its word; its text
        // is read as arguments from the start.
        if (c == u'"' || c == u'%' || c == u'!')
            return arguments(i);
        const int e = wordEnd(i);
        // The name may end inside the word: in "echo.x" it is echo, and the text starts at the
        // dot.
        int nameEnd = i;
        while (nameEnd < e && !endsCommandName(at(nameEnd)))
            ++nameEnd;
        const QStringView name = word(i, nameEnd);
        // closeBlock reads an ELSE that follows a ")" on the same line; this is one at a command
        // position, as at the start of a line.
        if (same(name, "else")) {
            add(i, nameEnd - i, TokenKind::Keyword);
            m_opens = BlockKind::ElseBody;
            m_due = true;
            m_conditional = true;
            return nameEnd;
        }
        const BatchWord* w = findCommand(name);
        if (!w)
            return arguments(i);
        if (same(name, "rem")) {
            // The count went up before the word was known, and a remark is no command.
            if (facts)
                --facts->commands;
            comment(i, CommentFact::Rem);
            return End;
        }
        add(i, nameEnd - i, TokenKind::Command);
        // Read as a jump, "goto/?" would give a target "/?" that no label has.
        if (at(nameEnd) == u'/' && at(nameEnd + 1) == u'?')
            return arguments(nameEnd);   // the command's help
        if (same(name, "echo"))
            return echo(nameEnd);
        if (same(name, "goto"))
            return jumpTarget(nameEnd, Jump::Goto, i);
        if (same(name, "call")) {
            // With a colon the target is a label. Without one the word after CALL is read as a
            // command on the next round, so "call set a=1" gives a SET fact too.
            const int a = skipDelimiters(nameEnd);
            if (at(a) == u':')
                return jumpTarget(nameEnd, Jump::Call, i);
            if (full)
                calledWord(a, CallTarget::Call, i);
            return a;   // what CALL runs is read as a command
        }
        if (same(name, "start")) {
            if (full)
                startTarget(nameEnd, i);
            return arguments(nameEnd);
        }
        if (same(name, "if"))
            return ifCommand(nameEnd, i);
        if (same(name, "for"))
            return forCommand(nameEnd);
        if (same(name, "set"))
            return setCommand(nameEnd);
        if (same(name, "setlocal"))
            return localCommand(nameEnd, true, i);
        if (same(name, "endlocal"))
            return localCommand(nameEnd, false, i);
        if (same(name, "exit"))
            return exitCommand(nameEnd, i);
        return arguments(nameEnd);
    }
};

LineState readLineImpl(QStringView line, const LineState& before, std::vector<Token>* tokens, LineFacts* facts,
                       bool full)
{
    // Emptied here, so that a caller can use the same vector for line after line without tokens
    // piling up.
    if (tokens)
        tokens->clear();
    if (facts)
        facts->clear();
    return Reader(line, before, tokens, facts, full).run();
}

} // namespace

// ---------------------------------------------------------------- tokens and states

std::optional<TokenKind> styleOf(const Token& token)
{
    switch (token.kind) {
    case TokenKind::Command:
        return TokenKind::Keyword;
    case TokenKind::JumpTarget:
        // The strings and variables inside a computed target have tokens of their own after it; a
        // style for the whole would lie under theirs.
        if (token.computed)
            return std::nullopt;
        return TokenKind::Label;
    case TokenKind::Redirection:
        return TokenKind::Operator;
    case TokenKind::Variable:
        // Without delayed expansion the text between the marks stays as it is written, so it is
        // shown as plain text.
        if (token.inactive)
            return std::nullopt;
        return TokenKind::Variable;
    default:
        return token.kind;
    }
}

BlockKind LineState::kindAt(int level) const
{
    // Gives Plain from the depth on, whatever the bits there hold, and also from level 16 on,
    // where setKind keeps nothing.
    if (level < 0 || level >= 16 || level >= depth)
        return BlockKind::Plain;
    return BlockKind((kinds >> (2 * level)) & 3);
}

bool LineState::inForBody() const
{
    // A DO that ended the line before counts already, though its "(" has not come yet.
    if (pendingAny && pending == BlockKind::ForBody)
        return true;
    for (int level = 0; level < std::min(depth, 16); ++level)
        if (kindAt(level) == BlockKind::ForBody)
            return true;
    return false;
}

LineState readLine(QStringView line, const LineState& before, std::vector<Token>* tokens, LineFacts* facts)
{
    return readLineImpl(line, before, tokens, facts, true);
}

std::vector<Token> tokensOf(QStringView line, const LineState& before)
{
    std::vector<Token> out;
    readLineImpl(line, before, &out, nullptr, false);
    return out;
}

Expected expectedAt(QStringView line, int column, const LineState& before)
{
    Expected e;
    // A column outside the line gives the default answer, and nothing is read.
    if (column < 0 || column > line.size())
        return e;
    // The place given when no call of expectHere names a better one.
    e.start = column;
    // The text right of the caret is left out, so that the end of the reading is the caret's
    // place.
    Reader reader(line.left(column), before, nullptr, nullptr, false);
    reader.expectAtEnd(&e);
    reader.run();
    return e;
}

LineFacts factsOf(QStringView line, const LineState& before)
{
    LineFacts facts;
    readLineImpl(line, before, nullptr, &facts, true);
    return facts;
}

QString labelKey(QStringView name)
{
    // The one form in which label names are compared: "fial" and "Fial" both give FIAL.
    return name.toString().toUpper();
}

QList<QString> targetKeys(QStringView target)
{
    QList<QString> keys{labelKey(target)};
    // "fial:x" gives FIAL:X and FIAL. The search starts at 1, so a target that begins with such a
    // mark gives no empty key, and it stops at the first mark found.
    for (qsizetype k = 1; k < target.size(); ++k) {
        const QChar c = target[k];
        if (c == u',' || c == u';' || c == u'=' || c == u':' || c == u'+') {
            keys.append(labelKey(target.left(k)));
            break;
        }
    }
    return keys;
}

// ---------------------------------------------------------------- Script

struct Script::Held {
    // Held is the part of a line's facts that the index keeps. An entry points to it, so one that
    // merely records a change of state has a null pointer in its place; hence the tests of held
    // before each use.
    QString label;
    int labelColumn = 0;
    QList<QString> looseNames;
    std::vector<Jump> jumps;
    std::vector<BlockMark> blocks;
    std::vector<LocalFact> locals;
    QStringList ignored;
};

// These are defined here because Held is a complete type only in this file, and destroying the
// entries needs it.
Script::Script() = default;
Script::~Script() = default;
Script::Script(Script&&) noexcept = default;
Script& Script::operator=(Script&&) noexcept = default;

void Script::setLineSource(LineSource source)
{
    // With a source the script's own copy of the text is dropped. What was read so far stays, so
    // the source has to give the same text for those lines.
    m_source = std::move(source);
    if (m_source)
        m_lines.clear();
}

bool Script::makeEntry(int line, const LineState& start, QStringView text, Entry& out) const
{
    LineFacts f;
    out.line = line;
    // Read without full: the index keeps what questions about the whole text need, and read()
    // gives the rest for one line when asked.
    out.end = Reader(text, start, nullptr, &f, false).run();
    const bool holds = !f.label.isEmpty() || !f.looseNames.isEmpty() || !f.jumps.empty() || !f.blocks.empty()
        || !f.locals.empty() || !f.ignored.isEmpty();
    if (holds) {
        auto h = std::make_unique<Held>();
        h->label = std::move(f.label);
        h->labelColumn = f.labelColumn;
        h->looseNames = std::move(f.looseNames);
        h->jumps = std::move(f.jumps);
        h->blocks = std::move(f.blocks);
        h->locals = std::move(f.locals);
        h->ignored = std::move(f.ignored);
        out.held = std::move(h);
    } else {
        out.held.reset();
    }
    // False means that the line needs no entry: it holds nothing and ends in the state it began
    // with.
    return holds || out.end != start;
}

void Script::setUnread(int lineCount)
{
    m_entries.clear();
    m_lines.clear();
    m_lineCount = std::max(0, lineCount);
    // Without a source there is no text to fetch later, so the lines count as read, and as blank.
    m_readTo = m_source ? 0 : m_lineCount;
}

void Script::readUpTo(int line) const
{
    // The line itself is not read: a question about the state before it asks for line, and one
    // about what it holds asks for line + 1.
    line = std::min(line, m_lineCount);
    if (line <= m_readTo)
        return;
    // Reading goes straight down, so the last entry tells the state at m_readTo. New entries go in
    // at the end and keep the line order that the searches need.
    LineState state = m_entries.empty() ? LineState() : m_entries.back().end;
    for (int k = m_readTo; k < line; ++k) {
        Entry e;
        const QString text = lineText(k);
        if (makeEntry(k, state, text, e)) {
            state = e.end;
            m_entries.push_back(std::move(e));
        }
    }
    m_readTo = line;
}

void Script::setText(QStringView text, QStringView separator)
{
    m_entries.clear();
    m_lines.clear();
    LineState state;
    int line = 0;
    qsizetype start = 0;
    for (;;) {
        // An empty separator makes the whole text one line. Otherwise "a", a separator, "b" and a
        // separator make three lines, the last one empty, and an empty text has one.
        const qsizetype end = separator.isEmpty() ? -1 : text.indexOf(separator, start);
        const QStringView l = text.mid(start, (end < 0 ? text.size() : end) - start);
        Entry e;
        if (makeEntry(line, state, l, e)) {
            state = e.end;
            m_entries.push_back(std::move(e));
        }
        if (!m_source)
            m_lines.append(l.toString());
        ++line;
        if (end < 0)
            break;
        start = end + separator.size();
    }
    m_lineCount = line;
    m_readTo = line;
}

void Script::setLines(const QList<QString>& lines)
{
    m_entries.clear();
    m_lines.clear();
    // With no lines, and none waiting to be read, replaceLines takes its full path and reads the
    // new lines at once.
    m_lineCount = 0;
    m_readTo = 0;
    replaceLines(0, 0, lines);
}

std::size_t Script::lowerEntry(int line) const
{
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), line,
                                     [](const Entry& e, int l) { return e.line < l; });
    return std::size_t(it - m_entries.begin());
}

const Script::Entry* Script::entryAt(int line) const
{
    const std::size_t k = lowerEntry(line);
    return k < m_entries.size() && m_entries[k].line == line ? &m_entries[k] : nullptr;
}

LineState Script::stateBefore(int line) const
{
    readUpTo(line);
    const std::size_t k = lowerEntry(line);
    return k == 0 ? LineState() : m_entries[k - 1].end;
}

LineState Script::stateAfter(int line) const
{
    readUpTo(line + 1);
    const Entry* e = entryAt(line);
    // A line without an entry ends as it began.
    return e ? e->end : stateBefore(line);
}

QString Script::lineText(int line) const
{
    if (m_source)
        return m_source(line);
    // A line outside the text reads as an empty one.
    return line >= 0 && line < m_lines.size() ? m_lines[line] : QString();
}

LineRange Script::replaceLines(int first, int removed, const QList<QString>& added)
{
    // Out-of-range numbers are cut to the text: in one of 10 lines, first 8 with 5 removed takes
    // away 2.
    first = std::clamp(first, 0, m_lineCount);
    removed = std::clamp(removed, 0, m_lineCount - first);
    const int delta = int(added.size()) - removed;
    // The stored text changes first, because the reading below asks lineText by the new line
    // numbers. A source must therefore give the edited text already when this is called.
    if (!m_source) {
        m_lines.remove(first, removed);
        // Room is made in one step and then filled, so that the lines below move once and not once
        // per added line.
        m_lines.insert(first, added.size(), QString());
        for (int k = 0; k < added.size(); ++k)
            m_lines[first + k] = added[k];
    }
    if (first + removed > m_readTo) {
        // The edit reaches lines never read: what was read from its first line on is let go,
        // to be read when asked for.
        const bool any = first < m_readTo;
        m_entries.erase(m_entries.begin() + std::ptrdiff_t(lowerEntry(first)), m_entries.end());
        m_readTo = std::min(m_readTo, first);
        m_lineCount += delta;
        return {first, any ? m_lineCount - first : int(added.size())};
    }
    // The state the old text had after the replaced lines, the state the new text starts them with.
    const LineState oldAfter = stateBefore(first + removed);
    // Both states are taken while the entries are still the old ones. The lines asked for were
    // read before, so stateBefore reads nothing of the new text here.
    LineState state = stateBefore(first);
    const std::size_t lo = lowerEntry(first);
    std::size_t idx = lowerEntry(first + removed);   // old entries from here on are kept or read again
    std::vector<Entry> fresh;
    for (int k = 0; k < added.size(); ++k) {
        Entry e;
        if (makeEntry(first + k, state, added[k], e)) {
            state = e.end;
            fresh.push_back(std::move(e));
        }
    }
    const int newCount = m_lineCount + delta;
    const int newReadTo = m_readTo + delta;
    // Read on while the state a line starts with differs from the one it had.
    int k = first + int(added.size());
    LineState oldPrev = oldAfter;
    // Typing inside a command mostly leaves the state as it was, and then this stops at once. A
    // new "(" changes the depth of the lines below, and they are read again until the states agree
    // or the part read so far ends.
    while (k < newReadTo && state != oldPrev) {
        const int oldLine = k - delta;
        // An old line without an entry ended in the state it started with. One with an entry is
        // passed by idx, so it is among those replaced below.
        LineState oldEnd = oldPrev;
        if (idx < m_entries.size() && m_entries[idx].line == oldLine) {
            oldEnd = m_entries[idx].end;
            ++idx;
        }
        Entry e;
        const QString text = lineText(k);
        if (makeEntry(k, state, text, e)) {
            state = e.end;
            fresh.push_back(std::move(e));
        }
        oldPrev = oldEnd;
        ++k;
    }
    // The entries from idx on keep their facts and states; only their line numbers move. They must
    // move before the fresh ones go in, which have the new numbers already.
    if (delta != 0)
        for (std::size_t m = idx; m < m_entries.size(); ++m)
            m_entries[m].line += delta;
    // Put the fresh entries in place of the old ones, moving the rest once.
    const std::size_t old = idx - lo;
    // With 3 old entries and 5 fresh ones, 3 are overwritten and 2 put in behind them; with 5 old
    // and 3 fresh, 2 are taken out.
    const std::size_t common = std::min(old, fresh.size());
    std::move(fresh.begin(), fresh.begin() + std::ptrdiff_t(common), m_entries.begin() + std::ptrdiff_t(lo));
    if (old > common)
        m_entries.erase(m_entries.begin() + std::ptrdiff_t(lo + common), m_entries.begin() + std::ptrdiff_t(idx));
    else if (fresh.size() > common)
        m_entries.insert(m_entries.begin() + std::ptrdiff_t(lo + common),
                         std::make_move_iterator(fresh.begin() + std::ptrdiff_t(common)),
                         std::make_move_iterator(fresh.end()));
    m_lineCount = newCount;
    m_readTo = newReadTo;
    // The lines read anew: the added ones and those below whose starting state changed. Their
    // tokens may look different now.
    return {first, k - first};
}

LineFacts Script::read(int line, QStringView text, std::vector<Token>* tokens) const
{
    LineFacts facts;
    // The state comes from the index and the text from the caller, so the two have to belong to
    // the same line. The text is not compared with what the index read.
    readLineImpl(text, stateBefore(line), tokens, &facts, true);
    return facts;
}

std::vector<Label> Script::labels() const
{
    readUpTo(m_lineCount);
    std::vector<Label> out;
    for (const Entry& e : m_entries)
        if (e.held && !e.held->label.isEmpty())
            out.push_back({e.held->label, e.line, e.held->labelColumn});
    return out;
}

std::vector<Jump> Script::jumps() const
{
    readUpTo(m_lineCount);
    std::vector<Jump> out;
    for (const Entry& e : m_entries)
        if (e.held)
            for (Jump j : e.held->jumps) {
                // The reader sees one line and does not know its number. It is filled in from the
                // entry, so after an edit only the entry's number has to move.
                j.line = e.line;
                out.push_back(std::move(j));
            }
    return out;
}

QSet<QString> Script::labelKeys() const
{
    readUpTo(m_lineCount);
    QSet<QString> keys;
    for (const Entry& e : m_entries) {
        if (!e.held)
            continue;
        if (!e.held->label.isEmpty())
            keys.insert(labelKey(e.held->label));
        // The other names a label may go by, such as the part before a comma, so that a jump to
        // one of them finds its label too.
        for (const QString& n : e.held->looseNames)
            keys.insert(labelKey(n));
    }
    return keys;
}

std::vector<std::vector<Label>> Script::labelsAlikeInEight() const
{
    const std::vector<Label> all = labels();
    QHash<QString, std::size_t> groupOf;
    std::vector<std::vector<Label>> groups;
    for (const Label& l : all) {
        // PROCESS_A and PROCESS_B both give the key PROCESS_, which is 8 long. The hash holds
        // indices into groups, so the groups stay in the order of their first labels.
        const QString key = labelKey(QStringView(l.name).left(8));
        const auto it = groupOf.constFind(key);
        if (it == groupOf.constEnd()) {
            groupOf.insert(key, groups.size());
            groups.push_back({l});
        } else {
            groups[*it].push_back(l);
        }
    }
    std::vector<std::vector<Label>> out;
    for (auto& g : groups) {
        if (g.size() < 2)
            continue;
        // A label written twice under one name is no clash of shortened names; a group needs two
        // names that differ in full.
        QSet<QString> names;
        for (const Label& l : g)
            names.insert(labelKey(l.name));
        if (names.size() > 1)
            out.push_back(std::move(g));
    }
    return out;
}

std::vector<Section> Script::sections() const
{
    const std::vector<Label> all = labels();   // reads every line
    std::vector<Section> out;
    for (std::size_t k = 0; k < all.size(); ++k) {
        Section s;
        s.label = all[k];
        s.firstLine = all[k].line;
        s.lastLine = k + 1 < all.size() ? all[k + 1].line - 1 : std::max(m_lineCount - 1, all[k].line);
        out.push_back(std::move(s));
    }
    return out;
}

std::optional<Section> Script::sectionAt(int line) const
{
    // Read only as far as the answer needs: back to the label above the line, and on to the
    // next label, so that a question about the top of a large text reads the top alone.
    readUpTo(line + 1);
    // The index of the first entry below the line, so that k - 1 is the last one at or above it.
    // Entries without a label are passed on the way up.
    std::size_t k = lowerEntry(line + 1);
    while (k > 0 && !(m_entries[k - 1].held && !m_entries[k - 1].held->label.isEmpty()))
        --k;
    if (k == 0)
        return std::nullopt;
    const Entry& at = m_entries[k - 1];
    Section s;
    s.label = {at.held->label, at.line, at.held->labelColumn};
    s.firstLine = at.line;
    const int next = nextLabelLine(line);
    s.lastLine = next >= 0 ? next - 1 : std::max(m_lineCount - 1, at.line);
    return s;
}

int Script::nextLabelLine(int after) const
{
    std::size_t k = lowerEntry(after + 1);
    int upTo = after + 1;
    for (;;) {
        // k keeps its place from round to round: reading adds entries at the end alone, so those
        // already looked at need no second look.
        for (; k < m_entries.size(); ++k)
            if (m_entries[k].line > after && m_entries[k].held && !m_entries[k].held->label.isEmpty())
                return m_entries[k].line;
        if (m_readTo >= m_lineCount)
            return -1;
        // Further in growing steps: the cost stays in proportion to the lines up to the label.
        upTo = std::min(m_lineCount, std::max(m_readTo + 256, m_readTo + (m_readTo - after)));
        // From after = 100 with 101 lines read, the steps go to 357, then 614, then 1128.
        readUpTo(upTo);
    }
}

namespace {

// A block that is not closed has a close of line -1 and column -1; a ")" that closes nothing is
// among the strays.
struct Pairs {
    std::vector<Block> blocks;
    std::vector<Position> strays;
};

} // namespace

static Pairs pairUp(const std::vector<std::pair<int, const std::vector<BlockMark>*>>& marks)
{
    Pairs out;
    std::vector<std::size_t> open;      // indices into out.blocks
    std::vector<std::size_t> openSets;
    for (const auto& [line, list] : marks) {
        for (const BlockMark& m : *list) {
            // Sets and blocks are paired apart, as a FOR's set closes by a mark of its own. The
            // marks have to come in text order.
            std::vector<std::size_t>& stack = m.forSet ? openSets : open;
            if (m.open) {
                Block b;
                b.open = {line, m.column};
                b.close = {-1, -1};
                b.kind = m.kind;
                b.forSet = m.forSet;
                // The block is listed when it opens and its end is filled in later, so the list is
                // in the order of the opening marks. What is still on the stack at the end stays
                // unclosed.
                stack.push_back(out.blocks.size());
                out.blocks.push_back(b);
            } else if (stack.empty()) {
                out.strays.push_back({line, m.column});
            } else {
                out.blocks[stack.back()].close = {line, m.column};
                stack.pop_back();
            }
        }
    }
    return out;
}

std::vector<Block> Script::blocks() const
{
    readUpTo(m_lineCount);
    // The pointers lead into the entries. The whole text has been read by now, so nothing moves
    // them before pairUp is done.
    std::vector<std::pair<int, const std::vector<BlockMark>*>> marks;
    for (const Entry& e : m_entries)
        if (e.held && !e.held->blocks.empty())
            marks.push_back({e.line, &e.held->blocks});
    return pairUp(marks).blocks;
}

std::vector<Position> Script::strayCloses() const
{
    readUpTo(m_lineCount);
    std::vector<std::pair<int, const std::vector<BlockMark>*>> marks;
    for (const Entry& e : m_entries)
        if (e.held && !e.held->blocks.empty())
            marks.push_back({e.line, &e.held->blocks});
    return pairUp(marks).strays;
}

namespace {

// The depth of blocks before each of a line's marks, from the depth the line starts with. The
// reader's own rule: a ")" at depth 0 closes nothing.
void depthsOf(const std::vector<BlockMark>& marks, int start, std::vector<int>& out)
{
    // From depth 0 the marks ( ( ) get 0, 1 and 2: a ")" has one more than the "(" it closes,
    // which is what blockAt looks for.
    out.clear();
    int d = start;
    for (const BlockMark& m : marks) {
        out.push_back(d);
        if (m.forSet)
            continue;
        if (m.open)
            ++d;
        else if (d > 0)
            --d;
    }
}

} // namespace

// Looks from the mark outwards only: the cost follows the block's extent, not the text's.
std::optional<Block> Script::blockAt(Position at) const
{
    readUpTo(at.line + 1);
    const std::size_t k = lowerEntry(at.line);
    // A line without an entry has no marks, so there is nothing at that place.
    if (k >= m_entries.size() || m_entries[k].line != at.line || !m_entries[k].held)
        return std::nullopt;
    const std::vector<BlockMark>& marks = m_entries[k].held->blocks;
    std::size_t mi = 0;
    // The column must be that of the mark itself; a place beside it finds nothing.
    while (mi < marks.size() && marks[mi].column != at.column)
        ++mi;
    if (mi >= marks.size())
        return std::nullopt;
    const BlockMark& m = marks[mi];
    Block b;
    b.kind = m.kind;
    b.forSet = m.forSet;
    b.open = at;
    b.close = {-1, -1};
    if (m.forSet) {
        // A FOR's set closes at the next set's ")", on its line or below; sets do not nest.
        if (m.open) {
            readUpTo(m_lineCount);
            // Starts behind the mark on its own line and at the first mark of each line below. If
            // the next mark of a set opens another one, this set was not closed, and b goes back
            // without an end.
            for (std::size_t e = k, j = mi + 1; e < m_entries.size(); ++e, j = 0) {
                if (!m_entries[e].held)
                    continue;
                const std::vector<BlockMark>& list = m_entries[e].held->blocks;
                for (; j < list.size(); ++j)
                    if (list[j].forSet) {
                        if (!list[j].open)
                            b.close = {m_entries[e].line, list[j].column};
                        return b;
                    }
            }
            return b;
        }
        // Goes from line entry k up to the first one: e is compared before it is lowered, so the
        // body sees k down to 0. On its own line only the marks before this one are looked at.
        for (std::size_t e = k + 1; e-- > 0;) {
            if (!m_entries[e].held)
                continue;
            const std::vector<BlockMark>& list = m_entries[e].held->blocks;
            for (std::size_t j = e == k ? mi : list.size(); j-- > 0;)
                if (list[j].forSet) {
                    if (!list[j].open)
                        return std::nullopt;
                    b.open = {m_entries[e].line, list[j].column};
                    b.close = at;
                    return b;
                }
        }
        return std::nullopt;
    }
    std::vector<int> depths;
    // The depth at the line's start is where the entry above ended.
    depthsOf(marks, k == 0 ? 0 : m_entries[k - 1].end.depth, depths);
    const int d = depths[mi];
    if (m.open) {
        // The depth just inside the block. A "(" on the way raises it, and the ")" that meets it
        // at d + 1 again is this block's own: in ( ( ) ) the count goes 1, 2, 1, and the last ")"
        // closes the first "(".
        int running = d + 1;
        std::size_t e = k;
        std::size_t j = mi + 1;
        for (;;) {
            for (; e < m_entries.size(); ++e, j = 0) {
                if (!m_entries[e].held)
                    continue;
                const std::vector<BlockMark>& list = m_entries[e].held->blocks;
                for (; j < list.size(); ++j) {
                    if (list[j].forSet)
                        continue;
                    if (list[j].open) {
                        ++running;
                    } else if (running > 0) {
                        if (running == d + 1) {
                            b.close = {m_entries[e].line, list[j].column};
                            return b;
                        }
                        --running;
                    }
                }
            }
            if (m_readTo >= m_lineCount)
                return b;   // never closed
            // More lines are read only when the end was not among those read. New entries come
            // after the old ones, and e and j already stand at the first of them.
            readUpTo(m_readTo + 4096);
        }
    }
    if (d == 0)
        return std::nullopt;   // closes nothing
    b.close = at;
    for (std::size_t e = k + 1; e-- > 0;) {
        if (!m_entries[e].held)
            continue;
        const std::vector<BlockMark>& list = m_entries[e].held->blocks;
        // Each line's depths are counted anew from the entry above it, so no count has to be
        // carried upwards past stray marks.
        depthsOf(list, e == 0 ? 0 : m_entries[e - 1].end.depth, depths);
        for (std::size_t j = e == k ? mi : list.size(); j-- > 0;) {
            // Going up, the first "(" one level less deep is the one that this ")" closes; blocks
            // that lie between are deeper.
            if (!list[j].forSet && list[j].open && depths[j] == d - 1) {
                b.open = {m_entries[e].line, list[j].column};
                b.kind = list[j].kind;
                return b;
            }
        }
    }
    return std::nullopt;
}

std::optional<Position> Script::partner(Position at) const
{
    const std::optional<Block> b = blockAt(at);
    // A "(" without its ")" has a block but no partner.
    if (!b || !b->closed())
        return std::nullopt;
    return b->open == at ? b->close : b->open;
}

std::vector<std::pair<int, LocalFact>> Script::locals() const
{
    readUpTo(m_lineCount);
    std::vector<std::pair<int, LocalFact>> out;
    for (const Entry& e : m_entries)
        if (e.held)
            for (const LocalFact& f : e.held->locals)
                out.push_back({e.line, f});
    return out;
}

bool Script::enablesDelayedExpansion() const
{
    // Tells whether some SETLOCAL in the text turns it on, wherever it stands; it does not say
    // whether it holds at a given line.
    readUpTo(m_lineCount);
    for (const Entry& e : m_entries)
        if (e.held)
            for (const LocalFact& f : e.held->locals)
                if (f.delayed == DelayedExpansion::Enabled)
                    return true;
    return false;
}

QStringList Script::ignoredCodes(int line) const
{
    readUpTo(line + 1);
    const Entry* e = entryAt(line);
    // The codes named on this line alone. Those on the line above have to be asked for with that
    // line's number.
    return e && e->held ? e->held->ignored : QStringList();
}

} // namespace language

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one reader of batch text. Every feature that understands batch lines (colours, labels and
// jumps, the checks, word help, blocks, completion) asks it, so that they all agree.
//
// A line is read as the command interpreter reads it: command positions (the line's start, after
// & && | ||, "(", DO, ELSE, an IF condition) where a word is a command, and the command's
// arguments after it. What carries from one line to the next (open blocks and what opened them,
// a caret at the end of a line, a FOR or IF whose command is still to come, what the text said
// of delayed expansion) is a small LineState: reading a line needs that state and the line, and
// nothing else. Each line is read in one pass, in time proportional to its length.
//
// A Script holds what a whole text's lines say that reaches past a line (labels, jumps, blocks,
// SETLOCALs, suppressions, and the state at each line's end) for the lines that hold any of it,
// so its memory follows what lines hold, not how many there are. An edit re-reads the lines it
// changed and, only while the state at a line's end comes out different, the lines after them.
//
// Lines and columns are counted from 0.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace language {

// ---------------------------------------------------------------- tokens

enum class TokenKind : unsigned char {
    // The first seven are also the highlighter's colour classes (see styleOf).
    Keyword,      // a word of a command's syntax: NOT, EXIST, DEFINED, ERRORLEVEL, IN, DO, ELSE, /I,
                  // ON/OFF after ECHO, /A /P of SET, /B of EXIT, ENABLEDELAYEDEXPANSION ...
    Label,        // a label definition ":name" (the colon and the name)
    Comment,      // REM and its text, a "::" line, the text after a label's name, a banner ":####"
    Variable,     // a parameter or variable reference (see Token::variable)
    String,       // quoted text, outside the variables in it
    Operator,     // & && | || ( ) == and the comparison words EQU NEQ LSS LEQ GTR GEQ
    EchoOff,      // the @ in front of a command
    Command,      // a command word of the interpreter: ECHO, SET, GOTO, IF, FOR, LH, CTTY ...
    JumpTarget,   // the target of GOTO or CALL :x, its colon included; see Token::computed
    Redirection,  // > >> < with the handle written before it and a &n after it: "2>", ">>", "2>&1"
};

enum class VariableKind : unsigned char {
    None,
    Parameter,      // %0 .. %9, %~dp0
    AllParameters,  // %*
    ForVariable,    // %%a, %%~nxa (and %a, the command line's form, in a FOR header)
    Environment,    // %name%, %name:~1,2%, %name:a=b%
    Delayed,        // !name!, !name:~1,2!
};

enum class VariableEdit : unsigned char {
    None,
    Modifiers,   // the ~ letters of a parameter or FOR variable: "~dp" of %~dp0, "~$PATH:" of %~$PATH:1
    Substring,   // ":~1,2" of %x:~1,2%
    Replace,     // ":a=b" of %x:a=b%
};

struct Token {
    int start = 0;
    int length = 0;
    TokenKind kind = TokenKind::Keyword;
    // Variable:
    VariableKind variable = VariableKind::None;
    VariableEdit edit = VariableEdit::None;
    // A delayed reference (!x!) where the text has not enabled delayed expansion before: cmd
    // prints it as written unless it runs with delayed expansion on by other means.
    bool inactive = false;
    // JumpTarget: made of variables (%x%, !x!, %1) or quoted, so known only when the batch runs.
    // The variable tokens inside such a target follow it (they lie within its span).
    bool computed = false;
    // Redirection: the handle written before the operator (0 .. 9), or -1 for none (1 for >, 0 for <).
    signed char handle = -1;
    // Redirection: the handle after ">&" ("2>&1": 1), or -1.
    signed char toHandle = -1;
    // Redirection: ">>".
    bool append = false;
    // Variable: the name, digit or letter inside the reference, and the modifiers or edit.
    int nameStart = 0;
    int nameLength = 0;
    int editStart = 0;
    int editLength = 0;

    bool operator==(const Token& o) const { return start == o.start && length == o.length && kind == o.kind; }
};

// The colour class of a token for the highlighter: one of the first seven kinds, or nothing
// (a computed target, whose variables carry the colour; an inactive !x!).
std::optional<TokenKind> styleOf(const Token& token);

// ---------------------------------------------------------------- what carries across lines

enum class DelayedExpansion : unsigned char {
    Unsaid,    // no SETLOCAL before said a word of it: off unless cmd runs with /V:ON
    Enabled,   // a SETLOCAL ENABLEDELAYEDEXPANSION came before
    Disabled,  // the last word of it before was SETLOCAL DISABLEDELAYEDEXPANSION
};

enum class BlockKind : unsigned char {
    Plain,      // "(" at a command position of its own
    IfBody,     // after an IF condition: an ELSE may follow its ")"
    ElseBody,   // after ELSE
    ForBody,    // after DO: the FOR variable is in scope inside
};

// What the next line goes on with when this one ended in a caret.
enum class Carry : unsigned char {
    None,
    Command,      // a command position
    Arguments,    // a command's arguments
    GotoTarget,   // "goto ^": the target is on the next line
    CallTarget,   // "call :^" or "call ^"
    Comment,      // REM text
};

struct LineState {
    int depth = 0;                 // open parenthesised blocks
    std::uint32_t kinds = 0;       // BlockKind of the outer 16 levels, 2 bits each from the outermost
    DelayedExpansion delayed = DelayedExpansion::Unsaid;
    Carry carry = Carry::None;
    // The line ended where a command is due: after DO, an IF condition or ELSE (ForBody, IfBody,
    // ElseBody), which then reads from the next line; Plain for none.
    BlockKind pending = BlockKind::Plain;
    bool pendingAny = false;
    bool inForSet = false;         // a FOR's set goes on: "for %%f in (" and its items below


    BlockKind kindAt(int level) const;   // level 0 is the outermost
    bool inForBody() const;              // inside a FOR's body, or its command is due
    bool operator==(const LineState& o) const
    {
        return depth == o.depth && kinds == o.kinds && delayed == o.delayed && carry == o.carry
            && pending == o.pending && pendingAny == o.pendingAny && inForSet == o.inForSet;
    }
    bool operator!=(const LineState& o) const { return !(*this == o); }
};

// ---------------------------------------------------------------- what a line says

struct Label {
    QString name;       // as cmd reads it, without the colon
    int line = 0;
    int column = 0;     // of the colon
};

struct Jump {
    enum Kind { Goto, Call };
    Kind kind = Goto;
    QString target;     // without its leading colon(s), carets taken out; empty when none given
    int line = 0;
    int column = 0;     // where the target (or the command, when it has none) starts
    bool eof = false;   // "goto :eof": built in (only GOTO, only with the colon)
    bool computed = false;   // made of variables or quoted: known only when the batch runs
    int depth = 0;           // blocks open around the command
    bool conditional = false;   // after IF, DO, ELSE, && or ||
};

struct SetFact {
    QString name;            // as written, blanks kept ("x " in "set x = 1"); empty for "set" alone
    int column = 0;          // of the name
    int equals = -1;         // column of the "=", or -1
    bool blankBefore = false;   // a blank between the name and "="
    bool blankAfter = false;    // a blank right after "="
    bool arithmetic = false;    // SET /A
    bool prompt = false;        // SET /P
    bool quoted = false;        // set "name=value"
    int depth = 0;
};

struct VariableRead {
    VariableKind kind = VariableKind::None;
    VariableEdit edit = VariableEdit::None;
    QString name;            // the name, digit, * or letter
    int column = 0;
    int length = 0;
    int depth = 0;
    bool inactive = false;   // see Token::inactive
    bool inForHeader = false;   // the variable a FOR header names
    bool inForBody = false;     // inside a FOR's body (after its DO, on this line or in its block)
};

struct BlockMark {
    int column = 0;
    bool open = true;
    BlockKind kind = BlockKind::Plain;   // for an open: what opened it
    bool forSet = false;     // the parentheses around a FOR's set, not a block of commands
};

struct ControlFact {
    enum Kind { Goto, GotoEof, Exit, ExitB };
    Kind kind = Goto;
    int column = 0;          // of the command word
    int depth = 0;
    bool conditional = false;
};

struct LocalFact {
    bool setlocal = true;    // false: ENDLOCAL
    int column = 0;
    DelayedExpansion delayed = DelayedExpansion::Unsaid;   // what SETLOCAL says of it
    int depth = 0;
};

struct IfFact {
    enum Form { Errorlevel, Exist, Defined, CmdExtVersion, Compare };
    Form form = Compare;
    int column = 0;          // of IF
    bool caseless = false;   // /I
    bool negated = false;    // NOT
    QString left;            // Compare: the left operand as written
    int leftColumn = -1;
    QString op;              // "==", "EQU" ...; for the other forms empty
    QString right;           // Compare: the right operand; Errorlevel, CmdExtVersion: the number;
    int rightColumn = -1;    // Exist: the file; Defined: the name
    int depth = 0;
};

struct CommentFact {
    enum Kind { Rem, DoubleColon, Banner, AfterLabel };
    Kind kind = Rem;
    int column = 0;
    int length = 0;
    int depth = 0;
};

// What a CALL or START runs: a label of this text, a file (a batch file, a program), or one of
// the interpreter's commands ("call set x=1").
struct CallTarget {
    enum Kind { File, Label, Command };
    enum By { Call, Start };
    Kind kind = File;
    By by = Call;
    QString name;            // quotes taken off; a label's without its colon(s)
    int column = 0;          // where the target starts as written (its quote or colon included)
    int length = 0;          // as written
    int commandColumn = 0;   // of CALL or START (0 when the target is carried from the line above)
    bool computed = false;   // made of variables (%x%, !x!, %1): known only when the batch runs
    int depth = 0;
};

struct LineFacts {
    QString label;           // a label this line defines, as cmd reads it
    int labelColumn = -1;
    // Names the interpreter may also take the line for (": name", ":x;y" as "x"): they satisfy a
    // jump but are not listed.
    QList<QString> looseNames;
    std::vector<Jump> jumps;          // line left at 0
    std::vector<SetFact> sets;
    std::vector<VariableRead> reads;
    std::vector<BlockMark> blocks;
    std::vector<ControlFact> controls;
    std::vector<LocalFact> locals;
    std::vector<IfFact> ifs;
    std::vector<CommentFact> comments;
    std::vector<CallTarget> calls;    // in the order of their commands
    QStringList ignored;     // codes of a "rem quillan: ignore CODE[,CODE]" on this line, upper-cased
    int commands = 0;        // commands this line runs (0 for a blank, comment or label line)
    // A quote still open at the line's end (outside comments): the column of that quote, or -1.
    // Past it & | < > are text, not operators.
    int openQuote = -1;

    // Empty again, keeping the room its lists had: a reader of many lines reuses one.
    void clear()
    {
        label.clear();
        labelColumn = -1;
        looseNames.clear();
        jumps.clear();
        sets.clear();
        reads.clear();
        blocks.clear();
        controls.clear();
        locals.clear();
        ifs.clear();
        comments.clear();
        calls.clear();
        ignored.clear();
        commands = 0;
        openQuote = -1;
    }

    bool isEmpty() const
    {
        return label.isEmpty() && looseNames.isEmpty() && jumps.empty() && sets.empty() && reads.empty()
            && blocks.empty() && controls.empty() && locals.empty() && ifs.empty() && comments.empty()
            && calls.empty() && ignored.isEmpty();
    }
};

// Reads one line (no line break in it) from the state the line before left, and returns the
// state at its end. tokens and facts may be null; what is given is cleared first.
LineState readLine(QStringView line, const LineState& before, std::vector<Token>* tokens, LineFacts* facts);
// The tokens of one line read on its own (as a first line).
std::vector<Token> tokensOf(QStringView line, const LineState& before = {});
LineFacts factsOf(QStringView line, const LineState& before = {});

// What the interpreter would take a word for at a place of a line: what may be typed there.
struct Expected {
    enum Kind {
        Nothing,    // an argument, a comment, a label line, text
        Command,    // a command position: a command word or a program
        Label,      // the target of GOTO, or of CALL after its colon
        Variable,   // the name of an environment variable after an open %
        Keyword,    // a word of a command's syntax: IF's NOT EXIST DEFINED ERRORLEVEL /I, FOR's IN, DO
    };
    Kind kind = Nothing;
    // Where the word the column is in (or just after) begins: the colons before a label and the %
    // before a variable left out.
    int start = 0;
    Jump::Kind jump = Jump::Goto;   // Label: of GOTO or of CALL
};

// What is expected at column (0 .. the line's length) of a line read from the state the line
// before left; what follows the column plays no part.
Expected expectedAt(QStringView line, int column, const LineState& before = {});

// ---------------------------------------------------------------- a whole text

struct Position {
    int line = 0;
    int column = 0;
    bool operator==(const Position& o) const { return line == o.line && column == o.column; }
    bool operator!=(const Position& o) const { return !(*this == o); }
};

struct Block {
    Position open;
    Position close;          // line -1 when the block is never closed
    BlockKind kind = BlockKind::Plain;
    bool forSet = false;
    bool closed() const { return close.line >= 0; }
};

struct Section {
    Label label;
    int firstLine = 0;       // the label's line
    int lastLine = 0;        // the line before the next label, or the last line
};

struct LineRange {
    int first = 0;
    int count = 0;
};

class Script {
public:
    // The text of a line of the current text, for lines after an edit that must be read again.
    using LineSource = std::function<QString(int line)>;

    Script();
    ~Script();
    Script(Script&&) noexcept;
    Script& operator=(Script&&) noexcept;

    // Without a source, the Script keeps the lines it is given itself.
    void setLineSource(LineSource source);
    // Lines separated by separator (a lone CR or LF stays inside its line with the default).
    void setText(QStringView text, QStringView separator = u"\r\n");
    void setLines(const QList<QString>& lines);
    // A text of lineCount lines, none read yet: each is read from the source when something
    // at or after it is first asked for (a paint near the top of a large file reads the lines
    // above it, not the whole file). Needs a source.
    void setUnread(int lineCount);
    // Lines read so far from the top.
    int linesRead() const { return m_readTo; }
    // Lines first .. first+removed-1 were replaced by added. Returns the lines (of the new text)
    // whose reading may have changed: the added ones and those after them that were read again.
    LineRange replaceLines(int first, int removed, const QList<QString>& added);

    int lineCount() const { return m_lineCount; }
    LineState stateBefore(int line) const;
    LineState stateAfter(int line) const;
    // One line's reading, given its text (the Script keeps no text when it has a source).
    LineFacts read(int line, QStringView text, std::vector<Token>* tokens = nullptr) const;

    std::vector<Label> labels() const;
    std::vector<Jump> jumps() const;
    // Every name a jump may find, listed labels and loose names, upper-cased.
    QSet<QString> labelKeys() const;
    // Labels longer than eight characters that share their first eight (letter case ignored) with
    // another label of a different name: MS-DOS compares only eight, and jumps to the first.
    // Groups in the order of their first label.
    std::vector<std::vector<Label>> labelsAlikeInEight() const;
    // From each label to the line before the next.
    std::vector<Section> sections() const;
    // The section the line lies in, or nothing before the first label.
    std::optional<Section> sectionAt(int line) const;
    // The line of the first label after the line, or -1; reads no further than that label.
    int nextLabelLine(int after) const;

    // Parenthesis pairs in the order of their "(" (FOR sets included, marked), and the ")" that
    // close nothing.
    std::vector<Block> blocks() const;
    std::vector<Position> strayCloses() const;
    // The block whose "(" or ")" is at the position.
    std::optional<Block> blockAt(Position at) const;
    // The other parenthesis of the pair at the position.
    std::optional<Position> partner(Position at) const;

    std::vector<std::pair<int, LocalFact>> locals() const;
    // Whether any line says SETLOCAL ENABLEDELAYEDEXPANSION.
    bool enablesDelayedExpansion() const;
    // The codes a "rem quillan: ignore" on the line names.
    QStringList ignoredCodes(int line) const;

private:
    struct Held;
    struct Entry {
        int line;
        LineState end;
        std::unique_ptr<Held> held;   // null when the line holds nothing that reaches past it
    };

    void readUpTo(int line) const;
    std::size_t lowerEntry(int line) const;
    const Entry* entryAt(int line) const;
    bool makeEntry(int line, const LineState& start, QStringView text, Entry& out) const;
    QString lineText(int line) const;

    // Sorted by line: lines that hold something or change the state, of the lines read.
    mutable std::vector<Entry> m_entries;
    int m_lineCount = 0;
    mutable int m_readTo = 0;       // lines 0 .. m_readTo-1 have been read
    LineSource m_source;
    QList<QString> m_lines;         // the text, when there is no source
};

// Upper-cased, for comparing names with letter case ignored.
QString labelKey(QStringView name);
// The keys a jump's target may be found under: the whole target, and the target cut at the first
// of , ; = : + (interpreters differ on whether those end a label).
QList<QString> targetKeys(QStringView target);

} // namespace language

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The problems a batch file holds before it runs: each rule has a code that stays the same from
// one version to the next (B101...), a severity, a help topic that explains why and how to mend,
// and, where it is safe, a quick fix. Diagnostics are data, computed from what the reader of
// batch text gives; the editor, the Problems panel, Check Batch and the command line show them.
//
// A rule is turned off for one line by a comment on the line itself or on the line above:
//   rem quillan: ignore B301            (or  :: quillan: ignore B301 B302)
// and for every file by the program's settings (a RuleSet).

#include <QList>
#include <QString>
#include <QStringView>

#include <bitset>
#include <optional>
#include <vector>

namespace language {

enum class Severity : unsigned char { Error, Warning, Note };

enum class Rule : unsigned char {
    MissingGotoLabel,      // B101
    MissingCallLabel,      // B102
    NoLabelGiven,          // B103
    DuplicateLabel,        // B104
    TargetNeverMatches,    // B105
    EightCharacterClash,   // B106
    UnclosedBlock,         // B201
    StrayParenthesis,      // B202
    OddQuotes,             // B203
    ColonCommentEndsBlock, // B204
    ReadInSameBlock,       // B301
    BangWithoutDelayed,    // B302
    SetWithBlanks,         // B303
    ModifierOnVariable,    // B304
    ForVariableOutside,    // B305
    SinglePercentFor,      // B306
    TenthParameter,        // B307
    IfUnquoted,            // B401
    ErrorlevelZero,        // B402
    ErrorlevelInBlock,     // B403
    GotoInBlock,           // B501
    Unreachable,           // B502
    ExitWithoutB,          // B503
    SetlocalLosesResult,   // B504
    LineFeedInLine,        // B601
    ConsoleCodePage,       // B602
    Count
};
constexpr std::size_t RuleCount = std::size_t(Rule::Count);

struct RuleInfo {
    Rule rule;
    const char* code;       // "B101"
    Severity severity;
    int helpTopic;          // a topic of the help file
    const char* title;      // what the rule looks for, for lists of rules
};

// Every rule, in code order.
const std::vector<RuleInfo>& rules();
const RuleInfo& ruleInfo(Rule rule);
// The rule of a code, letter case ignored.
std::optional<Rule> ruleForCode(QStringView code);
// The help topic that lists every rule.
inline constexpr int RulesTopic = 8000;

// "error", "warning", "note".
QString severityName(Severity severity);

// A replacement of part of one line that mends the problem and changes nothing else.
struct Fix {
    Fix() = default;
    Fix(QString title, int line, int column, int length, QString text, QString codePage = QString())
        : title(std::move(title)), line(line), column(column), length(length), text(std::move(text)),
          codePage(std::move(codePage))
    {
    }

    QString title;      // "Put quotes around both sides"
    int line = 0;       // from 0
    int column = 0;     // from 0, in the line
    int length = 0;     // characters replaced
    QString text;       // what stands there instead
    // Not empty: no text changes; the file is to be saved in this code page ("850") instead.
    QString codePage;
};

struct Diagnostic {
    Rule rule = Rule::MissingGotoLabel;
    int line = 0;       // from 0
    int column = 0;     // from 0
    int length = 0;     // characters marked; at least 1 where the line has any
    QString message;    // one line that names the thing
    std::optional<Fix> fix;

    Severity severity() const { return ruleInfo(rule).severity; }
    const char* code() const { return ruleInfo(rule).code; }
    int helpTopic() const { return ruleInfo(rule).helpTopic; }
};

// The rules turned off for the whole program.
class RuleSet {
public:
    bool isOn(Rule rule) const { return !m_off.test(std::size_t(rule)); }
    void setOn(Rule rule, bool on) { m_off.set(std::size_t(rule), !on); }
    // The codes of the rules that are off, "B302 B501"; unknown codes are passed over.
    QString toSetting() const;
    static RuleSet fromSetting(QStringView setting);
    bool operator==(const RuleSet& o) const { return m_off == o.m_off; }
    bool operator!=(const RuleSet& o) const { return m_off != o.m_off; }

private:
    std::bitset<RuleCount> m_off;
};

// The codes a line turns off for itself and for the line after it: the "quillan: ignore" words
// of a REM or :: comment. Empty when it names none.
std::bitset<RuleCount> ignoredOn(QStringView commentText);

// The form compilers use: "FILE:LINE:COLUMN: SEVERITY CODE: MESSAGE", line and column from 1.
QString compilerLine(const QString& file, const Diagnostic& d);
// For lists: "Line 12: B101 GOTO fial: there is no label :fial".
QString describe(const Diagnostic& d);

// Counts by severity.
struct Tally {
    int errors = 0;
    int warnings = 0;
    int notes = 0;
};
Tally tally(const std::vector<Diagnostic>& diagnostics);

// Orders diagnostics by line, then column, in time linear in their number and the lines.
void sortByLine(std::vector<Diagnostic>& diagnostics, int lineCount);

} // namespace language

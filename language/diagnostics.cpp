// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics.h"

#include <algorithm>

namespace language {

namespace {

// The topic of a rule is 8000 and its number: B101 is explained in topic 8101.
const std::vector<RuleInfo> Rules = {
    {Rule::MissingGotoLabel, "B101", Severity::Error, 8101, "GOTO to a label that is not there"},
    {Rule::MissingCallLabel, "B102", Severity::Error, 8102, "CALL of a label that is not there"},
    {Rule::NoLabelGiven, "B103", Severity::Error, 8103, "GOTO or CALL : that names no label"},
    {Rule::DuplicateLabel, "B104", Severity::Warning, 8104, "Label defined twice, both reached by jumps"},
    {Rule::TargetNeverMatches, "B105", Severity::Warning, 8105, "Jump target that no label can match"},
    {Rule::EightCharacterClash, "B106", Severity::Note, 8106, "Labels the same in their first eight characters"},
    {Rule::UnclosedBlock, "B201", Severity::Error, 8201, "Parenthesised block never closed"},
    {Rule::StrayParenthesis, "B202", Severity::Error, 8202, "Closing parenthesis with no block open"},
    {Rule::OddQuotes, "B203", Severity::Warning, 8203, "Unpaired quote that hides & | < >"},
    {Rule::ColonCommentEndsBlock, "B204", Severity::Warning, 8204, ":: comment as the last line of a block"},
    {Rule::ReadInSameBlock, "B301", Severity::Warning, 8301, "%var% set and read in the same block"},
    {Rule::BangWithoutDelayed, "B302", Severity::Warning, 8302, "!var! without delayed expansion"},
    {Rule::SetWithBlanks, "B303", Severity::Warning, 8303, "SET name = value with blanks around ="},
    {Rule::ModifierOnVariable, "B304", Severity::Error, 8304, "%~ modifier on an environment variable"},
    {Rule::ForVariableOutside, "B305", Severity::Warning, 8305, "%%a outside a FOR command"},
    {Rule::SinglePercentFor, "B306", Severity::Error, 8306, "%a as a FOR variable in a batch file"},
    {Rule::TenthParameter, "B307", Severity::Warning, 8307, "%10 and beyond: %1 followed by a digit"},
    {Rule::IfUnquoted, "B401", Severity::Warning, 8401, "IF comparison that breaks on an empty value"},
    {Rule::ErrorlevelZero, "B402", Severity::Warning, 8402, "IF ERRORLEVEL 0, which is always true"},
    {Rule::ErrorlevelInBlock, "B403", Severity::Warning, 8403, "%ERRORLEVEL% read inside a block"},
    {Rule::GotoInBlock, "B501", Severity::Note, 8501, "GOTO inside a parenthesised block"},
    {Rule::Unreachable, "B502", Severity::Warning, 8502, "Lines after GOTO or EXIT that no label reaches"},
    {Rule::ExitWithoutB, "B503", Severity::Warning, 8503, "EXIT without /B in a routine reached by CALL"},
    {Rule::SetlocalLosesResult, "B504", Severity::Warning, 8504, "Result set after SETLOCAL, lost at the routine's end"},
    {Rule::LineFeedInLine, "B601", Severity::Error, 8601, "Line feed inside a line"},
    {Rule::ConsoleCodePage, "B602", Severity::Warning, 8602, "Text the console shows in another code page"},
};

// Shared by the two parsers of rule codes below: whatever is neither letter nor digit ends a code.
bool isCodeChar(QChar c) { return c.isLetterOrNumber(); }

} // namespace

const std::vector<RuleInfo>& rules() { return Rules; }

// Indexes the table by the enum's value, so the rows of Rules must stand in the order of the enum.
// A value past the end gets the last row instead of reading outside the table.
const RuleInfo& ruleInfo(Rule rule)
{
    const std::size_t k = std::min(std::size_t(rule), Rules.size() - 1);
    return Rules[k];
}

// Compares whole codes, ignoring letter case: "b101" is found, while "B10" and an empty text give
// nullopt.
std::optional<Rule> ruleForCode(QStringView code)
{
    for (const RuleInfo& r : Rules)
        if (code.compare(QLatin1String(r.code), Qt::CaseInsensitive) == 0)
            return r.rule;
    return std::nullopt;
}

QString severityName(Severity severity)
{
    switch (severity) {
    case Severity::Error:
        return QStringLiteral("error");
    case Severity::Warning:
        return QStringLiteral("warning");
    // Note leaves the switch and gets its name from the last return, which also gives every path a
    // value.
    case Severity::Note:
        break;
    }
    return QStringLiteral("note");
}

// Writes the rules that are off, in table order with blanks between, so a set with every rule on
// becomes an empty string. fromSetting reads this form back.
QString RuleSet::toSetting() const
{
    QStringList codes;
    for (const RuleInfo& r : Rules)
        if (!isOn(r.rule))
            codes.append(QLatin1String(r.code));
    return codes.join(u' ');
}

// Starts from a default RuleSet and turns off each code it finds. Any run of other characters
// separates codes, and unknown words are skipped: "B101; xyz b203" turns off B101 and B203.
RuleSet RuleSet::fromSetting(QStringView setting)
{
    RuleSet set;
    qsizetype k = 0;
    while (k < setting.size()) {
        while (k < setting.size() && !isCodeChar(setting[k]))
            ++k;
        const qsizetype start = k;
        while (k < setting.size() && isCodeChar(setting[k]))
            ++k;
        // Separators at the end of the setting leave an empty word here, which matches no rule.
        if (const std::optional<Rule> r = ruleForCode(setting.mid(start, k - start)))
            set.setOn(*r, false);
    }
    return set;
}

// Reads a marker such as "quillan: ignore B101, b203 old code" and sets the bits of B101 and B203,
// each at its Rule value; "old" ends the list. Only the first marker in the text is looked at, and
// without the word ignore after it no bit is set.
std::bitset<RuleCount> ignoredOn(QStringView text)
{
    std::bitset<RuleCount> out;
    static const QLatin1String Marker("quillan:");
    qsizetype at = text.indexOf(Marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return out;
    at += Marker.size();
    while (at < text.size() && text[at].isSpace())
        ++at;
    static const QLatin1String Ignore("ignore");
    if (text.mid(at, Ignore.size()).compare(Ignore, Qt::CaseInsensitive) != 0)
        return out;
    at += Ignore.size();
    // The codes that follow, blanks or commas between them; the first word that is no code ends them.
    for (;;) {
        while (at < text.size() && (text[at].isSpace() || text[at] == u','))
            ++at;
        const qsizetype start = at;
        while (at < text.size() && isCodeChar(text[at]))
            ++at;
        // No code character here means the end of the text or a sign such as a colon or a bracket.
        // Without this break the loop would never move on.
        if (at == start)
            break;
        const std::optional<Rule> r = ruleForCode(text.mid(start, at - start));
        if (!r)
            break;
        out.set(std::size_t(*r));
    }
    return out;
}

QString compilerLine(const QString& file, const Diagnostic& d)
{
    return QStringLiteral("%1:%2:%3: %4 %5: %6")
        .arg(file)
        .arg(d.line + 1)
        .arg(d.column + 1)
        .arg(severityName(d.severity()), QLatin1String(d.code()), d.message);
}

// Code and message share one arg call here too, which leaves percent signs in the message as they
// are.
QString describe(const Diagnostic& d)
{
    return QStringLiteral("Line %1: %2 %3").arg(d.line + 1).arg(QLatin1String(d.code()), d.message);
}

Tally tally(const std::vector<Diagnostic>& diagnostics)
{
    Tally t;
    for (const Diagnostic& d : diagnostics) {
        switch (d.severity()) {
        case Severity::Error:
            ++t.errors;
            break;
        case Severity::Warning:
            ++t.warnings;
            break;
        case Severity::Note:
            ++t.notes;
            break;
        }
    }
    return t;
}

// Orders by line, then by column, in time linear in lines and diagnostics apart from the small
// sorts within a line. Diagnostics at the same line and column keep their order.
void sortByLine(std::vector<Diagnostic>& diagnostics, int lineCount)
{
    if (diagnostics.size() < 2)
        return;
    // Input already in order is left untouched, which saves the arrays and the moves below.
    const bool sorted = std::is_sorted(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& a, const Diagnostic& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    if (sorted)
        return;
    // A counting sort by line; the few on one line are then put in column order.
    int lines = lineCount;
    // A diagnostic beyond lineCount widens the range, as its line is used as an index below.
    for (const Diagnostic& d : diagnostics)
        lines = std::max(lines, d.line + 1);
    std::vector<int> start(std::size_t(lines) + 1, 0);
    for (const Diagnostic& d : diagnostics)
        ++start[std::size_t(std::max(0, d.line)) + 1];
    for (std::size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    std::vector<Diagnostic> out(diagnostics.size());
    // A copy to advance while placing, since start is still needed for the bounds of each line.
    // The last entry is only an end and is left out.
    std::vector<int> next(start.begin(), start.end() - 1);
    for (Diagnostic& d : diagnostics)
        out[std::size_t(next[std::size_t(std::max(0, d.line))]++)] = std::move(d);
    for (std::size_t l = 0; l + 1 < start.size(); ++l) {
        const auto from = out.begin() + start[l];
        const auto to = out.begin() + start[l + 1];
        // Stable, so that problems at one column stay in the order they were found.
        if (to - from > 1)
            std::stable_sort(from, to, [](const Diagnostic& a, const Diagnostic& b) { return a.column < b.column; });
    }
    diagnostics = std::move(out);
}

} // namespace language

// SPDX-License-Identifier: GPL-3.0-or-later
#include "check.h"

#include "language/reader.h"

#include <QList>
#include <QSet>

#include <optional>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace language {

namespace {

// Labels compare with letter case ignored. Names are hashed and compared where they stand, with
// no upper-cased copy of each: the table is sized once for all of them.
inline char16_t fold(QChar c)
{
    const char16_t u = c.unicode();
    // ASCII is folded by arithmetic, 'a' (0x61) to 0x41, and the rest by Qt's one-to-one mapping.
    // One unit always gives one unit, so sameName may compare lengths before it folds anything.
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') ? char16_t(u - 0x20) : u;
    return c.toUpper().unicode();
}

// Hashes the folded units, so two names that sameName calls equal always hash alike. The reverse
// does not hold: NameTable confirms a match with sameName, while HashSet keeps hashes only and
// takes equal hashes for equal names. A change to the folding must reach both functions, which it
// does as long as both go through fold.
std::uint64_t hashName(QStringView s)
{
    std::uint64_t h = 1469598103934665603ull;
    for (QChar c : s) {
        h ^= fold(c);
        h *= 1099511628211ull;
    }
    // The low bits pick the slot: mixed, so that names alike but for a digit ("step1", "step2")
    // do not crowd into neighbouring slots.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype k = 0; k < a.size(); ++k)
        if (fold(a[k]) != fold(b[k]))
            return false;
    return true;
}

// Names to small numbers, in an open-addressing table sized once.
class NameTable {
public:
    // The slot count is a power of two, so that m_mask can stand in for a modulo, and at least
    // twice the names expected: 20 expected names give 16, 32, then 64 slots. The table never
    // grows. A free slot is what ends the probing in find and add, so callers must not add more
    // names than they announced.
    explicit NameTable(std::size_t expected)
    {
        std::size_t size = 16;
        while (size < expected * 2)
            size *= 2;
        m_slots.assign(size, Slot());
        m_mask = size - 1;
    }
    // The number of the name, or -1.
    int find(QStringView name) const
    {
        // Probes from the slot the hash picks and wraps round at the end of the array. The stored
        // hash is compared first, so names are compared letter by letter only when their hashes
        // agree.
        const std::uint64_t h = hashName(name);
        for (std::size_t k = h & m_mask;; k = (k + 1) & m_mask) {
            const Slot& s = m_slots[k];
            if (s.id < 0)
                return -1;
            if (s.hash == h && sameName(m_names[std::size_t(s.id)], name))
                return s.id;
        }
    }
    // The number of the name, a new one the first time.
    int add(QStringView name)
    {
        const std::uint64_t h = hashName(name);
        for (std::size_t k = h & m_mask;; k = (k + 1) & m_mask) {
            Slot& s = m_slots[k];
            if (s.id < 0) {
                // Numbers are given in order of first appearance, 0, 1, 2 and so on, without gaps,
                // so callers use them as indexes into plain vectors. The spelling kept is that of
                // the first occurrence.
                s.id = int(m_names.size());
                s.hash = h;
                m_names.push_back(name);
                return s.id;
            }
            if (s.hash == h && sameName(m_names[std::size_t(s.id)], name))
                return s.id;
        }
    }
    std::size_t size() const { return m_names.size(); }

private:
    struct Slot {
        std::uint64_t hash = 0;
        int id = -1;
    };
    std::vector<Slot> m_slots;
    std::vector<QStringView> m_names;   // views into the caller's strings, which outlive the table
    std::size_t m_mask = 0;
};

// Cut at the first of the characters interpreters may take for the end of a label.
QStringView shortName(QStringView name)
{
    // Starts at the second character, so a name that isn't empty never becomes empty: "build+x"
    // gives "build", and "+x" stays whole. The result is a view into the caller's string.
    for (qsizetype k = 1; k < name.size(); ++k) {
        const QChar c = name[k];
        if (c == u',' || c == u';' || c == u'=' || c == u':' || c == u'+')
            return name.left(k);
    }
    return name;
}

std::uint64_t nameHash(QStringView name) { return hashName(name); }

// A set of name hashes in one array: no allocation per name, and a lookup touches one place of
// memory, so that the cost per name stays the same as the names grow in number.
class HashSet {
public:
    bool insert(std::uint64_t h)
    {
        if (h == 0)
            h = 1;   // 0 marks a free slot
        // Grows before the table would be more than half full, so a free slot is always there to
        // end the probing. The first insert makes 64 slots; the 33rd name, with 33 * 2 > 64,
        // doubles them to 128.
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        for (std::size_t k = h & m_mask;; k = (k + 1) & m_mask) {
            if (m_slots[k] == h)
                return false;
            if (m_slots[k] == 0) {
                m_slots[k] = h;
                ++m_count;
                return true;
            }
        }
    }
    bool contains(std::uint64_t h) const
    {
        if (h == 0)
            h = 1;
        // Without slots there is nothing to index: the mask is 0, and the loop would read slot 0
        // of an empty vector.
        if (m_slots.empty())
            return false;
        for (std::size_t k = h & m_mask;; k = (k + 1) & m_mask) {
            if (m_slots[k] == h)
                return true;
            if (m_slots[k] == 0)
                return false;
        }
    }

private:
    void grow()
    {
        // Slots depend on the mask, so each stored hash is inserted afresh into the larger array.
        // The count starts again at 0 because insert counts them once more. The old table was at
        // most half full, so these inserts cannot set off another growth.
        std::vector<std::uint64_t> old = std::move(m_slots);
        m_slots.assign(std::max<std::size_t>(64, old.size() * 2), 0);
        m_mask = m_slots.size() - 1;
        m_count = 0;
        for (std::uint64_t h : old)
            if (h)
                insert(h);
    }
    std::vector<std::uint64_t> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

bool hasAny(QStringView s, const char* chars)
{
    for (QChar c : s)
        for (const char* p = chars; *p; ++p)
            if (c == QLatin1Char(*p))
                return true;
    return false;
}

// Variables that cmd itself supplies and that are never empty.
bool isDynamic(QStringView name)
{
    // The bounds are the lengths of the shortest names listed ("CD", "OS") and of the longest
    // ("PROCESSOR_ARCHITECTURE", 22). A name outside them that is added to the list would never be
    // found unless the bounds move too.
    if (name.size() < 2 || name.size() > 22)
        return false;
    static const char* const names[] = {"ERRORLEVEL", "CD", "DATE", "TIME", "RANDOM", "CMDCMDLINE", "CMDEXTVERSION",
                                        "COMSPEC", "OS", "WINDIR", "SYSTEMROOT", "SYSTEMDRIVE", "PATH", "PATHEXT",
                                        "TEMP", "TMP", "USERNAME", "USERPROFILE", "COMPUTERNAME", "PROCESSOR_ARCHITECTURE",
                                        "NUMBER_OF_PROCESSORS", "PROGRAMFILES", "APPDATA", "LOCALAPPDATA", "HOMEDRIVE",
                                        "HOMEPATH", "PROMPT", "__CD__"};
    for (const char* n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// One IF operand that may break when a variable in it is empty or holds a blank.
struct IfCandidate {
    // Counted from 0, as checkText counts; the messages add 1 where they print a line number.
    int line;
    int column;          // of the operand
    int length;
    QString operand;
    QString message;
    std::vector<std::uint64_t> needUnset;   // names that must never be set in the file for it to count
    std::optional<Fix> fix;
};

struct PendingAt {
    int line;
    int column;
    int length;
    QString message;
    std::uint64_t key;      // the name it waits on
};

// Takes the lines in order through line(), then finish() once. What earlier lines can settle is
// reported at once; what depends on text further down (labels, SETs, SETLOCAL
// EnableDelayedExpansion, a CALL to the section) is queued in the members and settled by finish().
// Reports therefore do not come out in line order, and checkText sorts them. The output vector and
// the rule set are held by reference and must outlive the checker.
class Checker {
public:
    Checker(std::vector<Diagnostic>& out, const RuleSet& rules, const CodePages& pages) : m_out(out), m_rules(rules)
    {
        // The console check exists only when the code pages are known and its rule is on;
        // afterwards the optional itself is the switch that line() and finish() test.
        if (pages.known() && on(Rule::ConsoleCodePage))
            m_console.emplace(pages);
    }
    // Rules that look at a block (B301) or a section (B503, B504): with delayed expansion on,
    // %x% in a block may well mean the old value.

    void line(int number, QStringView text);
    void finish(int lineCount);

private:
    bool on(Rule r) const { return m_rules.isOn(r); }
    // The reference returned points into m_out and holds only until the next add, which may move
    // the vector. Callers attach a fix to it straight away. A length below 1 becomes 1, so that
    // each report marks something.
    Diagnostic& add(Rule r, int line, int column, int length, QString message)
    {
        Diagnostic d;
        d.rule = r;
        d.line = line;
        d.column = column;
        d.length = std::max(1, length);
        d.message = std::move(message);
        m_out.push_back(std::move(d));
        return m_out.back();
    }
    void labelsAndJumps();
    void ifOperands(int number, QStringView text, const IfFact& f);
    int sectionId() const { return m_sectionLabel; }

    std::vector<Diagnostic>& m_out;
    const RuleSet& m_rules;
    // The state after the last line read, which is the state the next line starts in.
    LineState m_state;
    // The facts of the line being read. sameBlockReads and ifOperands take them from here, so they
    // must run within line(), after readLine.
    LineFacts m_facts;
    std::optional<ConsoleText> m_console;

    // In file order, with repeated names kept. Sections are known by their index here, which stays
    // good when the vector reallocates; a pointer would not.
    std::vector<Label> m_labels;
    // In file order too; the binary search for repeated labels relies on it.
    std::vector<Jump> m_jumps;
    std::vector<int> m_jumpSection;          // the index into m_labels of each jump's section, or -1
    // The last label passed, or -1 above the first one, where the code is the main part of the
    // batch file and not a routine.
    int m_sectionLabel = -1;
    HashSet m_looseNames;   // names a line may be taken for, not listed
    std::vector<std::uint64_t> m_setNames;   // every name a SET gives a value, folded; read once at the end
    // Set by a SETLOCAL anywhere in the file, even below the !x! it concerns, which is why the
    // exclamation marks wait for finish().
    bool m_enablesDelayed = false;
    std::vector<PendingAt> m_inactiveBangs;  // !x! to report unless the file enables delayed expansion
    std::vector<IfCandidate> m_ifs;

    // The outermost block open now: the names set in it so far, and where it began.
    // Names set in the blocks open now, with the line of their first SET; an ELSE body does not see
    // what its IF body set, since only one of them runs.
    struct Frame {
        BlockKind kind;
        std::vector<std::uint64_t> keys;     // set inside it, nested blocks included
        std::vector<std::uint64_t> hidden;   // an ELSE body's: its IF body's keys
    };
    // The innermost block is last. Each SET adds one to its name's count in m_blockSets and one
    // key to the innermost frame, so the keys of a frame tell exactly how much to take off again
    // when an ELSE hides them.
    std::vector<Frame> m_frames;
    // The keys of the IF body that has just closed, for an ELSE body that may open next. The next
    // parenthesis of either kind replaces or clears them.
    std::vector<std::uint64_t> m_lastIfKeys;
    std::unordered_map<std::uint64_t, std::pair<int, int>> m_blockSets;   // key: count, line of the first SET
    // The line on which the outermost block opened, or -1 outside a block.
    int m_blockStart = -1;
    void sameBlockReads(int number, QStringView text, const LineState& before);
    // Open parentheses, for those never closed.
    std::vector<Position> m_opens;
    // A "::" line inside a block, waiting to see whether the block ends on the next line.
    int m_colonCommentLine = -1;
    int m_colonCommentColumn = 0;
    // After an unconditional GOTO or EXIT at the top level: no line runs until a label.
    int m_deadFrom = -1;
    // One report for each dead stretch is enough; the lines after the first say nothing new.
    bool m_deadReported = false;
    // EXIT in a section, and results set after SETLOCAL in a section: reported if it is CALLed.
    struct InSection {
        Rule rule;
        // An index into m_labels. labelsAndJumps turns it into the label's name number to see
        // whether a CALL reaches it.
        int section;
        int line, column, length;
        QString message;
    };
    std::vector<InSection> m_inSections;
    int m_localDepth = 0;                   // SETLOCALs in force in the current section

public:
    std::vector<std::pair<int, std::bitset<RuleCount>>> ignored;   // lines with "quillan: ignore"
};

// The order of the steps matters. A label is taken in before the test for dead lines, so that it
// makes its own line reachable, and GOTO and EXIT come after that test, so that they are not
// reported as dead themselves. SETLOCALs are counted alongside the SETs of the line, since a SET's
// meaning depends on those to its left.
void Checker::line(int number, QStringView text)
{
    // A copy, because m_state moves on with the next statement, while the checks below ask how
    // deep in blocks, and with which delayed expansion, the line began.
    const LineState before = m_state;
    m_state = readLine(text, before, nullptr, &m_facts);
    const LineFacts& f = m_facts;
    if (m_console)
        m_console->line(number, text, before, f, m_out);

    if (!f.ignored.isEmpty()) {
        // Codes that name no rule are passed over. Entries are added in ascending line order,
        // which the filter at the end of checkText needs.
        std::bitset<RuleCount> codes;
        for (const QString& c : f.ignored)
            if (const std::optional<Rule> r = ruleForCode(c))
                codes.set(std::size_t(*r));
        ignored.emplace_back(number, codes);
    }

    // A label starts a section, and makes the lines after it reachable again.
    if (!f.label.isEmpty()) {
        Label l;
        l.name = f.label;
        l.line = number;
        l.column = std::max(0, f.labelColumn);
        m_labels.push_back(std::move(l));
        m_sectionLabel = int(m_labels.size()) - 1;
        m_deadFrom = -1;
        // Each section counts its SETLOCALs from zero, whatever the section above left open.
        m_localDepth = 0;
    }
    for (const QString& n : f.looseNames) {
        // Such a name ends a dead stretch, as a label does, but starts no section and is not
        // listed in m_labels; labelsAndJumps only uses it to hold back a report of a missing
        // label.
        m_looseNames.insert(nameHash(n));
        m_deadFrom = -1;
    }
    for (Jump j : f.jumps) {
        // The line number is filled in here. m_jumps and m_jumpSection grow together, so that one
        // index serves both.
        j.line = number;
        m_jumps.push_back(std::move(j));
        m_jumpSection.push_back(m_sectionLabel);
    }

    // Lines that never run.
    if (m_deadFrom >= 0 && f.commands > 0 && !m_deadReported && before.depth == 0) {
        // Marked even when the rule is off. Lines without a command, and lines that begin inside a
        // block, neither get the report nor use it up.
        m_deadReported = true;
        if (on(Rule::Unreachable)) {
            int first = 0;
            while (first < text.size() && text[first].isSpace())
                ++first;
            add(Rule::Unreachable, number, first, int(text.size()) - first,
                QStringLiteral("this line never runs: the GOTO or EXIT on line %1 goes elsewhere, and no label "
                               "between leads here")
                    .arg(m_deadFrom + 1));
        }
    }

    // :: as the last line of a block.
    if (m_colonCommentLine >= 0) {
        // The comment remembered from the line before is judged by this line alone. With ":: note"
        // on one line and "  )" on the next, first stops at 2, finds the parenthesis, and the
        // report goes to the comment's line with a fix that turns its two colons into "rem".
        int first = 0;
        while (first < text.size() && text[first].isSpace())
            ++first;
        if (first < text.size() && text[first] == u')' && on(Rule::ColonCommentEndsBlock)) {
            Diagnostic& d = add(Rule::ColonCommentEndsBlock, m_colonCommentLine, m_colonCommentColumn, 2,
                                QStringLiteral(":: comment as the last line of a block: cmd reads it as a label and "
                                               "stops with \") was unexpected\" - use REM"));
            d.fix = Fix{QStringLiteral("Write REM for ::"), m_colonCommentLine, m_colonCommentColumn, 2, QStringLiteral("rem")};
        }
        // Forgotten whatever this line was, and before the line's own comments are looked at, so
        // that a comment is tested against the next line and never against itself.
        m_colonCommentLine = -1;
    }
    if (before.depth > 0 && f.commands == 0) {
        for (const CommentFact& c : f.comments)
            if (c.kind == CommentFact::DoubleColon) {
                m_colonCommentLine = number;
                m_colonCommentColumn = c.column;
            }
    }

    // Blocks.
    if (before.depth == 0 && m_blockStart >= 0) {
        // The line begins outside all parentheses, so whatever the last block left is dropped
        // before this line's own marks are read.
        m_blockStart = -1;
        m_blockSets.clear();
        m_frames.clear();
    }
    for (const BlockMark& b : f.blocks) {
        if (b.open) {
            // A closing parenthesis takes off the latest open one; those still here at the end of
            // the file are reported by finish().
            m_opens.push_back({number, b.column});
        } else if (!m_opens.empty()) {
            m_opens.pop_back();
        } else if (on(Rule::StrayParenthesis)) {
            add(Rule::StrayParenthesis, number, b.column, 1,
                QStringLiteral("\")\" closes no block: %1")
                    .arg(b.column == 0 || text.left(b.column).trimmed().isEmpty()
                             ? QStringLiteral("cmd passes over the rest of this line")
                             : QStringLiteral("it ends the command here")));
        }
    }
    // The parentheses round a FOR set do not make a block: "for %%i in (a b) do echo %%i" has only
    // those, so it starts none. A line also counts when it merely begins inside a block.
    const bool blockHere = before.depth > 0 || std::any_of(f.blocks.begin(), f.blocks.end(), [](const BlockMark& b) {
                               return b.open && !b.forSet;
                           });
    if (blockHere && m_blockStart < 0)
        m_blockStart = number;
    if (m_blockStart >= 0)
        sameBlockReads(number, text, before);

    // Where FOR headers stand on this line, for the variables after them.
    int forHeaderColumn = -1;
    for (const VariableRead& r : f.reads)
        if (r.inForHeader) {
            forHeaderColumn = r.column;
            // A read with a second percent sign behind the first is the right form. For "%i" the
            // fix replaces one character, the percent sign, with two, which gives "%%i".
            if (r.column + 1 < text.size() && text[r.column + 1] != u'%' && on(Rule::SinglePercentFor)) {
                Diagnostic& d = add(Rule::SinglePercentFor, number, r.column, r.length,
                                    QStringLiteral("%1 is the command line's form of a FOR variable: in a batch file write %2")
                                        .arg(u'%' + r.name, QStringLiteral("%%") + r.name));
                d.fix = Fix{QStringLiteral("Write %%") + r.name, number, r.column, 1, QStringLiteral("%%")};
            }
            // Only the first header on the line counts; a FOR nested to its right lies within its
            // reach anyway.
            break;
        }

    // SET, in column order with the SETLOCALs and ENDLOCALs of the line.
    std::size_t nextLocal = 0;
    for (const SetFact& set : f.sets) {
        // Both lists are walked side by side by column, so the depth is the one in force where the
        // SET stands. In "setlocal & set %~1=5" the depth is 1 by the time the SET is looked at.
        // An ENDLOCAL too many leaves it at 0.
        while (nextLocal < f.locals.size() && f.locals[nextLocal].column < set.column) {
            const LocalFact& l = f.locals[nextLocal++];
            m_localDepth = std::max(0, m_localDepth + (l.setlocal ? 1 : -1));
        }
        const QStringView name = QStringView(set.name).trimmed();
        if (name.isEmpty())
            continue;
        if (name.startsWith(u'%')) {
            // "set %~1=value": a result for the caller, which SETLOCAL takes back at the end.
            if (m_localDepth > 0 && m_sectionLabel >= 0)
                m_inSections.push_back({Rule::SetlocalLosesResult, m_sectionLabel, number, set.column, int(name.size()),
                                        QStringLiteral("SET %1 hands a result to the caller, but the SETLOCAL before "
                                                       "it takes it back at the end of the routine: end with "
                                                       "ENDLOCAL & SET \"%1=...\"")
                                            .arg(name)});
            // The name is only known when the batch file runs, so there is nothing to record for
            // the other rules.
            continue;
        }
        const std::uint64_t key = nameHash(name);
        // Recorded whether or not a rule about SET is on, since finish() needs the names to judge
        // the IF operands.
        m_setNames.push_back(key);
        if (set.blankBefore && !set.arithmetic && set.equals > 0 && on(Rule::SetWithBlanks)) {
            // From here to ends up behind the blanks after the equals sign and cut before those in
            // front of it. In "set x = 1" the sign is at 6, to becomes 8 and cut becomes 5, so the
            // fix replaces three characters with "=" and leaves "set x=1".
            int to = set.equals + 1;
            while (set.blankAfter && to < text.size() && text[to] == u' ')
                ++to;
            const QString value = set.equals + 1 < text.size() ? text.mid(to).toString() : QString();
            Diagnostic& d = add(Rule::SetWithBlanks, number, set.column, set.equals + 1 - set.column,
                                QStringLiteral("SET %1 = ... sets the variable \"%2\", blank included, and %3 stays "
                                               "empty: write SET %1=%4")
                                    .arg(name.toString(), set.name, u'%' + name.toString() + u'%', value.trimmed().left(30)));
            int cut = set.equals;
            while (cut > set.column && text[cut - 1] == u' ')
                --cut;
            d.fix = Fix{QStringLiteral("Remove the blanks around ="), number, cut, to - cut, QStringLiteral("=")};
        }
    }
    // The SETLOCALs and ENDLOCALs to the right of the last SET still count for the lines below.
    for (; nextLocal < f.locals.size(); ++nextLocal)
        m_localDepth = std::max(0, m_localDepth + (f.locals[nextLocal].setlocal ? 1 : -1));
    for (const LocalFact& l : f.locals)
        if (l.setlocal && l.delayed == DelayedExpansion::Enabled)
            m_enablesDelayed = true;

    // Variables read.
    for (const VariableRead& r : f.reads) {
        switch (r.kind) {
        case VariableKind::Environment: {
            if (r.name.startsWith(u'~')) {
                if (on(Rule::ModifierOnVariable))
                    add(Rule::ModifierOnVariable, number, r.column, r.length,
                        QStringLiteral("%1: the ~ modifiers work on parameters (%~1) and FOR variables (%%~a), not on "
                                       "the variable %2")
                            .arg(text.mid(r.column, r.length), r.name.mid(1)));
                break;
            }
            break;
        }
        case VariableKind::Delayed:
            // Ordinary text with two exclamation marks, as in "Done! Next!", looks like a variable
            // whose name holds a blank, so such names are left out.
            if (r.inactive && !r.name.contains(u' '))
                m_inactiveBangs.push_back({number, r.column, r.length,
                                           QStringLiteral("!%1! stays as it is written: delayed expansion is not "
                                                          "enabled (SETLOCAL EnableDelayedExpansion)")
                                               .arg(r.name),
                                           0});
            break;
        case VariableKind::ForVariable:
            // "call echo %%name%%" asks for a second expansion: a variable, not a FOR variable.
            if (r.column + r.length < text.size()
                && (text[r.column + r.length].isLetterOrNumber() || text[r.column + r.length] == u'_'
                    || text[r.column + r.length] == u'%'))
                break;
            // A FOR covers the read when the line begins in its body or when its header stands
            // further left on the same line; a header further right does not help. A single digit,
            // as in "%%1", is left alone.
            if (!r.inForHeader && !before.inForBody() && (forHeaderColumn < 0 || forHeaderColumn > r.column)
                && !(r.name.size() == 1 && r.name[0].isDigit()) && on(Rule::ForVariableOutside))
                add(Rule::ForVariableOutside, number, r.column, r.length,
                    QStringLiteral("%1 is a FOR variable, but no FOR names it here: outside its FOR it stands for "
                                   "the text %2")
                        .arg(text.mid(r.column, r.length), u'%' + r.name));
            break;
        case VariableKind::Parameter:
            // "%10" is read as the parameter %1, two characters long, with the digit 0 behind it,
            // and the report covers all three. "%~10" is not caught, because its length is 3.
            if (r.edit == VariableEdit::None && r.length == 2 && r.column + 2 < text.size()
                && text[r.column + 2].isDigit() && on(Rule::TenthParameter))
                add(Rule::TenthParameter, number, r.column, 3,
                    text.mid(r.column, 3).toString() + QStringLiteral(" is %") + r.name + QStringLiteral(" followed by ")
                        + text.mid(r.column + 2, 1).toString() + QStringLiteral(": only %0 to %9 name parameters, SHIFT reaches the rest"));
            break;
        default:
            break;
        }
    }

    // IF.
    for (const IfFact& i : f.ifs) {
        if (i.form == IfFact::Errorlevel) {
            if (i.right == QLatin1String("0") && on(Rule::ErrorlevelZero))
                add(Rule::ErrorlevelZero, number, i.column, std::max(1, i.rightColumn + 1 - i.column),
                    i.negated ? QStringLiteral("IF NOT ERRORLEVEL 0 is never true: ERRORLEVEL n means n or more")
                              : QStringLiteral("IF ERRORLEVEL 0 is always true: ERRORLEVEL n means n or more (test "
                                               "success with IF NOT ERRORLEVEL 1)"));
            continue;
        }
        if (i.form != IfFact::Compare)
            continue;
        // The block may have begun on an earlier line or further left on this one. Only a read
        // within one of the two operands counts, and the break below keeps it to one report for
        // each IF.
        if ((before.depth > 0 || i.depth > 0) && before.delayed != DelayedExpansion::Enabled && on(Rule::ErrorlevelInBlock)) {
            for (const VariableRead& r : f.reads)
                if (r.kind == VariableKind::Environment && r.column >= i.column
                    && r.name.compare(QLatin1String("ERRORLEVEL"), Qt::CaseInsensitive) == 0
                    && ((r.column >= i.leftColumn && r.column < i.leftColumn + i.left.size())
                        || (r.column >= i.rightColumn && r.column < i.rightColumn + i.right.size()))) {
                    add(Rule::ErrorlevelInBlock, number, r.column, r.length,
                        QStringLiteral("%ERRORLEVEL% inside a block is read when the block is, before its commands "
                                       "run: use IF ERRORLEVEL n or !ERRORLEVEL!"));
                    break;
                }
        }
        ifOperands(number, text, i);
    }

    // GOTO and EXIT.
    for (const ControlFact& c : f.controls) {
        // There are three ways to be inside a loop: the line begins in its body, a FOR header
        // stands to the left on this line ("for ... do goto x"), or the parenthesis of a body
        // opened to the left.
        const bool inFor = before.inForBody() || (forHeaderColumn >= 0 && forHeaderColumn < c.column)
            || std::any_of(f.blocks.begin(), f.blocks.end(), [&](const BlockMark& b) {
                   return b.open && b.kind == BlockKind::ForBody && b.column < c.column;
               });
        if (c.kind == ControlFact::Goto && inFor && on(Rule::GotoInBlock))
            add(Rule::GotoInBlock, number, c.column, 4,
                QStringLiteral("GOTO inside the body of a FOR leaves the loop: the items not yet done are skipped"));
        // EXIT is proper in the main part and in sections that are only jumped to, so the report
        // waits until labelsAndJumps knows whether a CALL reaches this section.
        if (c.kind == ControlFact::Exit && m_sectionLabel >= 0)
            m_inSections.push_back({Rule::ExitWithoutB, m_sectionLabel, number, c.column, 4,
                                    QStringLiteral("EXIT in the routine :%1, which is reached by CALL, ends the command "
                                                   "interpreter, not the routine: use EXIT /B")
                                        .arg(m_labels[std::size_t(m_sectionLabel)].name)});
        // A variable before the command may be a macro that turns it into a comment (%IF_DEBUG% goto x).
        const bool behindVariable = std::any_of(f.reads.begin(), f.reads.end(), [&](const VariableRead& r) {
            return r.column < c.column && (r.kind == VariableKind::Environment || r.kind == VariableKind::Delayed);
        });
        // Code after the command is dead only when nothing can keep the command from running: no
        // condition, block, loop or variable in front of it. A stretch that is already dead keeps
        // its first line, which is the one the message names.
        if (!c.conditional && !behindVariable && c.depth == 0 && before.depth == 0 && !inFor && m_deadFrom < 0) {
            m_deadFrom = number;
            m_deadReported = false;
        }
        // Leaving for good ends the routine, so the lines below start with no SETLOCAL in force. A
        // conditional exit leaves the count as it is.
        if (c.kind == ControlFact::GotoEof || c.kind == ControlFact::ExitB || c.kind == ControlFact::Exit)
            if (!c.conditional && c.depth == 0)
                m_localDepth = 0;
    }

    // An unpaired quote that hides & | < > after it.
    if (on(Rule::OddQuotes) && f.commands > 0 && text.contains(u'"')) {
        int quotes = 0;
        int last = -1;
        std::size_t nextRead = 0;
        // Quotes within a variable's span are not counted. nextRead only moves forward, so the
        // reads have to be in column order.
        for (int k = 0; k < int(text.size()); ++k) {
            while (nextRead < f.reads.size() && f.reads[nextRead].column + f.reads[nextRead].length <= k)
                ++nextRead;
            if (nextRead < f.reads.size() && f.reads[nextRead].column <= k)
                continue;   // inside a variable: gone before the quotes are read
            if (text[k] == u'"') {
                ++quotes;
                last = k;
            }
        }
        // With an odd number of quotes the last one has no partner. In: echo "a & b, the quote is
        // at 5, the rest after it begins with a, and the "&" is found at 2 of that rest, so the
        // quote is reported. When no operator follows, special stays at the length of the rest and
        // nothing is said.
        if (quotes % 2 == 1 && last >= 0) {
            const QStringView rest = text.mid(last + 1);
            const qsizetype special = std::min<qsizetype>({rest.indexOf(u'&') < 0 ? rest.size() : rest.indexOf(u'&'),
                                                           rest.indexOf(u'|') < 0 ? rest.size() : rest.indexOf(u'|'),
                                                           rest.indexOf(u'>') < 0 ? rest.size() : rest.indexOf(u'>'),
                                                           rest.indexOf(u'<') < 0 ? rest.size() : rest.indexOf(u'<')});
            if (special < rest.size())
                add(Rule::OddQuotes, number, last, 1,
                    QStringLiteral("this quote is never closed, so the \"%1\" after it is read as text, not as an "
                                   "operator")
                        .arg(rest[special]));
        }
    }
}

void Checker::sameBlockReads(int number, QStringView text, const LineState& before)
{
    (void)text;
    if (!on(Rule::ReadInSameBlock) || before.delayed == DelayedExpansion::Enabled)
        return;
    const LineFacts& f = m_facts;
    // The line's parentheses, SETs and reads in the order they stand.
    struct Event {
        int column;
        int kind;   // 0 block mark, 1 set, 2 read
        std::size_t index;
    };
    std::vector<Event> events;
    events.reserve(f.blocks.size() + f.sets.size() + f.reads.size());
    for (std::size_t k = 0; k < f.blocks.size(); ++k)
        events.push_back({f.blocks[k].column, 0, k});
    for (std::size_t k = 0; k < f.sets.size(); ++k)
        events.push_back({f.sets[k].column, 1, k});
    // Only %x% is replaced as the block is read. !x! is replaced when its command runs, and SET
    // changes neither parameters nor FOR variables.
    for (std::size_t k = 0; k < f.reads.size(); ++k)
        if (f.reads[k].kind == VariableKind::Environment)
            events.push_back({f.reads[k].column, 2, k});
    // Stable, so that events at one column keep the order they were added in: parentheses, then
    // SETs, then reads.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.column < b.column; });
    for (const Event& e : events) {
        if (e.kind == 0) {
            const BlockMark& b = f.blocks[e.index];
            if (b.open) {
                Frame frame{b.forSet ? BlockKind::Plain : b.kind, {}, {}};
                if (frame.kind == BlockKind::ElseBody) {
                    // Takes the IF body's SETs out of sight while the ELSE body is read. If x is
                    // set once before the IF and twice in its body, its count is 3 and its key
                    // stands twice in the list, so 1 is left and x still counts as set. The lookup
                    // may find nothing, because the table is emptied when an outermost IF body
                    // closes.
                    for (std::uint64_t k : m_lastIfKeys) {
                        auto it = m_blockSets.find(k);
                        if (it != m_blockSets.end() && --it->second.first <= 0)
                            m_blockSets.erase(it);
                    }
                    frame.hidden = std::move(m_lastIfKeys);
                }
                // Needed after the move above, and for any other block too: an IF body's keys are
                // of use only to an ELSE that comes right after it.
                m_lastIfKeys.clear();
                m_frames.push_back(std::move(frame));
            } else if (!m_frames.empty()) {
                Frame frame = std::move(m_frames.back());
                m_frames.pop_back();
                // Behind the ELSE body both branches lie above, so the counts hidden for it are
                // put back.
                for (std::uint64_t k : frame.hidden) {
                    auto& entry = m_blockSets[k];
                    if (entry.first++ == 0)
                        entry.second = number;
                }
                // The enclosing block takes over the keys, because an ELSE of that block must hide
                // nested SETs as well. The hidden keys are not passed on: the enclosing frame got
                // them when the IF body closed.
                if (!m_frames.empty())
                    m_frames.back().keys.insert(m_frames.back().keys.end(), frame.keys.begin(), frame.keys.end());
                if (frame.kind == BlockKind::IfBody)
                    m_lastIfKeys = std::move(frame.keys);
                else
                    m_lastIfKeys.clear();
                // The outermost block is closed. What follows is read after its commands have run,
                // so its SETs no longer matter.
                if (m_frames.empty())
                    m_blockSets.clear();
            }
        } else if (e.kind == 1) {
            const SetFact& set = f.sets[e.index];
            const QStringView name = QStringView(set.name).trimmed();
            // A SET outside all parentheses has run before the next line is read, and a name built
            // from a variable is unknown here.
            if (m_frames.empty() || name.isEmpty() || name.startsWith(u'%'))
                continue;
            const std::uint64_t key = nameHash(name);
            auto& entry = m_blockSets[key];
            // The message names the first SET of the block, so later ones only raise the count.
            if (entry.first++ == 0)
                entry.second = number;
            m_frames.back().keys.push_back(key);
        } else {
            const VariableRead& r = f.reads[e.index];
            // ERRORLEVEL is left out here; within an IF comparison it has a rule of its own,
            // ErrorlevelInBlock.
            if (m_frames.empty() || r.name.compare(QLatin1String("ERRORLEVEL"), Qt::CaseInsensitive) == 0)
                continue;
            const auto it = m_blockSets.find(nameHash(r.name));
            if (it == m_blockSets.end())
                continue;
            add(Rule::ReadInSameBlock, number, r.column, r.length,
                QStringLiteral("%1 is read when the block of line %2 is read, before the SET on line %3 changes it: "
                               "use %4 with SETLOCAL EnableDelayedExpansion")
                    .arg(u'%' + r.name + u'%', QString::number(m_blockStart + 1), QString::number(it->second.second + 1),
                         u'!' + r.name + u'!'));
        }
    }
}

// Looks for an operand that can turn into nothing, or into several words, and queues at most one
// for each IF: the right side is looked at only when the left one gave nothing. The queue is
// settled in finish(), when all names the file sets are known.
void Checker::ifOperands(int number, QStringView text, const IfFact& i)
{
    if (!on(Rule::IfUnquoted))
        return;
    const auto check = [&](const QString& operand, int column) -> bool {
        if (operand.isEmpty() || column < 0 || operand.startsWith(u'"'))
            return false;
        bool param = false, dequoted = false;
        std::vector<std::uint64_t> env;
        int covered = 0;
        for (const VariableRead& r : m_facts.reads) {
            // Only reads that start within the operand count. Their lengths are added up, to tell
            // an operand made of variables alone from one with text around them.
            if (r.column < column || r.column >= column + operand.size())
                continue;
            covered += r.length;
            if (r.kind == VariableKind::Parameter) {
                param = true;
                dequoted = dequoted || r.edit == VariableEdit::Modifiers;
            } else if (r.kind == VariableKind::Environment && !isDynamic(r.name)) {
                // Reached only by names that are not in isDynamic. A variable that cmd itself
                // supplies takes the branch below, which gives up on the whole operand.
                env.push_back(nameHash(r.name));
            } else {
                return false;   // !x!, %%a: left alone
            }
        }
        if (!param && env.empty())
            return false;
        // For "%x%", covered is 3 of 3 characters: the operand vanishes when x is empty. For
        // "%~1x" it is 3 of 4: the x remains, and only a blank in the parameter can break the
        // comparison.
        const bool onlyVariables = covered >= operand.size();
        IfCandidate c;
        c.line = number;
        c.column = column;
        c.length = int(operand.size());
        c.operand = operand;
        if (onlyVariables) {
            c.message = QStringLiteral("IF %1 breaks when %1 is empty (cmd sees IF ==...): put quotes around both "
                                       "sides")
                            .arg(operand);
            // A parameter may be missing whatever the file sets, so with one in the operand the
            // list stays empty and the report stands. Otherwise one SET of one of these names,
            // anywhere in the file, withdraws it.
            if (!param)
                c.needUnset = env;
            // Both sides quoted, when the other side is a plain word.
            const bool leftSide = column == i.leftColumn;
            const QString& other = leftSide ? i.right : i.left;
            const int otherColumn = leftSide ? i.rightColumn : i.leftColumn;
            // No fix is offered when the other side has quotes or brackets of its own; the report
            // is still made.
            if (!other.isEmpty() && otherColumn >= 0 && !other.contains(u'"') && !hasAny(other, "[](){}")) {
                // The fix replaces everything from the first operand to the end of the second and
                // keeps what lies between as written. In "if %x%==yes" the operands are at 3 and
                // 8, so it covers columns 3 to 10 and writes "%x%"=="yes", with quotes round each
                // side.
                const int from = std::min(column, otherColumn);
                const int to = std::max(column + int(operand.size()), otherColumn + int(other.size()));
                const QString leftText = i.left, rightText = i.right;
                const int betweenFrom = i.leftColumn + int(i.left.size());
                const QString between = text.mid(betweenFrom, i.rightColumn - betweenFrom).toString();
                c.fix = Fix{QStringLiteral("Put quotes around both sides"), number, from, to - from,
                            u'"' + leftText + u'"' + between + u'"' + rightText + u'"'};
            }
        } else if (dequoted) {
            c.message = QStringLiteral("IF %1 breaks when the parameter holds a blank: put quotes around both sides "
                                       "(\"%~1\")")
                            .arg(operand);
        } else {
            return false;
        }
        m_ifs.push_back(std::move(c));
        return true;
    };
    if (!check(i.left, i.leftColumn))
        check(i.right, i.rightColumn);
}

// Settles what had to wait for the whole file, so it must come after the last line and only once:
// the messages are moved out of the queues.
void Checker::finish(int lineCount)
{
    for (const Position& open : m_opens)
        if (on(Rule::UnclosedBlock))
            add(Rule::UnclosedBlock, open.line, open.column, 1,
                QStringLiteral("this \"(\" is never closed: cmd reads the rest of the file as part of the block"));
    // One SETLOCAL EnableDelayedExpansion anywhere in the file is enough to drop these reports.
    if (!m_enablesDelayed && on(Rule::BangWithoutDelayed))
        for (PendingAt& p : m_inactiveBangs)
            add(Rule::BangWithoutDelayed, p.line, p.column, p.length, std::move(p.message));
    // The names IF operands need to be unset, looked up in one pass over the names set: a small
    // table of the few asked about, not a large one of every name.
    HashSet asked, set;
    for (const IfCandidate& c : m_ifs)
        for (std::uint64_t k : c.needUnset)
            asked.insert(k);
    if (!m_ifs.empty())
        for (std::uint64_t k : m_setNames)
            if (asked.contains(k))
                set.insert(k);
    for (IfCandidate& c : m_ifs) {
        // With an empty list nothing matches, so a candidate that holds a parameter is always
        // reported.
        if (std::any_of(c.needUnset.begin(), c.needUnset.end(), [&](std::uint64_t k) { return set.contains(k); }))
            continue;
        Diagnostic& d = add(Rule::IfUnquoted, c.line, c.column, c.length, std::move(c.message));
        d.fix = std::move(c.fix);
    }
    labelsAndJumps();
    if (m_console)
        m_console->finish(m_out);
    (void)lineCount;
}

// Works in passes. The first gives each label name a number, the second finds the target of each
// jump and marks the names reached by CALL. The reports come after that, because a CALL near the
// end of the file can decide what is said about a GOTO near its beginning.
void Checker::labelsAndJumps()
{
    const std::vector<Label>& labels = m_labels;
    const std::vector<Jump>& jumps = m_jumps;

    NameTable names(labels.size() + 16);
    std::vector<int> labelId(labels.size());
    // Labels that differ only in letter case get the same number, so labelId maps each definition
    // to its name.
    for (std::size_t k = 0; k < labels.size(); ++k)
        labelId[k] = names.add(labels[k].name);
    // Numbers below this belong to real labels. The value itself is used further down for a jump
    // that only a loose name answers: not missing, but with no entry in definitions or called, so
    // each use as an index is guarded by a comparison with listed.
    const std::size_t listed = names.size();

    std::vector<std::vector<int>> definitions(listed);
    for (std::size_t k = 0; k < labels.size(); ++k)
        definitions[std::size_t(labelId[k])].push_back(labels[k].line);
    std::vector<char> called(listed, 0);
    std::vector<int> jumpTarget(jumps.size(), -1);
    for (std::size_t k = 0; k < jumps.size(); ++k) {
        const Jump& j = jumps[k];
        if (j.eof || j.computed || j.target.isEmpty())
            continue;
        int id = names.find(j.target);
        // A target is tried whole, then cut short, first among the labels and then among the loose
        // names. "goto build+x" thus finds the label "build" when there is none called "build+x".
        // What is still -1 after this is a missing label.
        if (id < 0) {
            const QStringView cut = shortName(j.target);
            if (cut.size() != j.target.size())
                id = names.find(cut);
        }
        if (id < 0 && m_looseNames.contains(nameHash(j.target)))
            id = int(listed);
        if (id < 0) {
            const QStringView cut = shortName(j.target);
            if (cut.size() != j.target.size() && m_looseNames.contains(nameHash(cut)))
                id = int(listed);
        }
        jumpTarget[k] = id;
        // GOTO does not count: only a section reached by CALL has a caller to return to.
        if (id >= 0 && std::size_t(id) < listed && j.kind == Jump::Call)
            called[std::size_t(id)] = 1;
    }

    for (std::size_t k = 0; k < jumps.size(); ++k) {
        const Jump& j = jumps[k];
        if (j.eof)
            continue;
        const bool isCall = j.kind == Jump::Call;
        const QString command = isCall ? QStringLiteral("CALL") : QStringLiteral("GOTO");
        if (j.computed) {
            // A quoted name with nothing to expand in it is no label either.
            if (j.target.startsWith(u'"') && !hasAny(j.target, "%!") && on(Rule::TargetNeverMatches))
                add(Rule::TargetNeverMatches, j.line, j.column, int(j.target.size()),
                    QStringLiteral("%1 %2: a label's name ends at a quote, so no label can match this target")
                        .arg(command, j.target));
            continue;
        }
        if (j.target.isEmpty()) {
            if (on(Rule::NoLabelGiven))
                add(Rule::NoLabelGiven, j.line, j.column, int(command.size()), QStringLiteral("%1 names no label").arg(command));
            continue;
        }
        if (jumpTarget[k] >= 0)
            continue;
        // One more for the colon, which the target of a CALL is stored without.
        const int length = int(j.target.size()) + (isCall ? 1 : 0);
        if (hasAny(j.target, "()&|<>\"")) {
            if (on(Rule::TargetNeverMatches))
                add(Rule::TargetNeverMatches, j.line, j.column, length,
                    QStringLiteral("%1 %2: a label's name ends at ( ) & | < > or a quote, so no label can match this "
                                   "target")
                        .arg(command, j.target));
            continue;
        }
        if (isCall) {
            if (on(Rule::MissingCallLabel))
                add(Rule::MissingCallLabel, j.line, j.column, length,
                    QStringLiteral("CALL :%1: there is no label :%1 - an error is printed and the batch file goes on "
                                   "with the next line")
                        .arg(j.target));
        } else if (on(Rule::MissingGotoLabel)) {
            const int section = m_jumpSection[k];
            // Tells the two outcomes of a missing label apart: in a section reached by CALL only
            // the routine ends, elsewhere the batch file does. The section is -1 above the first
            // label, so it is tested before it serves as an index.
            const bool inRoutine = section >= 0 && called[std::size_t(labelId[std::size_t(section)])];
            add(Rule::MissingGotoLabel, j.line, j.column, length,
                inRoutine ? QStringLiteral("GOTO %1: there is no label :%1 - the routine :%2 ends here and the batch "
                                           "file goes back to its caller")
                                .arg(j.target, labels[std::size_t(section)].name)
                          : QStringLiteral("GOTO %1: there is no label :%1 - the batch file stops here").arg(j.target));
        }
    }

    // EXIT and lost results in routines reached by CALL.
    for (InSection& s : m_inSections) {
        // These were queued without asking whether their rule is on, so that is asked here.
        // Definitions of the same name share a number, so a CALL counts for each of them.
        if (!called[std::size_t(labelId[std::size_t(s.section)])] || !on(s.rule))
            continue;
        add(s.rule, s.line, s.column, s.length, std::move(s.message));
    }

    // A label defined again matters when a jump can reach the later one: GOTO looks from the
    // line after itself to the end, then from the top, so a jump between two definitions finds
    // the second, and one above the first finds the first.
    if (on(Rule::DuplicateLabel)) {
        // Filled only for names defined more than once. The lines come out ascending because the
        // jumps are in file order.
        std::vector<std::vector<int>> jumpLines(listed);
        for (std::size_t k = 0; k < jumps.size(); ++k)
            if (const int id = jumpTarget[k];
                id >= 0 && std::size_t(id) < listed && definitions[std::size_t(id)].size() > 1)
                jumpLines[std::size_t(id)].push_back(jumps[k].line);
        std::vector<std::size_t> seen(listed, 0);
        for (std::size_t k = 0; k < labels.size(); ++k) {
            const std::size_t id = std::size_t(labelId[k]);
            const std::vector<int>& defs = definitions[id];
            // The number of definitions of this name already passed, which is also this one's
            // place in defs.
            const std::size_t nth = seen[id]++;
            if (nth == 0 || jumpLines[id].empty())
                continue;
            const int before = defs[nth - 1];
            const int here = defs[nth];
            const std::vector<int>& jl = jumpLines[id];
            const auto it = std::lower_bound(jl.begin(), jl.end(), before);
            if (it == jl.end() || *it >= here)
                continue;
            add(Rule::DuplicateLabel, here, labels[k].column, int(labels[k].name.size()) + 1,
                QStringLiteral("label :%1 is defined again (first on line %2): a jump from the lines between them "
                               "comes here, one from above line %2 goes there")
                    .arg(labels[k].name)
                    .arg(defs.front() + 1));
        }
    }

    // MS-DOS compares the first eight characters of a name, and looks from the top.
    if (on(Rule::EightCharacterClash)) {
        NameTable firstEight(labels.size() + 16);
        std::vector<int> firstOfPrefix;
        std::vector<char> reported(listed, 0);
        for (std::size_t k = 0; k < labels.size(); ++k) {
            const int p = firstEight.add(QStringView(labels[k].name).left(8));
            // A prefix seen for the first time gets the next free number, which equals the size of
            // this vector, so one entry is added for each prefix: the index of the first label
            // that has it.
            if (std::size_t(p) == firstOfPrefix.size())
                firstOfPrefix.push_back(int(k));
        }
        for (std::size_t k = 0; k < jumps.size(); ++k) {
            const int id = jumpTarget[k];
            if (id < 0 || std::size_t(id) >= listed || reported[std::size_t(id)])
                continue;
            const Jump& j = jumps[k];
            const int p = firstEight.find(QStringView(j.target).left(8));
            // The target is not always spelt like its label: "build+x" may have been matched to
            // "build", and its own first eight characters then belong to no label.
            if (p < 0)
                continue;
            const std::size_t firstIndex = std::size_t(firstOfPrefix[std::size_t(p)]);
            // The first label with this prefix is the wanted one, so there is no clash. With
            // "configure1" above "configure2", both share "configur": a jump to the second is
            // reported, a jump to the first is not.
            if (labelId[firstIndex] == id)
                continue;
            // One report for each label, at the first jump to it that clashes.
            reported[std::size_t(id)] = 1;
            add(Rule::EightCharacterClash, j.line, j.column, int(j.target.size()),
                QStringLiteral("MS-DOS compares only eight characters: there this jump to :%1 goes to :%2 on line %3")
                    .arg(j.target, labels[firstIndex].name)
                    .arg(labels[firstIndex].line + 1));
        }
    }
}

} // namespace

// Cuts the text into lines, feeds them to a Checker, sorts what it found and drops what "ignore"
// remarks turn off. Lines are numbered from 0. When stop is set during the run the result is
// empty, just as for a text with nothing to report, so the caller has to look at its own flag to
// tell them apart.
std::vector<Diagnostic> checkText(QStringView text, const RuleSet& rules, const CodePages& pages,
                                  const std::atomic<bool>* stop)
{
    std::vector<Diagnostic> out;
    Checker checker(out, rules, pages);
    int number = 0;
    qsizetype start = 0;
    // Runs one step past the end, so that the last line is passed on without a line break after
    // it. An empty text counts as one empty line, and "a" with a line feed as two lines. U+2029 is
    // what Qt's text documents put between paragraphs in their raw text.
    for (qsizetype k = 0; k <= text.size(); ++k) {
        if (k < text.size() && text[k] != u'\n' && text[k] != QChar(0x2029))
            continue;
        // Looked at once every 1024 lines, to keep the cost low. Relaxed order will do, since the
        // flag guards no other data.
        if (stop && number % 1024 == 0 && stop->load(std::memory_order_relaxed))
            return {};
        qsizetype end = k;
        // A CR is taken off only in front of a line feed; anywhere else it stays part of the line.
        if (k < text.size() && text[k] == u'\n' && end > start && text[end - 1] == u'\r')
            --end;
        checker.line(number++, text.mid(start, end - start));
        start = k + 1;
    }
    checker.finish(number);
    // The filter below walks the reports and the ignored lines side by side, so the reports must
    // be in line order first.
    sortByLine(out, number);

    // Lines that turn rules off for themselves and the next line.
    if (checker.ignored.empty())
        return out;
    std::vector<Diagnostic> kept;
    kept.reserve(out.size());
    std::size_t at = 0;
    for (Diagnostic& d : out) {
        while (at < checker.ignored.size() && checker.ignored[at].first < d.line - 1)
            ++at;
        bool off = false;
        for (std::size_t k = at; k < checker.ignored.size() && checker.ignored[k].first <= d.line; ++k)
            off = off || checker.ignored[k].second.test(std::size_t(d.rule));
        if (!off)
            kept.push_back(std::move(d));
    }
    return kept;
}

} // namespace language

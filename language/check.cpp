// SPDX-License-Identifier: GPL-3.0-or-later
#include "check.h"

#include "language/labels.h"

#include <QList>
#include <QSet>

#include <optional>

#include <algorithm>
#include <cstdint>

namespace language {

namespace {

// Labels compare with letter case ignored. Names are hashed and compared where they stand, with
// no upper-cased copy of each: the table is sized once for all of them.
inline char16_t fold(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') ? char16_t(u - 0x20) : u;
    return c.toUpper().unicode();
}

std::uint64_t hashName(QStringView s)
{
    std::uint64_t h = 1469598103934665603ull;
    for (QChar c : s) {
        h ^= fold(c);
        h *= 1099511628211ull;
    }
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
    for (qsizetype k = 1; k < name.size(); ++k) {
        const QChar c = name[k];
        if (c == u',' || c == u';' || c == u'=' || c == u':' || c == u'+')
            return name.left(k);
    }
    return name;
}

class Emitter {
public:
    Emitter(std::vector<Diagnostic>& out, const RuleSet& rules) : m_out(out), m_rules(rules) {}
    bool on(Rule r) const { return m_rules.isOn(r); }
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

private:
    std::vector<Diagnostic>& m_out;
    const RuleSet& m_rules;
};

void checkLabels(const LabelIndex& index, Emitter& report)
{
    const std::vector<Label> labels = index.labels();
    const std::vector<Jump> jumps = index.jumps();

    // Every name a jump may find: listed labels first, so that their numbers are the labels'.
    NameTable names(labels.size() + 16);
    std::vector<int> labelId(labels.size());
    for (std::size_t k = 0; k < labels.size(); ++k)
        labelId[k] = names.add(labels[k].name);
    const std::size_t listed = names.size();
    // Names the interpreter may also take a line for (": name", ":x;y") satisfy a jump but are
    // never listed: looked up only for a jump no listed name satisfies, which is rare.
    std::optional<QSet<QString>> looseKeys;

    // The definitions of each listed name, and which are called.
    std::vector<std::vector<int>> definitions(listed);
    for (std::size_t k = 0; k < labels.size(); ++k)
        definitions[std::size_t(labelId[k])].push_back(labels[k].line);
    std::vector<char> called(listed, 0);
    std::vector<int> jumpTarget(jumps.size(), -1);
    for (std::size_t k = 0; k < jumps.size(); ++k) {
        const Jump& j = jumps[k];
        if (j.eof || j.skipped || j.target.isEmpty())
            continue;
        int id = names.find(j.target);
        if (id < 0) {
            const QStringView cut = shortName(j.target);
            if (cut.size() != j.target.size())
                id = names.find(cut);
        }
        if (id < 0) {
            if (!looseKeys)
                looseKeys = index.labelKeys();
            const QList<QString> keys = targetKeys(j.target);
            if (std::any_of(keys.begin(), keys.end(), [&](const QString& key) { return looseKeys->contains(key); }))
                id = int(listed);   // found, but no listed label
        }
        jumpTarget[k] = id;
        if (id >= 0 && std::size_t(id) < listed && j.kind == Jump::Call)
            called[std::size_t(id)] = 1;
    }

    // Jumps in line order, with the label whose section each stands in.
    std::size_t nextLabel = 0;
    int section = -1;   // listed name of the section's label, -1 before the first
    for (std::size_t k = 0; k < jumps.size(); ++k) {
        const Jump& j = jumps[k];
        while (nextLabel < labels.size() && labels[nextLabel].line <= j.line)
            section = labelId[nextLabel++];
        if (j.eof || j.skipped)
            continue;
        const bool isCall = j.kind == Jump::Call;
        const QString command = isCall ? QStringLiteral("CALL") : QStringLiteral("GOTO");
        if (j.target.isEmpty()) {
            if (report.on(Rule::NoLabelGiven))
                report.add(Rule::NoLabelGiven, j.line, j.column, int(command.size()),
                         QStringLiteral("%1 names no label").arg(command));
            continue;
        }
        if (jumpTarget[k] >= 0)
            continue;
        const int length = int(j.target.size()) + (isCall ? 1 : 0);
        if (isCall) {
            if (report.on(Rule::MissingCallLabel))
                report.add(Rule::MissingCallLabel, j.line, j.column, length,
                         QStringLiteral("CALL :%1: there is no label :%1 - an error is printed and the batch file "
                                        "goes on with the next line")
                             .arg(j.target));
        } else if (report.on(Rule::MissingGotoLabel)) {
            const bool inRoutine = section >= 0 && called[std::size_t(section)];
            report.add(Rule::MissingGotoLabel, j.line, j.column, length,
                     inRoutine ? QStringLiteral("GOTO %1: there is no label :%1 - the routine ends here and the "
                                                "batch file goes back to its caller")
                                     .arg(j.target)
                               : QStringLiteral("GOTO %1: there is no label :%1 - the batch file stops here")
                                     .arg(j.target));
        }
    }

    // A label defined again matters when a jump can reach the later one: GOTO looks from the
    // line after itself to the end, then from the top, so a jump between two definitions finds
    // the second, and one above the first finds the first.
    if (report.on(Rule::DuplicateLabel)) {
        std::vector<std::vector<int>> jumpLines(listed);
        for (std::size_t k = 0; k < jumps.size(); ++k)
            if (const int id = jumpTarget[k]; id >= 0 && std::size_t(id) < listed && definitions[std::size_t(id)].size() > 1)
                jumpLines[std::size_t(id)].push_back(jumps[k].line);
        std::vector<std::size_t> seen(listed, 0);
        for (std::size_t k = 0; k < labels.size(); ++k) {
            const std::size_t id = std::size_t(labelId[k]);
            const std::vector<int>& defs = definitions[id];
            const std::size_t nth = seen[id]++;
            if (nth == 0 || jumpLines[id].empty())
                continue;
            const int before = defs[nth - 1];
            const int here = defs[nth];
            const std::vector<int>& jl = jumpLines[id];
            const auto it = std::upper_bound(jl.begin(), jl.end(), before);
            if (it == jl.end() || *it > here)
                continue;
            report.add(Rule::DuplicateLabel, here, 0, int(labels[k].name.size()) + 1,
                     QStringLiteral("label :%1 is defined again (first on line %2): a jump from the lines between "
                                    "them comes here, one from above line %2 goes there")
                         .arg(labels[k].name)
                         .arg(defs.front() + 1));
        }
    }

    // MS-DOS compares the first eight characters of a name: a jump to a longer label goes to the
    // first label, from the top, that begins with the same eight.
    if (report.on(Rule::EightCharacterClash)) {
        NameTable firstEight(labels.size() + 16);
        std::vector<int> firstOfPrefix;   // index into labels of the first label with each prefix
        std::vector<char> reported(listed, 0);
        for (std::size_t k = 0; k < labels.size(); ++k) {
            const QString& name = labels[k].name;
            const int p = firstEight.add(QStringView(name).left(8));
            if (std::size_t(p) == firstOfPrefix.size())
                firstOfPrefix.push_back(int(k));
        }
        for (std::size_t k = 0; k < jumps.size(); ++k) {
            const int id = jumpTarget[k];
            if (id < 0 || std::size_t(id) >= listed || reported[std::size_t(id)])
                continue;
            const Jump& j = jumps[k];
            const int p = firstEight.find(QStringView(j.target).left(8));
            if (p < 0)
                continue;
            const Label& first = labels[std::size_t(firstOfPrefix[std::size_t(p)])];
            if (labelId[std::size_t(firstOfPrefix[std::size_t(p)])] == id)
                continue;
            reported[std::size_t(id)] = 1;
            report.add(Rule::EightCharacterClash, j.line, j.column, int(j.target.size()),
                     QStringLiteral("MS-DOS compares only eight characters: there this jump to :%1 goes to :%2 "
                                    "on line %3")
                         .arg(j.target, first.name)
                         .arg(first.line + 1));
        }
    }
}

} // namespace

std::vector<Diagnostic> checkText(QStringView text, const RuleSet& rules)
{
    std::vector<Diagnostic> out;
    Emitter report(out, rules);
    // Lines end at LF (a CR before it belongs to the line end) and at the widget's separator.
    QList<QString> lines;
    qsizetype start = 0;
    for (qsizetype k = 0; k <= text.size(); ++k) {
        if (k < text.size() && text[k] != u'\n' && text[k] != QChar(0x2029))
            continue;
        qsizetype end = k;
        if (k < text.size() && text[k] == u'\n' && end > start && text[end - 1] == u'\r')
            --end;
        lines.append(text.mid(start, end - start).toString());
        start = k + 1;
    }
    LabelIndex index;
    index.setLines(lines);
    checkLabels(index, report);

    // Lines that turn rules off for themselves and the next line.
    std::vector<Diagnostic> kept;
    kept.reserve(out.size());
    sortByLine(out, int(lines.size()));
    int lastLine = -1;
    std::bitset<RuleCount> here, above;
    for (Diagnostic& d : out) {
        if (d.line != lastLine) {
            here = d.line < lines.size() ? ignoredOn(lines[d.line]) : std::bitset<RuleCount>();
            above = d.line > 0 && d.line - 1 < lines.size() ? ignoredOn(lines[d.line - 1]) : std::bitset<RuleCount>();
            lastLine = d.line;
        }
        if (here.test(std::size_t(d.rule)) || above.test(std::size_t(d.rule)))
            continue;
        kept.push_back(std::move(d));
    }
    return kept;
}

} // namespace language

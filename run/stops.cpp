// SPDX-License-Identifier: GPL-3.0-or-later
#include "stops.h"

#include "language/labels.h"

#include <QRegularExpression>

#include <algorithm>
#include <QSet>
#include <QStringList>

namespace run {

namespace {

// Finds the interpreter's messages in a transcript and the lines of the batch text they point to.
// findStops first goes through the transcript row by row, with a cheap test before the full
// patterns, and collects the distinct messages; only if there are some does it index the text and
// look up lines by label, command or file. The results depend on the two strings alone; the
// pattern tables are built once and kept.
struct Pattern {
    Stop::Kind kind;
    QRegularExpression re;   // captures the name, or nothing
};

const std::vector<Pattern>& patterns()
{
    static const std::vector<Pattern> list = [] {
        const auto ci = QRegularExpression::CaseInsensitiveOption;
        return std::vector<Pattern>{
            {Stop::Label, QRegularExpression(QStringLiteral("^The system cannot find the batch label specified - (.+)$"), ci)},
            {Stop::Label, QRegularExpression(QStringLiteral("^Target to GOTO not found"), ci)},
            {Stop::Label, QRegularExpression(QStringLiteral("^Label not found"), ci)},
            {Stop::Command, QRegularExpression(QStringLiteral("^'(.+?)' is not recognized as an internal or external command"), ci)},
            {Stop::Command, QRegularExpression(QStringLiteral("^Can't recognize '(.+?)' as an internal or external command"), ci)},
            {Stop::File, QRegularExpression(QStringLiteral("^Failed to open '(.+)'$"), ci)},
            {Stop::File, QRegularExpression(QStringLiteral("^Could Not Find (.+)$"), ci)},
            {Stop::File, QRegularExpression(QStringLiteral("^File not found - (.+)$"), ci)},
            {Stop::File, QRegularExpression(QStringLiteral("^Error occurred while processing: (.+)\\.$"), ci)},
            {Stop::File, QRegularExpression(QStringLiteral("^The system cannot find the file (.+)\\.$"), ci)},
            {Stop::File, QRegularExpression(QStringLiteral("^(\\S+): File Not Found$"), ci)},
        };
    }();
    return list;
}

// A word or two that every message above holds: a line without any is passed over at once,
// which spares the patterns the thousands of lines a run shows.
const QRegularExpression& anyMessage()
{
    // A new pattern needs some of its words here as well, or its lines are passed over before it
    // is tried.
    static const QRegularExpression re(
        QStringLiteral("batch label|GOTO not found|Label not found|as an internal or external command|Failed to open|"
                       "Could Not Find|File not found|Error occurred while processing|cannot find the file"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Whether a line runs the command: its name starts one of the line's commands.
bool runsCommand(QStringView line, QStringView name)
{
    // The line is cut at &, |, ( and ), and each piece is tested: "@echo off & foo x" gives "@echo
    // off" and "foo x", and the second runs foo.
    qsizetype at = 0;
    while (at <= line.size()) {
        qsizetype end = at;
        while (end < line.size() && !QStringView(u"&|()").contains(line[end]))
            ++end;
        QStringView command = line.mid(at, end - at).trimmed();
        while (command.startsWith(u'@'))
            command = command.mid(1).trimmed();
        // The name must be the whole first word: foo does not match "foobar x".
        if (command.startsWith(name, Qt::CaseInsensitive)
            && (command.size() == name.size() || isBlank(command[name.size()])))
            return true;
        at = end + 1;
    }
    return false;
}

QString baseName(const QString& path)
{
    QString p = path.trimmed();
    // The size test keeps a single quote mark from counting as both the opening and the closing
    // one.
    if (p.size() >= 2 && p.startsWith(u'"') && p.endsWith(u'"'))
        p = p.mid(1, p.size() - 2);
    const qsizetype slash = std::max(p.lastIndexOf(u'/'), p.lastIndexOf(u'\\'));
    return p.mid(slash + 1);
}

} // namespace

std::vector<Stop> findStops(const QString& transcript, const QString& text)
{
    std::vector<Stop> stops;
    QSet<QString> seen;
    qsizetype at = 0;
    // The row number also goes up for rows that are skipped, so it matches the row in the
    // transcript shown. The <= lets a last row without a line feed be read.
    for (int i = 0; at <= transcript.size() && int(stops.size()) < MaxStops; ++i) {
        qsizetype end = transcript.indexOf(u'\n', at);
        if (end < 0)
            end = transcript.size();
        const QStringView row = QStringView(transcript).mid(at, end - at);
        at = end + 1;
        if (!anyMessage().match(row).hasMatch())
            continue;
        // Trimming also takes off a trailing CR, which would otherwise end up in the name or keep
        // a pattern from matching at the line's end.
        const QString line = row.trimmed().toString();
        // A message repeated in a loop counts once, at its first row, and does not use up
        // MaxStops.
        if (line.isEmpty() || seen.contains(line))
            continue;
        for (const Pattern& p : patterns()) {
            const QRegularExpressionMatch m = p.re.match(line);
            if (!m.hasMatch())
                continue;
            seen.insert(line);
            Stop stop;
            stop.kind = p.kind;
            stop.message = line;
            // Patterns without a group leave the name empty, which the label search below treats
            // as a case of its own.
            stop.name = m.lastCapturedIndex() >= 1 ? m.captured(1).trimmed() : QString();
            // Only the first word is kept, as runsCommand compares it with the start of a command.
            if (stop.kind == Stop::Command)
                stop.name = stop.name.section(u' ', 0, 0, QString::SectionSkipEmpty);
            stop.transcriptLine = i;
            stops.push_back(stop);
            break;
        }
    }
    if (stops.empty())
        return stops;

    language::LabelIndex index;
    index.setText(text);
    const QSet<QString> labels = index.labelKeys();
    const std::vector<language::Jump> jumps = index.jumps();
    // Split at CR LF, so that an index in this list is the editor's line number.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (Stop& stop : stops) {
        // Lines are offered in ascending order by the loops over the text, so comparing with the
        // last one is enough to keep a line from being listed twice.
        const auto add = [&stop](int line) {
            if (int(stop.lines.size()) < MaxStopLines && (stop.lines.empty() || stop.lines.back() != line))
                stop.lines.push_back(line);
        };
        switch (stop.kind) {
        case Stop::Label:
            for (const language::Jump& j : jumps) {
                if (j.eof || j.computed || j.target.isEmpty())
                    continue;
                const QList<QString> keys = language::targetKeys(j.target);
                const bool found = std::any_of(keys.begin(), keys.end(), [&](const QString& k) { return labels.contains(k); });
                // Without a name, the jumps that count are those with none of their keys among the
                // labels; with one, those that have the named label among their keys.
                if (stop.name.isEmpty() ? !found : keys.contains(language::labelKey(stop.name)))
                    add(j.line);
            }
            break;
        case Stop::Command:
            for (int l = 0; l < lines.size(); ++l)
                if (runsCommand(lines[l], stop.name))
                    add(l);
            break;
        case Stop::File: {
            // Only the file name is compared, since the text may write the path differently: a
            // message about C:\data\in.txt finds "type in.txt".
            const QString file = baseName(stop.name);
            // A path that ends in a separator leaves nothing, and an empty string is contained in
            // every line.
            if (file.isEmpty())
                break;
            for (int l = 0; l < lines.size(); ++l)
                if (lines[l].contains(file, Qt::CaseInsensitive))
                    add(l);
            break;
        }
        }
    }
    return stops;
}

} // namespace run

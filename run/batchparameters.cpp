// SPDX-License-Identifier: GPL-3.0-or-later
#include "batchparameters.h"

#include "directives/batchoptions.h"
#include "language/reader.h"

namespace run {

namespace {

// Works out what to ask the user before a batch runs. readDirectives collects the option values
// from the text, and choosePrompt turns them into a prompt; both call hasParameterReference on the
// text they are given, so they must get the same text to agree.
bool isParameterDigit(QStringView line, const language::Token& t)
{
    if (t.nameLength != 1)
        return false;
    const QChar c = line[t.nameStart];
    // %0 is the batch's own name, not a parameter, so it does not count.
    return c >= u'1' && c <= u'9';
}

} // namespace

bool hasParameterReference(const QString& text)
{
    // %1 .. %9 as they stand anywhere in the text.
    for (char digit = '1'; digit <= '9'; ++digit) {
        const QChar ref[2] = {u'%', QChar::fromLatin1(digit)};
        if (text.contains(QStringView(ref, 2)))
            return true;
    }
    // The batch reader's references: %~1, %~dpn1, %~$PATH:1, %*, and SHIFT run as a command,
    // which moves the parameters, so a batch that shifts takes them without naming one.
    if (!text.contains(u'%') && !text.contains(QStringLiteral("shift"), Qt::CaseInsensitive))
        return false;
    const QStringView all(text);
    // Carried from each line to the next, so the lines must be read in order from the top.
    language::LineState state;
    std::vector<language::Token> tokens;
    // "<=" lets an empty last line be read too. For "a\nb" (size 3) the lines start at 0 and 2;
    // the end is then 3, start becomes 4 and the loop stops.
    for (qsizetype start = 0; start <= all.size();) {
        qsizetype end = all.indexOf(u'\n', start);
        if (end < 0)
            end = all.size();
        QStringView line = all.mid(start, end - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        state = language::readLine(line, state, &tokens, nullptr);
        for (const language::Token& t : tokens) {
            if (t.kind == language::TokenKind::Variable
                && (t.variable == language::VariableKind::AllParameters
                    || (t.variable == language::VariableKind::Parameter && isParameterDigit(line, t))))
                return true;
            if (t.kind == language::TokenKind::Command
                && line.mid(t.start, t.length).compare(u"shift", Qt::CaseInsensitive) == 0)
                return true;
        }
        start = end + 1;
    }
    return false;
}

std::optional<bool> tickFromValue(const QString& value)
{
    if (value.isEmpty())
        return std::nullopt;
    return directives::isOn(value);
}

Prompt choosePrompt(const QString& text, const Directives& d, bool showEditButton)
{
    Prompt p;
    p.showEdit = showEditButton;
    // A parameter reference wins over everything else and needs no directive. Title and usage may
    // stay empty here, while the confirmation fills in texts of its own.
    if (hasParameterReference(text)) {
        p.kind = Prompt::Parameters;
        p.caption = d.title;
        p.usage = d.usage;
        p.uppercase = tickFromValue(d.uppercase);
        p.pause = tickFromValue(d.pause);
        return p;
    }
    // Without a directive the kind stays None, though showEdit is already set.
    if (!d.found)
        return p;
    p.kind = Prompt::Confirmation;
    p.caption = d.title.isEmpty() ? QStringLiteral("Run Batch File") : d.title;
    p.usage = d.usage.isEmpty() ? QStringLiteral("Press OK to run this batch file now.") : d.usage;
    p.pause = tickFromValue(d.pause);
    return p;
}

Directives readDirectives(const QString& text, bool& anyFound)
{
    Directives d;
    d.title = directives::ReadBatchOption(text, directives::TitleTag, d.found);
    d.usage = directives::ReadBatchOption(text, directives::UsageTag, d.found);
    d.pause = directives::ReadBatchOption(text, directives::PauseTag, d.found);
    // Copied before Uppercase is read, which reports into anyFound alone: d.found speaks for
    // title, usage and pause only.
    anyFound = d.found;
    if (hasParameterReference(text))
        d.uppercase = directives::ReadBatchOption(text, directives::UppercaseTag, anyFound);
    return d;
}

} // namespace run

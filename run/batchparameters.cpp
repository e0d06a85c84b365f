// SPDX-License-Identifier: GPL-3.0-or-later
#include "batchparameters.h"

#include "directives/batchoptions.h"

namespace run {

namespace {

bool isModifier(QChar c)
{
    return QStringLiteral("fdpnxsatzFDPNXSATZ").contains(c);
}

// "%~" at i: the modifiers, an optional "$NAME:", and a digit 1 to 9.
bool isModifiedReference(QStringView text, qsizetype i)
{
    qsizetype j = i + 2;
    while (j < text.size() && isModifier(text[j]))
        ++j;
    if (j < text.size() && text[j] == u'$') {
        const qsizetype colon = text.indexOf(u':', j + 1);
        // The name is one word of the line; the search stops at its end.
        for (qsizetype k = j + 1; k < colon; ++k)
            if (text[k] == u'%' || text[k] == u'\r' || text[k] == u'\n')
                return false;
        if (colon < 0 || colon == j + 1)
            return false;
        j = colon + 1;
    }
    return j < text.size() && text[j] >= u'1' && text[j] <= u'9';
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

bool isWordAt(QStringView line, qsizetype at, QStringView word)
{
    return line.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0
        && (at + word.size() == line.size() || isBlank(line[at + word.size()]));
}

// Whether a line runs SHIFT: the word as a command, at the start of one (after "@", "&", "|",
// "(", ")", an IF condition, ELSE or a FOR's DO), not in a comment, an ECHO text or a GOTO.
bool runsShift(QStringView line)
{
    qsizetype first = 0;
    while (first < line.size() && (isBlank(line[first]) || line[first] == u'@'))
        ++first;
    const QStringView body = line.mid(first);
    if (body.startsWith(u"::") || isWordAt(body, 0, u"rem") || body.compare(u"rem", Qt::CaseInsensitive) == 0)
        return false;
    static const QString shift = QStringLiteral("shift");
    for (qsizetype at = line.indexOf(shift, 0, Qt::CaseInsensitive); at >= 0;
         at = line.indexOf(shift, at + 1, Qt::CaseInsensitive)) {
        const qsizetype after = at + shift.size();
        if (at > 0 && !QStringLiteral(" \t@&|()").contains(line[at - 1]))
            continue;
        if (after < line.size() && !QStringLiteral(" \t/)&|<>").contains(line[after]))
            continue;
        // What stands before it in its command.
        qsizetype from = at;
        while (from > 0 && !QStringLiteral("&|()").contains(line[from - 1]))
            --from;
        QStringView before = line.mid(from, at - from).trimmed();
        while (before.startsWith(u'@'))
            before = before.mid(1).trimmed();
        if (before.isEmpty() || before.compare(u"else", Qt::CaseInsensitive) == 0
            || before.compare(u"do", Qt::CaseInsensitive) == 0
            || (before.startsWith(u"if ", Qt::CaseInsensitive) && !before.endsWith(u"goto", Qt::CaseInsensitive))
            || (before.startsWith(u"for ", Qt::CaseInsensitive) && before.endsWith(u" do", Qt::CaseInsensitive)))
            return true;
    }
    return false;
}

} // namespace

bool hasParameterReference(const QString& text)
{
    for (char digit = '1'; digit <= '9'; ++digit) {
        const QChar ref[2] = {u'%', QChar::fromLatin1(digit)};
        if (text.contains(QStringView(ref, 2)))
            return true;
    }
    if (text.contains(QStringLiteral("%*")))
        return true;
    for (qsizetype i = text.indexOf(QStringLiteral("%~")); i >= 0; i = text.indexOf(QStringLiteral("%~"), i + 1))
        if (isModifiedReference(text, i))
            return true;
    // SHIFT moves the parameters: a batch that shifts takes them, also without naming one.
    if (text.contains(QStringLiteral("shift"), Qt::CaseInsensitive)) {
        const QStringView all(text);
        qsizetype start = 0;
        while (start <= all.size()) {
            qsizetype end = all.indexOf(u'\n', start);
            if (end < 0)
                end = all.size();
            QStringView line = all.mid(start, end - start);
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (runsShift(line))
                return true;
            start = end + 1;
        }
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
    if (hasParameterReference(text)) {
        p.kind = Prompt::Parameters;
        p.caption = d.title;
        p.usage = d.usage;
        p.uppercase = tickFromValue(d.uppercase);
        p.pause = tickFromValue(d.pause);
        return p;
    }
    if (!d.found)
        return p;
    p.kind = Prompt::Confirmation;
    p.caption = d.title.isEmpty() ? QStringLiteral("Run Batch File") : d.title;
    p.usage = d.usage.isEmpty() ? QStringLiteral("Press OK to run this batch file now.") : d.usage;
    p.pause = tickFromValue(d.pause);
    return p;
}

} // namespace run

// SPDX-License-Identifier: GPL-3.0-or-later
#include "batchparameters.h"

#include "directives/batchoptions.h"

namespace run {

bool hasParameterReference(const QString& text)
{
    for (char digit = '1'; digit <= '9'; ++digit) {
        const QChar ref[2] = {u'%', QChar::fromLatin1(digit)};
        if (text.contains(QStringView(ref, 2)))
            return true;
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

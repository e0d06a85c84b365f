// SPDX-License-Identifier: GPL-3.0-or-later
#include "labels.h"

namespace language {

// Reads one line's facts as if it began a text, and sorts the labels that fit a typed text into
// three groups, joined at the end.
LineFacts scanLine(QStringView line)
{
    return factsOf(line);
}

std::vector<std::size_t> rankLabels(const std::vector<Label>& labels, QStringView typed)
{
    std::vector<std::size_t> exact, prefix, inside;
    // Typing "en" against the labels end, open, EN gives 2, 0, 1.
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const QString& name = labels[k].name;
        if (typed.isEmpty())
            inside.push_back(k);
        else if (name.compare(typed, Qt::CaseInsensitive) == 0)
            exact.push_back(k);
        else if (name.startsWith(typed, Qt::CaseInsensitive))
            prefix.push_back(k);
        else if (name.contains(typed, Qt::CaseInsensitive))
            inside.push_back(k);
    }
    exact.insert(exact.end(), prefix.begin(), prefix.end());
    exact.insert(exact.end(), inside.begin(), inside.end());
    return exact;
}

} // namespace language

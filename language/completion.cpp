// SPDX-License-Identifier: GPL-3.0-or-later
#include "language/completion.h"

#include "language/labels.h"
#include "language/words.h"

#include <QSet>

namespace language {

// Turns a caret position into completion choices and then into the text to insert. completionPlace
// asks the reader what is expected at the caret and keeps where that begins and what is typed so
// far; completionChoices filters labels, commands or variables by that prefix; completionText
// shapes the choice taken. The same CompletionPlace runs through all three, and setVariables
// supplies the variable names for the second. Nothing is kept between calls, and a place of kind
// None gives no choices.
CompletionPlace completionPlace(QStringView line, int column, const LineState& before)
{
    const Expected expected = expectedAt(line, column, before);
    CompletionPlace p;
    p.start = expected.start;
    p.typed = line.mid(expected.start, column - expected.start).toString();
    switch (expected.kind) {
    case Expected::Label:
        p.kind = CompletionPlace::Labels;
        break;
    case Expected::Variable:
        p.kind = CompletionPlace::Variables;
        break;
    case Expected::Command:
        // Offered once a letter of the command is typed.
        if (!p.typed.isEmpty() && p.typed.front().isLetter())
            p.kind = CompletionPlace::Commands;
        break;
    case Expected::Keyword:
    case Expected::Nothing:
        break;
    }
    // Also None for a command position with nothing typed or with a first character that is no
    // letter; the fresh value drops the start and typed text already filled in.
    return p.kind == CompletionPlace::None ? CompletionPlace() : p;
}

QStringList setVariables(const Script& script, const std::function<QString(int)>& lineText)
{
    QStringList names;
    QSet<QString> seen;
    for (int line = 0; line < script.lineCount(); ++line) {
        const QString text = lineText(line);
        if (!text.contains(u'='))
            continue;   // no SET that names a variable
        const LineFacts facts = script.read(line, text);
        for (const SetFact& set : facts.sets) {
            const QString name = set.name.trimmed();
            // A SET without = assigns nothing, so its name is not collected.
            if (name.isEmpty() || set.equals < 0)
                continue;
            // The upper-case key only finds repeats: "Path" followed by "PATH" gives the single
            // entry "Path".
            const QString key = name.toUpper();
            if (!seen.contains(key)) {
                seen.insert(key);
                names.append(name);
            }
        }
    }
    return names;
}

QStringList completionChoices(const CompletionPlace& place, const std::vector<Label>& labels,
                              const QStringList& variables)
{
    QStringList out;
    switch (place.kind) {
    case CompletionPlace::None:
        break;
    case CompletionPlace::Labels: {
        QSet<QString> seen;
        // The ranked order is kept, and of labels with the same key the first ranked gives the
        // spelling offered.
        for (const std::size_t i : rankLabels(labels, place.typed)) {
            const QString key = labelKey(labels[i].name);
            if (!seen.contains(key)) {
                seen.insert(key);
                out.append(labels[i].name);
            }
        }
        // The name typed in full is nothing left to complete.
        if (out.size() == 1 && out.front().compare(place.typed, Qt::CaseInsensitive) == 0)
            out.clear();
        break;
    }
    case CompletionPlace::Commands: {
        // A command typed in full is left alone: Enter after "set" must end the line.
        if (findCommand(place.typed))
            break;
        // "SE" keeps the word table's own spelling, while "se" or "Se" gets lower case.
        const bool upper = !place.typed.isEmpty() && place.typed == place.typed.toUpper();
        int count = 0;
        const BatchWord* words = batchWords(&count);
        for (int i = 0; i < count; ++i) {
            if (words[i].role != BatchWord::Command)
                continue;
            const QString name = QString::fromLatin1(words[i].name);
            if (name.startsWith(place.typed, Qt::CaseInsensitive) && name.size() > place.typed.size())
                out.append(upper ? name : name.toLower());
        }
        break;
    }
    case CompletionPlace::Variables:
        // A lone % is often text ("echo 100%"): the list waits for a letter of the name.
        if (place.typed.isEmpty())
            break;
        // Unlike a command, a variable typed in full is still offered, since taking it can add the
        // closing %.
        for (const QString& name : variables)
            if (name.startsWith(place.typed, Qt::CaseInsensitive))
                out.append(name);
        break;
    }
    return out;
}

QString completionText(const CompletionPlace& place, const QString& choice, QStringView after)
{
    // With the caret at the end of "%Pa", the choice "Path" becomes "Path%"; before an existing %
    // it stays "Path", so the sign is not doubled.
    if (place.kind == CompletionPlace::Variables && !after.startsWith(u'%'))
        return choice + u'%';
    return choice;
}

} // namespace language

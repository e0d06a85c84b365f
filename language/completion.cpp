// SPDX-License-Identifier: GPL-3.0-or-later
#include "language/completion.h"

#include "language/labels.h"
#include "language/words.h"

#include <QSet>

namespace language {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u'$' || c == u'#';
}

// The word being typed before the caret: letters, digits and the few marks names have.
int wordStart(QStringView line, int column)
{
    int s = column;
    while (s > 0 && isNameChar(line[s - 1]))
        --s;
    return s;
}

const Token* tokenAt(const std::vector<Token>& tokens, int start, TokenKind kind)
{
    for (const Token& t : tokens)
        if (t.start == start && t.kind == kind)
            return &t;
    return nullptr;
}

std::optional<CompletionPlace> labelPlace(QStringView prefix, const LineState& before)
{
    std::vector<Token> tokens;
    LineFacts facts;
    readLine(prefix, before, &tokens, &facts);
    if (facts.jumps.empty() || tokens.empty())
        return std::nullopt;
    const Jump& jump = facts.jumps.back();
    if (jump.computed)
        return std::nullopt;
    const Token& last = tokens.back();
    const int caret = int(prefix.size());
    if (last.kind == TokenKind::JumpTarget && last.start + last.length == caret && !last.computed) {
        // CALL offers labels only once the colon says it calls one.
        const bool colon = prefix[last.start] == u':';
        if (jump.kind == Jump::Call && !colon)
            return std::nullopt;
        CompletionPlace p;
        p.kind = CompletionPlace::Labels;
        p.start = last.start;
        while (p.start < caret && prefix[p.start] == u':')
            ++p.start;
        p.typed = prefix.mid(p.start).toString();
        return p;
    }
    // "goto " with the target still to come: the command word is the line's last token.
    if (jump.kind == Jump::Goto && jump.target.isEmpty() && last.kind == TokenKind::Command
        && last.start == jump.column && caret > last.start + last.length && prefix[caret - 1].isSpace()) {
        CompletionPlace p;
        p.kind = CompletionPlace::Labels;
        p.start = caret;
        return p;
    }
    return std::nullopt;
}

} // namespace

CompletionPlace completionPlace(QStringView line, int column, const LineState& before)
{
    if (column < 0 || column > line.size())
        return {};
    const QStringView prefix = line.left(column);
    if (auto p = labelPlace(prefix, before))
        return *p;
    const int s = wordStart(line, column);
    // After a %: the reader takes "%name%" there for a variable when a closing % is put in.
    if (s > 0 && line[s - 1] == u'%') {
        const QString probe = prefix.left(s).toString() + QStringLiteral("X%");
        for (const Token& t : tokensOf(probe, before)) {
            if (t.kind == TokenKind::Variable && t.variable == VariableKind::Environment && t.start == s - 1
                && t.length == 3) {
                CompletionPlace p;
                p.kind = CompletionPlace::Variables;
                p.start = s;
                p.typed = prefix.mid(s).toString();
                return p;
            }
        }
        return {};
    }
    // A command position: a command word put where the typed word starts is read as a command.
    if (s < column && line[s].isLetter() && (s == 0 || line[s - 1] != u':')) {
        const QString probe = prefix.left(s).toString() + QStringLiteral("VER");
        const std::vector<Token> tokens = tokensOf(probe, before);
        if (tokenAt(tokens, s, TokenKind::Command)) {
            CompletionPlace p;
            p.kind = CompletionPlace::Commands;
            p.start = s;
            p.typed = prefix.mid(s).toString();
            return p;
        }
    }
    return {};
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
            if (name.isEmpty() || set.equals < 0)
                continue;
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
        for (const QString& name : variables)
            if (name.startsWith(place.typed, Qt::CaseInsensitive))
                out.append(name);
        break;
    }
    return out;
}

QString completionText(const CompletionPlace& place, const QString& choice, QStringView after)
{
    if (place.kind == CompletionPlace::Variables && !after.startsWith(u'%'))
        return choice + u'%';
    return choice;
}

} // namespace language

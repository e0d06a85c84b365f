// SPDX-License-Identifier: GPL-3.0-or-later
#include "language/labelrename.h"

#include <algorithm>

namespace language {

namespace {

// Finds the label name a caret stands on, lists the jumps that reach it, vets a new name and gives
// the spans to replace. Names are compared through labelKey, so letter case does not matter, and
// jumps that are computed or go to :EOF are passed over. renameSpans takes the line numbers from
// the script's index but reads each line again for the columns, so lineText must give the text the
// script was read from.
bool reaches(const Jump& jump, const QString& key)
{
    return !jump.computed && !jump.eof && !jump.target.isEmpty() && labelKey(jump.target) == key;
}

// The target's span past its colons.
std::optional<TextEdit> targetSpan(const std::vector<Token>& tokens, QStringView text, int line, int column)
{
    for (const Token& t : tokens) {
        if (t.kind != TokenKind::JumpTarget || t.computed || t.start + t.length < column || t.start > column)
            continue;
        int s = t.start;
        // In "call ::fial" the token starts at 5 and is 6 long; s stops at 7, the span is 4 long
        // and the colons stay.
        while (s < t.start + t.length && text[s] == u':')
            ++s;
        return TextEdit{line, s, t.start + t.length - s};
    }
    return std::nullopt;
}

} // namespace

std::optional<LabelAtCaret> labelAt(const Script& script, int line, QStringView text, int column)
{
    std::vector<Token> tokens;
    const LineFacts facts = script.read(line, text, &tokens);
    std::optional<QString> name;
    for (const Token& t : tokens) {
        // Both ends of a token count, so a caret just behind a name still names it.
        if (column < t.start || column > t.start + t.length)
            continue;
        if (t.kind == TokenKind::Label && !facts.label.isEmpty()) {
            name = facts.label;
            break;
        }
        if (t.kind == TokenKind::JumpTarget && !t.computed) {
            // The column ties the token to its own jump when the line holds several. GOTO :EOF
            // leaves name unset, and the search goes on.
            for (const Jump& j : facts.jumps)
                if (!j.computed && !j.eof && !j.target.isEmpty() && j.column >= t.start
                    && j.column <= t.start + t.length)
                    name = j.target;
            if (name)
                break;
        }
    }
    if (!name)
        return std::nullopt;
    const QString key = labelKey(*name);
    for (const Label& l : script.labels())
        if (labelKey(l.name) == key)
            return LabelAtCaret{l.name, true};
    return LabelAtCaret{*name, false};
}

std::vector<Jump> referencesOf(const Script& script, QStringView name)
{
    const QString key = labelKey(name);
    std::vector<Jump> out;
    for (const Jump& j : script.jumps())
        if (reaches(j, key))
            out.push_back(j);
    return out;
}

QString renameRefusal(const Script& script, QStringView name, const QString& newName)
{
    if (newName.isEmpty())
        return QStringLiteral("Type a name for the label.");
    // The reader ends a label's name at these characters, so a name that held one would be cut
    // short.
    for (const QChar c : newName)
        if (c.isSpace() || QStringView(u"+:&|<>()\"").contains(c))
            return QStringLiteral("A label's name cannot hold a blank or any of + : & | < > ( ) \".");
    const QString key = labelKey(newName);
    // A change of letter case alone keeps the key; without this test the label would clash with
    // itself.
    if (key != labelKey(name))
        for (const Label& l : script.labels())
            if (labelKey(l.name) == key)
                return QStringLiteral("There is already a label :%1 in this batch file.").arg(l.name);
    return {};
}

std::vector<TextEdit> renameSpans(const Script& script, QStringView name,
                                  const std::function<QString(int)>& lineText)
{
    const QString key = labelKey(name);
    std::vector<int> lines;
    for (const Label& l : script.labels())
        if (labelKey(l.name) == key)
            lines.push_back(l.line);
    const std::vector<Jump> jumps = referencesOf(script, name);
    for (const Jump& j : jumps)
        lines.push_back(j.line);
    // Two jumps on one line give its number twice; without unique their spans would come out
    // twice.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());

    std::vector<TextEdit> out;
    for (const int line : lines) {
        const QString text = lineText(line);
        std::vector<Token> tokens;
        const LineFacts facts = script.read(line, text, &tokens);
        if (!facts.label.isEmpty() && labelKey(facts.label) == key) {
            for (const Token& t : tokens) {
                if (t.kind != TokenKind::Label)
                    continue;
                // The name as cmd reads it, within the label token past its colon.
                const int at = int(QStringView(text).mid(t.start, t.length).indexOf(facts.label, 0,
                                                                                    Qt::CaseInsensitive));
                // The label token starts at the colon, so the name's place in it is added to the
                // token's start.
                if (at >= 0)
                    out.push_back({line, t.start + at, int(facts.label.size())});
                break;
            }
        }
        for (const Jump& j : facts.jumps)
            if (reaches(j, key))
                if (auto span = targetSpan(tokens, text, line, j.column))
                    out.push_back(*span);
    }
    return out;
}

} // namespace language

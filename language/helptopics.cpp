// SPDX-License-Identifier: GPL-3.0-or-later
#include "helptopics.h"

#include "reader.h"
#include "words.h"

namespace language {

namespace {

int topicOfWord(QStringView word)
{
    while (!word.isEmpty() && (word.front() == u':' || word.front() == u'/'))
        word = word.mid(1);
    const BatchWord* w = findBatchWord(word);
    return w && w->topic ? w->topic : LanguageTopic;
}

int topicOf(QStringView line, const Token& t)
{
    const QStringView text = line.mid(t.start, t.length);
    switch (t.kind) {
    case TokenKind::Variable:
        if (t.edit == VariableEdit::Modifiers)
            return 6110;
        if (t.variable == VariableKind::Delayed)
            return 6120;
        return topicOfWord(line.mid(t.nameStart, t.nameLength));
    case TokenKind::Command:
    case TokenKind::Keyword:
    case TokenKind::Operator:
        return topicOfWord(text);
    case TokenKind::JumpTarget:
        // A label's name, whatever word it is; only ":EOF" is the language's own.
        return text.compare(u":eof", Qt::CaseInsensitive) == 0 ? topicOfWord(text) : LanguageTopic;
    default:
        return LanguageTopic;
    }
}

} // namespace

int helpTopicAt(QStringView line, int column)
{
    if (line.isEmpty())
        return LanguageTopic;
    const std::vector<Token> tokens = tokensOf(line);
    // The token the caret stands in, else the one it stands just after. A variable inside a
    // computed target comes after the target, and is the closer answer.
    const Token* in = nullptr;
    const Token* before = nullptr;
    for (const Token& t : tokens) {
        if (t.start <= column && column < t.start + t.length)
            in = &t;
        else if (t.start + t.length == column)
            before = &t;
    }
    if (in)
        return topicOf(line, *in);
    if (before)
        return topicOf(line, *before);
    return LanguageTopic;
}

} // namespace language

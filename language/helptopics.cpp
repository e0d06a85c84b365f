// SPDX-License-Identifier: GPL-3.0-or-later
#include "helptopics.h"

#include <QString>

namespace language {

namespace {

struct WordTopic {
    const char* word;   // upper case
    int topic;
};

const WordTopic Words[] = {
    {"ECHO", 6010},       {"SET", 6020},        {"IF", 6030},          {"NOT", 6030},         {"EXIST", 6030},
    {"DEFINED", 6030},    {"EQU", 6030},        {"NEQ", 6030},         {"LSS", 6030},         {"LEQ", 6030},
    {"GTR", 6030},        {"GEQ", 6030},        {"ELSE", 6030},        {"FOR", 6040},         {"DO", 6040},
    {"IN", 6040},         {"GOTO", 6050},       {"EOF", 6050},         {"CALL", 6060},        {"SHIFT", 6070},
    {"EXIT", 6080},       {"SETLOCAL", 6090},   {"ENDLOCAL", 6090},    {"ERRORLEVEL", 6100},
    {"ENABLEDELAYEDEXPANSION", 6120},           {"DISABLEDELAYEDEXPANSION", 6120},
    {"ENABLEEXTENSIONS", 6090},                 {"DISABLEEXTENSIONS", 6090},
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

int helpTopicAt(QStringView line, int column)
{
    if (line.isEmpty())
        return LanguageTopic;
    qsizetype at = qBound(qsizetype(0), qsizetype(column), line.size() - 1);
    // The caret just after a word asks for that word.
    if (!isWordChar(line[at]) && line[at] != u'%' && line[at] != u'!' && at > 0 && isWordChar(line[at - 1]))
        --at;

    // A parameter with modifiers: %~dp0, %~nx1, %%~fA.
    for (qsizetype k = at; k >= 0 && k + 1 > at - 12; --k) {
        if (line[k] == u'%' && k + 1 < line.size() && line[k + 1] == u'~') {
            qsizetype end = k + 2;
            while (end < line.size() && isWordChar(line[end]))
                ++end;
            if (at <= end)
                return 6110;
            break;
        }
        if (line[k].isSpace())
            break;
    }
    // A variable between exclamation marks: delayed expansion.
    if (line[at] == u'!' || isWordChar(line[at])) {
        qsizetype open = at;
        while (open > 0 && isWordChar(line[open - 1]))
            --open;
        if (line[at] == u'!')
            open = at + 1;
        const bool before = open > 0 && line[open - 1] == u'!';
        qsizetype close = open;
        while (close < line.size() && isWordChar(line[close]))
            ++close;
        if (before && close < line.size() && line[close] == u'!' && close > open)
            return 6120;
    }

    if (!isWordChar(line[at]))
        return LanguageTopic;
    qsizetype start = at, end = at;
    while (start > 0 && isWordChar(line[start - 1]))
        --start;
    while (end < line.size() && isWordChar(line[end]))
        ++end;
    const QString word = line.mid(start, end - start).toString().toUpper();
    for (const WordTopic& w : Words)
        if (word == QLatin1String(w.word))
            return w.topic;
    return LanguageTopic;
}

} // namespace language

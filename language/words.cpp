// SPDX-License-Identifier: GPL-3.0-or-later
#include "words.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace language {

namespace {

using R = BatchWord;

// Sorted by name, for the binary search.
const BatchWord Words[] = {
    {"ASSOC", R::Command, 0},
    {"BREAK", R::Command, 0},
    {"CALL", R::Command, 6060},
    {"CD", R::Command, 0},
    {"CHCP", R::Command, 0},
    {"CHDIR", R::Command, 0},
    {"CLS", R::Command, 0},
    {"CMDEXTVERSION", R::Syntax, 6030},
    {"COLOR", R::Command, 0},
    {"COPY", R::Command, 0},
    {"CTTY", R::Command, 0},
    {"DATE", R::Command, 0},
    {"DEFINED", R::Syntax, 6030},
    {"DEL", R::Command, 0},
    {"DIR", R::Command, 0},
    {"DISABLEDELAYEDEXPANSION", R::Syntax, 6120},
    {"DISABLEEXTENSIONS", R::Syntax, 6090},
    {"DO", R::Syntax, 6040},
    {"DPATH", R::Command, 0},
    {"ECHO", R::Command, 6010},
    {"ELSE", R::Syntax, 6030},
    {"ENABLEDELAYEDEXPANSION", R::Syntax, 6120},
    {"ENABLEEXTENSIONS", R::Syntax, 6090},
    {"ENDLOCAL", R::Command, 6090},
    {"EOF", R::Syntax, 6050},
    {"EQU", R::Compare, 6030},
    {"ERASE", R::Command, 0},
    {"ERRORLEVEL", R::Variable, 6100},
    {"EXIST", R::Syntax, 6030},
    {"EXIT", R::Command, 6080},
    {"FOR", R::Command, 6040},
    {"FTYPE", R::Command, 0},
    {"GEQ", R::Compare, 6030},
    {"GOTO", R::Command, 6050},
    {"GTR", R::Compare, 6030},
    {"IF", R::Command, 6030},
    {"IN", R::Syntax, 6040},
    {"LEQ", R::Compare, 6030},
    {"LH", R::Command, 0},
    {"LOADHIGH", R::Command, 0},
    {"LSS", R::Compare, 6030},
    {"MD", R::Command, 0},
    {"MKDIR", R::Command, 0},
    {"MKLINK", R::Command, 0},
    {"MOVE", R::Command, 0},
    {"NEQ", R::Compare, 6030},
    {"NOT", R::Syntax, 6030},
    {"PATH", R::Command, 0},
    {"PAUSE", R::Command, 0},
    {"POPD", R::Command, 0},
    {"PROMPT", R::Command, 0},
    {"PUSHD", R::Command, 0},
    {"RD", R::Command, 0},
    {"REM", R::Command, 0},
    {"REN", R::Command, 0},
    {"RENAME", R::Command, 0},
    {"RMDIR", R::Command, 0},
    {"SET", R::Command, 6020},
    {"SETLOCAL", R::Command, 6090},
    {"SHIFT", R::Command, 6070},
    {"START", R::Command, 0},
    {"TIME", R::Command, 0},
    {"TITLE", R::Command, 0},
    {"TRUENAME", R::Command, 0},
    {"TYPE", R::Command, 0},
    {"VER", R::Command, 0},
    {"VERIFY", R::Command, 0},
    {"VOL", R::Command, 0},
};

// Compares word (any case) with an upper-case name, as strcmp does.
int compare(QStringView word, const char* name)
{
    // Both lengths are taken up front because the word is a view with no terminating zero. The
    // loop runs over the shorter length, so neither text is read past its end.
    const qsizetype n = qsizetype(std::strlen(name));
    const qsizetype m = std::min(n, word.size());
    for (qsizetype k = 0; k < m; ++k) {
        char16_t c = word[k].unicode();
        // Only a to z are folded, so the order stays that of the upper-case table and no accented
        // letter can match a name.
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        const char16_t d = char16_t(static_cast<unsigned char>(name[k]));
        if (c != d)
            return c < d ? -1 : 1;
    }
    // The common part is equal here, so the shorter text sorts first: "ren" against RENAME gives
    // -1, "rename" against REN gives 1.
    return word.size() < n ? -1 : word.size() > n ? 1 : 0;
}

} // namespace

// The table has no end marker, so a caller that walks it needs the count. The pointer is to static
// data and must not be freed.
const BatchWord* batchWords(int* count)
{
    if (count)
        *count = int(std::size(Words));
    return Words;
}

// A binary search that relies on Words being sorted by the same order compare uses; an entry added
// out of place could make itself or others unfindable.
const BatchWord* findBatchWord(QStringView word)
{
    // The longest name, DISABLEDELAYEDEXPANSION, has 23 letters, so a longer word is turned away
    // without a search. A new name of more than 24 letters would need this limit raised.
    if (word.isEmpty() || word.size() > 24)
        return nullptr;
    const BatchWord* lo = std::begin(Words);
    // The range is half open: hi is one past the last candidate, which is why the lower half ends
    // at mid and the upper half starts after it.
    const BatchWord* hi = std::end(Words);
    while (lo < hi) {
        const BatchWord* mid = lo + (hi - lo) / 2;
        const int c = compare(word, mid->name);
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return nullptr;
}

const BatchWord* findCommand(QStringView word)
{
    // A word of another role counts as not found: "goto" gives its entry, while "exist" is in the
    // table but gives null.
    const BatchWord* w = findBatchWord(word);
    return w && w->role == BatchWord::Command ? w : nullptr;
}

} // namespace language

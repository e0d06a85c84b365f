// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/longlines.h"

#include <algorithm>

namespace editor {

namespace {

// Where a piece of at most limit characters starting at from ends, short of end.
qsizetype pieceEnd(const QString& text, qsizetype from, qsizetype end, qsizetype limit)
{
    qsizetype at = from + limit;
    if (at >= end)
        return end;
    // Between the two halves of a surrogate pair the cut moves back one, so the pair opens the
    // next piece whole and this one is a character shorter than limit. With a limit of 2 or more
    // each piece still holds something, which the caller's loop needs to move on.
    if (QChar::isHighSurrogate(text.at(at - 1).unicode()) && QChar::isLowSurrogate(text.at(at).unicode()))
        --at;
    return at;
}

} // namespace

Breaks breakLongLines(QString& lines, qsizetype limit)
{
    Breaks breaks;
    const QStringView all(lines);
    const qsizetype size = all.size();
    // First pass: only finds whether a line is too long, the usual answer being no.
    qsizetype longest = 0;
    qsizetype longestAt = -1;
    int line = 0;
    // The bound includes size, so a text that ends in CR LF gets its empty last line counted;
    // without a last break, from becomes size + 2 and the loop ends.
    for (qsizetype from = 0; from <= size; ++line) {
        qsizetype end = all.indexOf(u"\r\n", from);
        if (end < 0)
            end = size;
        // Strictly longer, so of several lines of equal length the first is the one reported.
        if (end - from > longest) {
            longest = end - from;
            longestAt = line;
        }
        from = end + 2;
    }
    if (longest <= limit)
        return breaks;
    breaks.longestLine = int(longestAt) + 1;
    breaks.longestLength = longest;

    QString shown;
    shown.reserve(size + (size / limit + 1) * 2);
    int shownLine = 0;
    for (qsizetype from = 0; from <= size;) {
        qsizetype end = all.indexOf(u"\r\n", from);
        if (end < 0)
            end = size;
        for (;;) {
            const qsizetype cut = pieceEnd(lines, from, end, limit);
            shown.append(all.mid(from, cut - from));
            from = cut;
            if (cut == end)
                break;
            shown.append(u"\r\n");
            // Shown lines are numbered upwards, so continued comes out sorted, which the binary
            // searches below rely on.
            breaks.continued.push_back(shownLine++);
        }
        if (end < size)
            shown.append(u"\r\n");
        ++shownLine;
        from = end + 2;
    }
    // Replaced only now: all is a view into lines, and pieceEnd reads from it up to the last
    // piece.
    lines = std::move(shown);
    return breaks;
}

QString withoutBreaks(const QString& shown, int firstLine, const Breaks& breaks)
{
    // Entries before firstLine belong to breaks above the text passed in. With none at or after it
    // there is nothing to take out.
    auto next = std::lower_bound(breaks.continued.begin(), breaks.continued.end(), firstLine);
    if (next == breaks.continued.end())
        return shown;
    QString text;
    text.reserve(shown.size());
    const QStringView all(shown);
    int line = firstLine;
    qsizetype from = 0;
    // Each line copied, the CR LF after a continued one dropped.
    for (;;) {
        const qsizetype end = all.indexOf(u"\r\n", from);
        if (end < 0) {
            text.append(all.mid(from));
            break;
        }
        text.append(all.mid(from, end - from));
        // An entry that matched stays current until the line after it, where this step passes it.
        while (next != breaks.continued.end() && *next < line)
            ++next;
        if (next == breaks.continued.end() || *next != line)
            text.append(u"\r\n");
        from = end + 2;
        ++line;
    }
    return text;
}

int fileLine(int shownLine, const Breaks& breaks)
{
    // Each break before the shown line joins it to the one before.
    const auto before = std::lower_bound(breaks.continued.begin(), breaks.continued.end(), shownLine);
    return shownLine - int(before - breaks.continued.begin());
}

int shownLine(int fileLine, const Breaks& breaks)
{
    // The shown line s starts file line fileLine(s); the first with fileLine(s) == the line asked.
    int lo = fileLine;
    // Each break pushes a line down by at most one, so the answer lies between fileLine and
    // fileLine plus the number of breaks. The file line never falls as the shown line rises, so
    // halving finds the first match.
    int hi = fileLine + int(breaks.continued.size());
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        // Qualified, as the parameter fileLine hides the function of that name here.
        if (editor::fileLine(mid, breaks) < fileLine)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool continues(int shownLine, const Breaks& breaks)
{
    return std::binary_search(breaks.continued.begin(), breaks.continued.end(), shownLine);
}

QString explanation(const Breaks& breaks, qsizetype limit)
{
    return QStringLiteral("This file has lines too long to show whole: line %1 is %2 characters long. Lines over %3 "
                          "characters are shown broken into pieces, with extra breaks that are not in the file; it is "
                          "open read-only, and the file is not changed.")
        .arg(breaks.longestLine)
        .arg(breaks.longestLength)
        .arg(limit);
}

} // namespace editor

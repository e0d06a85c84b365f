// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The batch directives: REM lines in which a batch file carries its title, its usage text and
// two flags. The reader finds a tag anywhere in the text; the writer recognises a directive
// only at the start of a line. Both work on the editor text (lines joined by CR LF).

#include "editor/linechanges.h"

#include <QString>
#include <QStringView>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace directives {

// Tags the reader searches for (any letter case, anywhere in the text).
inline const QString TitleTag = QStringLiteral("REM TITLE ");
inline const QString UsageTag = QStringLiteral("REM USAGE ");
inline const QString PauseTag = QStringLiteral("REM PAUSE ");
inline const QString UppercaseTag = QStringLiteral("REM UPPERCASE ");

// The value of the first occurrence of tag in text, letter case ignored: the characters after
// the tag up to the first one below 32 or the end of the text, as they stand. Sets found to
// true when the tag occurs (the value may then be empty); leaves it alone otherwise.
QString ReadBatchOption(const QString& text, const QString& tag, bool& found);

// The values of several tags, read as ReadBatchOption reads each from the whole text, from a
// text that comes in pieces of whole lines: nextPiece gives the next, false at the end. A tag
// and its value lie within one line, so reading stops at the piece where the last tag missing
// is found. Sets found to true when any tag occurs.
QStringList ReadBatchOptions(const std::function<bool(QString&)>& nextPiece, const QStringList& tags, bool& found);

// A flag directive's value means on when it is exactly "YES" upper-cased: the one test of the
// dialog's check boxes and of a run's prompt.
bool isOn(const QString& value);

// The text with the four directive lines written, replaced or removed.
QString WriteBatchOptions(const QString& text, const QString& title, const QString& usage, bool pause,
                          bool uppercase);

// What the writer needs to know of a text: how many lines it has, and for each directive the
// first line that begins with it. Read from the text's lines in order, so that a large text can
// come in pieces and is never copied whole.
class DirectiveLines {
public:
    // The next lines of the text: whole lines joined by CR LF, the piece ending just after a
    // CR LF unless it ends the text.
    void read(QStringView lines);
    qsizetype count() const { return m_any ? m_breaks + 1 : 0; }

    struct Found {
        qsizetype line = -1;   // numbered from 0; -1: none
        QString text;          // the whole line
    };
    // For the directives in the order Title, Usage, Pause, Uppercase.
    const std::array<Found, 4>& found() const { return m_found; }

private:
    std::array<Found, 4> m_found;
    qsizetype m_breaks = 0;
    bool m_any = false;
    int m_missing = 4;
};

// The changes of lines that WriteBatchOptions makes to the text the lines were read from, in
// the order of their lines; none when it would give the same text.
std::vector<editor::LineChange> batchOptionChanges(const DirectiveLines& lines, const QString& title,
                                                       const QString& usage, bool pause, bool uppercase);

} // namespace directives

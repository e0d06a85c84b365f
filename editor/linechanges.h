// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Changes to a text by whole lines (the editor text's lines, joined by CR LF, numbered from 0),
// made to the text itself or to a text widget's document, where only the changed lines are
// touched: on a large file a change of a few lines costs a few lines.

#include <QString>
#include <QStringList>
#include <vector>

class QTextDocument;

namespace editor {

// Lines [from, to) replaced by lines (none: removed; from == to: inserted before line from).
// A line given may hold CR LF: it then makes more than one line.
struct LineChange {
    qsizetype from = 0;
    qsizetype to = 0;
    QStringList lines;
};

// Where the next line break (CR LF) at or after from begins; -1 if none.
qsizetype nextBreak(QStringView text, qsizetype from);

// The number of lines of an editor text: none for the empty text.
qsizetype lineCount(QStringView text);

// The text with the changes made; they are in order of their lines and do not overlap.
QString changeLines(const QString& text, const std::vector<LineChange>& changes);

// Whether a text of lineCount lines is held in the document one line to a block, as changes by
// line need. Not so where private-use characters typed where the widget keeps its stand-ins
// make a line break of the text inside one of its lines.
bool linesAreBlocks(const QTextDocument* document, qsizetype lineCount);

// The same changes made to a document that holds the text in the widget's form, as one step of
// its undo.
void changeLines(QTextDocument* document, const std::vector<LineChange>& changes);

} // namespace editor

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Printing the editor's lines: each page with a header (the file's name, the page's number),
// the lines numbered at the left, coloured as the editor colours them, long lines wrapped onto
// the next rows. One pass over the lines, one line laid out at a time: a long file prints in
// time and memory that follow its length.

#include "language/reader.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <array>

class QPagedPaintDevice;
class QTextDocument;

namespace editor::printing {

struct Options {
    QString title;              // the header's left side
    QFont font;
    bool lineNumbers = true;
    bool highlighting = true;
    std::array<QColor, 7> colors;   // by colour class (language::styleOf)
    // The pages to paint, counted from 1; 0 for the first or the last page.
    int fromPage = 0;
    int toPage = 0;
};

struct Result {
    bool ok = false;    // the device could be painted on
    int pages = 0;      // pages painted
};

// The text of the header's right side.
QString pageCaption(int page);

Result print(const QTextDocument& document, QPagedPaintDevice& device, const Options& options);

} // namespace editor::printing

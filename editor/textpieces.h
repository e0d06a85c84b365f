// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor text of a text widget's document, read in pieces of whole lines rather than as one
// string: what editor::fromWidget makes of the document's raw text, with no buffer of the
// whole text. A save streams the pieces to the file.

#include "editor/bulkload.h"

#include <QString>
#include <QStringView>
#include <QTextBlock>

namespace editor {

class DocumentPieces {
public:
    // The text between two positions of the document (by default all of it; a selection's
    // start and end otherwise). The document must not change while the pieces are read.
    explicit DocumentPieces(const QTextDocument* document, int from = 0, int to = -1);

    // The next piece, about pieceSize characters of whole lines (a longer line comes whole):
    // every piece but the last ends just after a CR LF. False when the text is all read.
    bool next(QString& piece);

    // The whole text at once.
    QString all();

    static constexpr int pieceSize = 32 * 1024;

private:
    bool nextByBlocks(QString& piece);

    editor::RawReader m_raw;
    bool m_exact;   // literal characters may be in the text: read by fragments, with their formats
    QStringView m_rest;   // the part of a run of the raw text that the last piece left
    QTextBlock m_next;   // without the raw reader: the block to read next, invalid when all is read
    int m_at;            // its position
    int m_from;
    int m_to;
    qsizetype m_size;   // room enough for all of it
};

} // namespace editor

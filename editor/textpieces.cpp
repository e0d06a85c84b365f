// SPDX-License-Identifier: GPL-3.0-or-later
#include "textpieces.h"

#include "editor/editortext.h"
#include "editor/standins.h"
#include "platform/memory.h"

#include <QTextBlock>
#include <QTextDocument>

namespace editor {


DocumentPieces::DocumentPieces(const QTextDocument* document, int from, int to)
    : m_raw(document, from), m_exact(editor::mayHoldLiterals(document)), m_from(from)
{
    const int end = document->characterCount() - 1;   // the last block's separator is not text
    m_to = to < 0 || to > end ? end : to;
    if ((m_exact || !m_raw.valid()) && m_from < m_to) {
        m_next = document->findBlock(m_from);
        m_at = m_next.position();
    }
    m_size = document->characterCount() + document->blockCount();
}

bool DocumentPieces::next(QString& piece)
{
    piece.resize(0);   // keeps its room for the next piece
    if (m_exact || !m_raw.valid())
        return nextByBlocks(piece);
    // Runs of the raw text, each converted as fromWidget converts: a block separator becomes
    // CR LF, a stand-in the character it stands for. Once the piece is long enough it ends just
    // after the next line break, and the rest of that run waits for the next piece.
    for (;;) {
        QStringView run = m_rest;
        if (run.isEmpty())
            run = m_raw.next(m_to);
        m_rest = {};
        if (run.isEmpty())
            return !piece.isEmpty();
        const qsizetype at = piece.size();
        piece.resize(at + 2 * run.size());   // room for every character being a break
        char16_t* const begin = reinterpret_cast<char16_t*>(piece.data());
        char16_t* out = begin + at;
        for (qsizetype i = 0; i < run.size(); ++i) {
            const char16_t c = run[i].unicode();
            if (c != 0x2029) {
                *out++ = fromWidgetChar(c);
                continue;
            }
            *out++ = u'\r';
            *out++ = u'\n';
            if (out - begin >= pieceSize) {
                m_rest = run.sliced(i + 1);
                piece.resize(out - begin);
                return true;
            }
        }
        piece.resize(out - begin);
    }
}

bool DocumentPieces::nextByBlocks(QString& piece)
{
    if (!m_next.isValid())
        return false;
    QTextBlock block = m_next;
    int position = m_at;
    while (block.isValid() && position < m_to) {
        const QString text = block.text();
        const int start = std::max(m_from - position, 0);
        const int stop = std::min(m_to - position, int(text.size()));
        const qsizetype at = piece.size();
        piece.resize(at + std::max(stop - start, 0));
        char16_t* out = reinterpret_cast<char16_t*>(piece.data()) + at;
        if (m_exact) {
            // Literal characters stay themselves; only the reader's stand-ins go back.
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                const bool literal = f.charFormat().hasProperty(editor::LiteralProperty);
                const int first = f.position() - position;
                const int from = std::max(first, start), until = std::min(first + f.length(), stop);
                for (int i = from; i < until; ++i)
                    *out++ = literal ? text.at(i).unicode() : fromWidgetChar(text.at(i).unicode());
            }
        } else {
            const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
            for (int i = start; i < stop; ++i)
                *out++ = fromWidgetChar(in[i]);
        }
        // The block's separator, when the range takes it in, is a line break.
        if (position + text.size() < m_to)
            piece.append(QLatin1String("\r\n"));
        position += int(text.size()) + 1;
        block = block.next();
        if (piece.size() >= pieceSize)
            break;
    }
    m_next = block.isValid() && position < m_to ? block : QTextBlock();
    m_at = position;
    return true;
}

QString DocumentPieces::all()
{
    QString out;
    out.reserve(m_size);
    platform::preferLargePages(out.data(), std::size_t(m_size) * sizeof(QChar));
    QString piece;
    while (next(piece))
        out += piece;
    return out;
}

} // namespace editor

#include "textpieces.h"

#include "editor/editortext.h"

#include <QTextBlock>
#include <QTextDocument>

namespace editortext {


DocumentPieces::DocumentPieces(const QTextDocument* document, int from, int to)
    : m_from(from)
{
    const int end = document->characterCount() - 1;   // the last block's separator is not text
    m_to = to < 0 || to > end ? end : to;
    if (m_from < m_to)
        m_next = document->findBlock(m_from);
    m_size = document->characterCount() + document->blockCount();
}

bool DocumentPieces::next(QString& piece)
{
    piece.resize(0);   // keeps its room for the next piece
    if (!m_next.isValid())
        return false;
    QTextBlock block = m_next;
    while (block.isValid()) {
        const int position = block.position();
        if (position >= m_to)
            break;
        const QString text = block.text();
        const int start = std::max(m_from - position, 0);
        const int stop = std::min(m_to - position, int(text.size()));
        const qsizetype at = piece.size();
        piece.resize(at + std::max(stop - start, 0));
        char16_t* out = reinterpret_cast<char16_t*>(piece.data()) + at;
        const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
        for (int i = start; i < stop; ++i)
            *out++ = fromWidgetChar(in[i]);
        // The block's separator, when the range takes it in, is a line break.
        if (position + text.size() < m_to)
            piece.append(QLatin1String("\r\n"));
        block = block.next();
        if (piece.size() >= pieceSize)
            break;
    }
    m_next = block.isValid() && block.position() < m_to ? block : QTextBlock();
    return true;
}

QString DocumentPieces::all()
{
    QString out;
    out.reserve(m_size);
    QString piece;
    while (next(piece))
        out += piece;
    return out;
}

} // namespace editortext

// SPDX-License-Identifier: GPL-3.0-or-later
#include "labeltracker.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {
// More lines than this in one change are rescanned whole, later, when asked for.
constexpr int LargeChange = 2000;
} // namespace

LabelTracker::LabelTracker(QTextDocument* document, QObject* parent) : QObject(parent), m_document(document)
{
    connect(document, &QTextDocument::contentsChange, this, &LabelTracker::changed);
}

const language::LabelIndex& LabelTracker::index()
{
    if (m_stale) {
        // The document's paragraphs are the editor's lines; characters the widget holds as
        // stand-ins are nothing a label or jump is made of.
        m_index.setText(m_document->toRawText(), u"\u2029");
        m_blocks = m_document->blockCount();
        m_stale = false;
    }
    return m_index;
}

void LabelTracker::changed(int position, int /*removed*/, int added)
{
    if (m_stale)
        return;
    const int blocks = m_document->blockCount();
    const QTextBlock firstBlock = m_document->findBlock(position);
    QTextBlock lastBlock = m_document->findBlock(position + added);
    if (!lastBlock.isValid())
        lastBlock = m_document->lastBlock();
    const int first = firstBlock.isValid() ? firstBlock.blockNumber() : -1;
    const int last = lastBlock.blockNumber();
    // The old lines first .. first+replaced-1 are now the lines first .. last.
    const int replaced = last - first + 1 - (blocks - m_blocks);
    if (first < 0 || last < first || replaced < 0 || first + replaced > m_blocks || last - first >= LargeChange) {
        m_stale = true;
        return;
    }
    QList<QString> lines;
    lines.reserve(last - first + 1);
    for (QTextBlock b = firstBlock; b.isValid() && b.blockNumber() <= last; b = b.next())
        lines.append(b.text());
    m_index.replaceLines(first, replaced, lines);
    m_blocks = blocks;
}

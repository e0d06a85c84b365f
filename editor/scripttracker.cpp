// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripttracker.h"

#include <QTextDocument>

namespace editor {

namespace {
// More lines than this in one change are read whole, later, when asked for.
constexpr int LargeChange = 2000;
} // namespace

ScriptTracker::ScriptTracker(QTextDocument* document, QObject* parent) : QObject(parent), m_document(document)
{
    m_script.setLineSource([this](int line) { return lineText(line); });
    connect(document, &QTextDocument::contentsChange, this, &ScriptTracker::changed);
}

QString ScriptTracker::lineText(int line)
{
    if (m_lastLine >= 0 && line == m_lastLine + 1 && m_last.isValid())
        m_last = m_last.next();
    else
        m_last = m_document->findBlockByNumber(line);
    m_lastLine = line;
    return m_last.isValid() ? m_last.text() : QString();
}

const language::Script& ScriptTracker::script()
{
    if (m_stale) {
        // Each line is read when something at or after it is first asked for.
        m_lastLine = -1;
        m_blocks = m_document->blockCount();
        m_script.setUnread(m_blocks);
        m_stale = false;
    }
    return m_script;
}

void ScriptTracker::changed(int position, int /*removed*/, int added)
{
    if (m_stale)
        return;
    m_lastLine = -1;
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
    const language::LineRange reread = m_script.replaceLines(first, replaced, lines);
    m_blocks = blocks;
    m_lastLine = -1;
    emit linesChanged(reread.first, reread.count);
}

} // namespace editor

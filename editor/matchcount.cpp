// SPDX-License-Identifier: GPL-3.0-or-later
#include "matchcount.h"

#include <QTextDocument>
#include <QTimer>

namespace editor {

namespace {
// A slice ends after this long, so that typing and painting go on between slices.
constexpr qint64 SliceMs = 12;
} // namespace

MatchCounter::MatchCounter(QTextDocument* document, QObject* parent)
    : QObject(parent), m_document(document), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &MatchCounter::slice);
    // An edit makes the count so far worthless (and the block to go on from may be gone).
    connect(document, &QTextDocument::contentsChange, this, [this] {
        if (m_pattern)
            restart();
    });
}

void MatchCounter::start(const editor::Pattern& pattern)
{
    m_pattern = pattern;
    restart();
}

void MatchCounter::stop()
{
    m_pattern.reset();
    m_next = QTextBlock();
    m_timer->stop();
}

void MatchCounter::restart()
{
    m_count = 0;
    m_next = m_document->begin();
    m_timer->start();
}

void MatchCounter::slice()
{
    if (!m_pattern)
        return;
    QElapsedTimer clock;
    clock.start();
    int lines = 0;
    for (; m_next.isValid(); m_next = m_next.next()) {
        m_count += editor::countIn(m_next.text(), *m_pattern);
        if (++lines >= m_sliceLines || ((lines & 255) == 0 && clock.elapsed() >= SliceMs)) {
            m_next = m_next.next();
            break;
        }
    }
    if (m_next.isValid()) {
        emit progress(m_next.blockNumber(), m_document->blockCount(), m_count);
        m_timer->start();
        return;
    }
    const qint64 total = m_count;
    m_pattern.reset();
    emit finished(total);
}

} // namespace editor

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Counts the matches of a pattern in a document between events, a slice of lines at a time,
// so that a text of a million lines is counted without the window freezing. An edit of the
// text starts the count again.

#include "editor/search.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTextBlock>
#include <optional>

class QTextDocument;
class QTimer;

namespace editor {

class MatchCounter : public QObject {
    Q_OBJECT
public:
    explicit MatchCounter(QTextDocument* document, QObject* parent = nullptr);

    void start(const editor::Pattern& pattern);
    void stop();
    bool isCounting() const { return m_pattern.has_value() && m_next.isValid(); }
    // Lines counted in one slice at most; the slice also ends after a few milliseconds.
    void setSliceLines(int lines) { m_sliceLines = lines; }

signals:
    // After each slice that leaves lines to count.
    void progress(int linesDone, int lines, qint64 matchesSoFar);
    void finished(qint64 matches);

private:
    void slice();
    void restart();

    QTextDocument* m_document;
    QTimer* m_timer;
    std::optional<editor::Pattern> m_pattern;
    QTextBlock m_next;
    qint64 m_count = 0;
    int m_sliceLines = 50000;
};

} // namespace editor

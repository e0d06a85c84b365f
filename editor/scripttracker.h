// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reader's Script of the text in an editor widget, kept current as the text changes: an
// edit re-reads the lines it touched (and those after them whose carried state it changed); a
// change of many lines at once (a file read in) starts the Script afresh, unread: each line is
// read when something at or after it is first asked for, off the path of loading a file.

#include "language/reader.h"

#include <QObject>
#include <QTextBlock>

class QTextDocument;

namespace editor {

class ScriptTracker : public QObject {
    Q_OBJECT
public:
    ScriptTracker(QTextDocument* document, QObject* parent);
    const language::Script& script();
    // Whether the next script() starts afresh.
    bool stale() const { return m_stale; }

signals:
    // Lines (first, count) whose reading an edit changed, the edited lines included. Not sent
    // for a change that leaves the Script to be read whole.
    void linesChanged(int first, int count);

private:
    void changed(int position, int removed, int added);
    QString lineText(int line);

    QTextDocument* m_document;
    language::Script m_script;
    bool m_stale = true;
    int m_blocks = 0;   // the widget's lines when the Script was last brought up to date
    QTextBlock m_last;  // the block lineText() gave last, for reading on in order
    int m_lastLine = -1;
};

} // namespace editor

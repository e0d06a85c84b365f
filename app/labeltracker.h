// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The labels and jumps of the text in the editor widget, kept current as the text changes:
// an edit rescans the lines it touched; a change of many lines at once (a file read in) leaves
// the index to be rebuilt the next time it is asked for, off the path of loading a file.

#include "language/labels.h"

#include <QObject>

class QTextDocument;

class LabelTracker : public QObject {
public:
    LabelTracker(QTextDocument* document, QObject* parent);
    const language::LabelIndex& index();

private:
    void changed(int position, int removed, int added);

    QTextDocument* m_document;
    language::LabelIndex m_index;
    bool m_stale = true;
    int m_blocks = 0;   // the widget's lines when the index was last brought up to date
};

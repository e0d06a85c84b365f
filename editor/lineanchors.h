// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lines of a document held across its edits: a held line moves down with the lines inserted
// above it and up with those deleted there, and goes when it is deleted itself (its whole text
// and a line break beside it) or the whole text is replaced. A line split in two stays with
// its first part; two lines joined stay one line, which holds what either held.

#include <QObject>
#include <QTextCursor>

#include <map>

class QTextBlock;
class QTextDocument;

namespace editor {

class LineAnchors : public QObject {
    Q_OBJECT
public:
    explicit LineAnchors(QTextDocument* document, QObject* parent = nullptr);

    QTextDocument* document() const { return m_document; }
    // Holds the line (from 0) and gives its id; -1 for a line the document does not have.
    int hold(int line);
    // The line that the id holds now; -1 once it has gone (or was never held).
    int line(int id) const;
    void release(int id);
    void releaseAll();
    int count() const { return int(m_anchors.size()); }

signals:
    // A held line moved or went.
    void moved();

private:
    // Two cursors per line. text spans its text: once that is empty, the line's own text is
    // gone. span reaches over the line breaks on either side (those it has), its end staying
    // put when text is typed there: when fewer breaks are left in it than it started with,
    // one went with the line's text. After an edit that reached it, a line is seated afresh
    // on the line it is on now, so that the next edit is judged by what the line holds then.
    struct Anchor {
        QTextCursor text;
        QTextCursor span;
        int breaks = 0;
        bool breakBefore = false;
        int line = 0;   // as last told
    };
    void changed(int from, int removed, int added);
    bool gone(const Anchor& a) const;
    void seat(Anchor& a, const QTextBlock& block);
    int lineOf(const Anchor& a) const;

    QTextDocument* m_document;
    std::map<int, Anchor> m_anchors;
    int m_next = 0;
    int m_length = 0;   // the document's characters after the last change
    int m_blocks = 0;
};

} // namespace editor

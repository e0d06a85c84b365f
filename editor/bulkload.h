// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loading a whole text into a plain text widget fast. QPlainTextEdit::setPlainText inserts line by
// line into the document's two trees (text pieces and blocks), which costs about fifteen tree walks
// a line and grows faster than the text. Here the trees are written in one pass as balanced trees,
// for the one Qt version whose document internals this was written against; on any other version
// (checked when the program runs) the widget's own setPlainText is used. The document stays a
// stock QTextDocument: editing, undo and layout afterwards are Qt's own. Many lines inserted into
// a document that has text (a paste of a file) go in the same way.

#include <QString>
#include <QStringView>

class QPlainTextEdit;
class QTextCursor;
class QTextDocument;

namespace editor {

enum class Path { Fast, Public };

// Whether this build holds the fast path (the QUILLAN_FAST_LOAD option, on a Qt with the
// document's private header of the version it was written for).
bool builtIn();

// Whether the fast path can be used with the Qt this program runs on: the version it was written
// for, and a check of its work on a tiny document at first use.
bool available();

// Replaces the widget's text, as setPlainText does: the caret at the start, no undo step, the
// document not modified. Lines break where setPlainText breaks them (LF, CR LF, CR, U+2029).
// Returns the path that was taken: Public when asked for, when the fast path is not available,
// for a text of one line, and for a document it does not apply to (one with a block limit, or
// inside an open edit block). Throws std::bad_alloc, the document left empty, when there is no
// memory for the text's nodes.
Path setPlainText(QPlainTextEdit* edit, QString text, Path wanted = Path::Fast);

// Replaces the cursor's selection with text, as QTextCursor::insertText does: one step of undo,
// the cursor after the text, the same blocks and the same document after undo and redo. Many
// lines go in at once as whole blocks, with an undo step of their own inside the edit's; few
// lines, another Qt than the fast path's, or a document it does not apply to (one with a block
// limit or with frames) take Qt's own insertion, and so does a text of few lines into a document
// of many, where a pass over the whole document would cost more than the lines.
Path insertText(QTextCursor& cursor, const QString& text, Path wanted = Path::Fast);

// Takes the cursor's selection out, as QTextCursor::removeSelectedText does: one step of undo
// that brings the same text back, the cursor where the selection was. Many whole lines go out
// in one pass, with an undo step of their own inside the edit's; few lines, lines of more than
// one format, or a document the fast path does not apply to take Qt's own removal.
Path removeText(QTextCursor& cursor, Path wanted = Path::Fast);

// Reads a document's raw text (blocks separated by U+2029) in order, run by run, without the
// tree walks the public API makes for every block. Not valid where the fast path is not
// available. The document must not change while it is read.
class RawReader {
public:
    RawReader(const QTextDocument* document, int from);
    bool valid() const { return m_buffer != nullptr; }
    // The next run of characters, ending at position `to` at the latest; empty at the end.
    QStringView next(int to);

private:
    const QTextDocument* m_document = nullptr;
    const QString* m_buffer = nullptr;
    quint32 m_node = 0;
    int m_offset = 0;
    int m_position = 0;
};

// For tests: whether the document's internal trees are sound (order, sizes, colours, parents);
// why not in *why. Always true where the fast path is not available.
bool checkTrees(const QTextDocument* document, QString* why = nullptr);

} // namespace editor

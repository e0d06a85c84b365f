// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's layout of its text: a plain text layout (the widget needs one) that lays out the
// blocks itself, so that on a large text no pass makes or keeps what it need not.
// - A new width lays out again lazily: what each block laid out knew is cleared, and blocks that
//   never had a layout get none (Qt's own pass gives every block one only to clear it).
// - The width it reports only grows, as lines wider than any before are laid out: a key that
//   shortens the longest line does not make it measure every line for the new longest.
// - Layouts of blocks out of view can be cleared, keeping the blocks' line counts; a cleared
//   block is laid out again when it is next shown.
// - A line longer than cmd reads (no working batch line) is wrapped at the view's width even
//   when the text does not wrap: the widget draws a whole line of a layout at every paint, and
//   shaped and drawn across thousands of characters, a caret move would cost a screenful of
//   such lines. Wrapped, only the rows in view are drawn.
// Only public API: the blocks' layouts are Qt's, laid out here with QTextLayout's own calls.

#include <QPlainTextDocumentLayout>

#include <vector>

class QTextBlock;
class QTextDocument;

namespace editor {

class LineLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    explicit LineLayout(QTextDocument* document);

    // The document's layout, a LineLayout put in its place first if it has another (before
    // any text: the blocks lose their layouts and user data with the old one).
    static LineLayout* of(QTextDocument* document);

    // The width lines wrap at, when the text's option wraps; 0 for none. A new one lays out again.
    void setWrapWidth(qreal width);
    qreal wrapWidth() const { return m_width; }
    // Lines longer than this are wrapped whatever the text's option.
    static constexpr int LongestUnwrapped = 8191;
    // The width of the view, at which such lines wrap; those laid out are laid out again.
    void setViewWidth(qreal width);
    // Clears every block's lines (after a change of the wrap mode, say): each is laid out again
    // when it is next shown.
    void layOutAgain();

    // Clears the lines of the blocks fromBlock .. fromBlock + count - 1 but those from
    // kept.first to kept.last and the one holding kept.position; their line counts stay. Counts
    // those cleared in *released; returns the block to go on from, or -1 after the last.
    struct Kept {
        int first = 0;
        int last = -1;
        int position = -1;
    };
    int releaseLayouts(int fromBlock, int count, const Kept& kept, int* released);
    // How many blocks hold lines laid out (what costs memory).
    int blocksLaidOut() const;

    QRectF blockBoundingRect(const QTextBlock& block) const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    void layOut(const QTextBlock& block) const;
    void reportSizeLater() const;
    void reportSize();
    void mark(const QTextBlock& block, bool laidOut) const;
    bool marked(const QTextBlock& block) const;

    qreal m_width = 0;
    qreal m_viewWidth = 0;
    mutable bool m_longLaidOut = false;   // a line over LongestUnwrapped was laid out wrapped
    mutable qreal m_widest = 0;
    int m_blocks = 1;
    mutable bool m_sizePending = false;
    // By the block's node in the document, which stays while the block lives: whether this
    // layout laid it out since it was last cleared.
    mutable std::vector<bool> m_laidOut;
};

} // namespace editor

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor widget: a plain text box with a line-number gutter, a highlighted current line,
// batch highlighting, zoom, word wrap and file drops.
//
// Highlighting costs nothing at load: a block is read and given its formats only when it is
// about to be painted, and again only after its reading has changed. Blocks never shown are
// never touched, whatever the size of the text. The state a line starts in (open blocks,
// delayed expansion, a caret from the line before) comes from the widget's Script.

#include "editor/bookmarks.h"
#include "editor/search.h"
#include "language/reader.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <array>
#include <optional>
#include <vector>

class QTimer;
class QPainter;
class ScriptTracker;

class BatchEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit BatchEdit(QWidget* parent = nullptr);

    void setLineNumbersVisible(bool on);
    bool lineNumbersVisible() const { return m_lineNumbers; }
    void setCurrentLineHighlighted(bool on);
    bool currentLineHighlighted() const { return m_currentLine; }
    // Qt cannot lay out a line of some 65 million characters (the size of its glyph arrays
    // overflows), and then paints the full-width current line from a line layout that is not
    // there. Longer lines than this, far below that and far above any batch line, go without
    // the highlight.
    static constexpr int LongestHighlightedLine = 1 << 24;
    // A lower bound, to try the rule on short lines.
    void setLongestHighlightedLine(int length);
    void setHighlighting(bool on);
    bool highlighting() const { return m_highlighting; }
    // Off: lines never wrap and both scroll bars stay.
    void setWordWrap(bool on);
    bool wordWrap() const { return lineWrapMode() != NoWrap; }

    // The font the user chose; the zoom is applied on top of it.
    void setEditorFont(const QFont& font);
    QFont editorFont() const { return m_baseFont; }
    // Zoom in points above (or below) the chosen font's size.
    void zoomBy(int steps);
    void resetZoom();
    int zoom() const { return m_zoom; }

    // Bookmarks of the session's lines, marked in the gutter.
    void toggleBookmark();
    // The caret to the next (previous) marked line, round the end of the text; false when none.
    bool goToBookmark(bool forward);
    Bookmarks& bookmarks() { return m_bookmarks; }
    // The whole text was replaced: no line is what it was.
    void clearBookmarks();

    // Blanks and tabs as faint dots and arrows, and each line's end as the text keeps it.
    void setBlanksShown(bool on);
    bool blanksShown() const { return m_blanksShown; }

    // Every match of the pattern in the lines shown gets a faint background; none without one.
    void setMatchesShown(const std::optional<search::Pattern>& pattern);

    // The colour of each colour class (language::styleOf) under the current palette.
    QColor colorOf(language::TokenKind kind) const;
    // The reader's Script of the text, brought up to date.
    const language::Script& script();
    ScriptTracker* scriptTracker() const { return m_tracker; }
    // Blocks given their formats so far: a paint that only moved the caret adds none.
    int formattedBlocks() const { return m_formattedBlocks; }
    int gutterWidth() const;

signals:
    // A file was dropped on the editor; the window decides what to do with it.
    void fileDropped(const QString& path);
    void zoomChanged(int zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    class Gutter;
    friend class Gutter;

    void paintGutter(QPaintEvent* event);
    // What is drawn over the text: matches, the caret's parenthesis partner, blanks and line ends.
    void paintMarks(QPainter& painter, const QRect& area);
    void updateGutterWidth();
    void placeGutter();
    void onUpdateRequest(const QRect& rect, int dy);
    void onContentsChange(int from, int removed, int added);
    void onLinesChanged(int first, int count);
    void updateCurrentLine();
    bool highlightsCurrentLine() const;
    void formatBlocksIn(const QRect& area);
    void formatBlock(QTextBlock& block, QList<QTextLayout::FormatRange>& ranges);
    void paletteChanged();
    void applyFont();
    void noteShownBlocks();
    void releaseHiddenLayouts();
    void releaseSomeLayouts();
    static QString droppedFile(const QMimeData* source);
    // Enter, Tab, Shift+Tab and ")" as line edits (indentation); false for any other key.
    bool editKey(QKeyEvent* event);

    Gutter* m_gutter = nullptr;
    ScriptTracker* m_tracker = nullptr;
    bool m_lineNumbers = true;
    bool m_currentLine = true;
    int m_longestHighlightedLine = LongestHighlightedLine;
    bool m_lineShown = false;   // whether the current line's highlight is set
    bool m_highlighting = true;
    QFont m_baseFont;
    int m_zoom = 0;
    int m_gutterWidth = 0;
    int m_caretBlock = -1;
    // Qt keeps the layout of every block it ever laid out, and a width change while wrapping
    // makes one for every block: on a large text that is hundreds of megabytes. Layouts of
    // blocks out of view are let go once enough have been made since the last time.
    // The pass goes in slices between events, so that the window stays responsive.
    int m_topBlock = -1;
    int m_shownSinceRelease = 0;
    int m_releaseFrom = -1;   // the next block of a pass under way, or -1
    int m_released = 0;
    QTimer* m_releaseTimer = nullptr;

    // A block whose user state equals this generation has the formats of its current text.
    // A change of the text resets its blocks; a change of palette or a change too large to
    // walk starts a new generation, which makes every block stale at once.
    int m_generation = 1;
    int m_formattedBlocks = 0;
    std::array<QTextCharFormat, 7> m_formats;
    QTextCharFormat m_standInFormat;   // a character of the file that the line cannot show
    std::vector<language::Token> m_tokens;
    QColor m_lineColor;

    Bookmarks m_bookmarks;
    bool m_blanksShown = false;
    std::optional<search::Pattern> m_matchPattern;
    bool m_parensShown = false;   // the caret's parentheses are marked
    QColor m_parenColor;
    QColor m_matchColor;
    QColor m_markColor;
};

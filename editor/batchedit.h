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
#include <QHash>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QCompleter;
class QPainter;
class QTimer;
namespace editor {
class ScriptTracker;
}
namespace editor {
class LineLayout;
}

namespace editor {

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
    bool wordWrap() const { return m_wrap; }
    // In place of the widget's own: lines wrap at the widget's width or not at all.
    void setLineWrapMode(LineWrapMode mode);
    LineWrapMode lineWrapMode() const { return m_wrap ? WidgetWidth : NoWrap; }
    // The widget's own would set the text's option by its mode, which stays as it started.
    void setWordWrapMode(QTextOption::WrapMode policy);
    editor::LineLayout* lineLayout() const { return m_layout; }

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
    editor::Bookmarks& bookmarks() { return m_bookmarks; }
    // The whole text was replaced: no line is what it was.
    void clearBookmarks();

    // Blanks and tabs as faint dots and arrows, and each line's end as the text keeps it.
    void setBlanksShown(bool on);
    bool blanksShown() const { return m_blanksShown; }

    // Every match of the pattern in the lines shown gets a faint background; none without one.
    void setMatchesShown(const std::optional<editor::Pattern>& pattern);
    // Marks beside the text, one list of them, each kind set by its owner, which replaces only
    // its own: where the last run stopped (a bar in the gutter) and the problems a check found
    // (a bar, and a wavy underline in the text). A line's bar takes the colour of its first
    // mark, the kinds in this order and each kind's marks in the order given; the tips of a
    // line's marks show when the pointer rests on its place in the gutter. Lines from 0; a mark
    // past its line's end marks its last character.
    enum class MarkKind { RunStop, Problem };
    struct Mark {
        int line;
        int column;
        int length;
        QColor color;
        QString tip;
        MarkKind kind = MarkKind::Problem;   // as set
    };
    void setMarks(MarkKind kind, std::vector<Mark> marks);
    std::vector<Mark> marks(MarkKind kind) const;
    // The tips of the marks of a line, a line each; empty when it has none.
    QString markTips(int line) const;

    // The colour of each colour class (language::styleOf) under the current palette.
    QColor colorOf(language::TokenKind kind) const;
    // The reader's Script of the text, brought up to date.
    const language::Script& script();
    editor::ScriptTracker* scriptTracker() const { return m_tracker; }
    // Blocks given their formats so far: a paint that only moved the caret adds none.
    int formattedBlocks() const { return m_formattedBlocks; }
    // Folding. Where folds start and end is the batch reader's to say, through this source;
    // the widget hides the lines after a fold's first one and shows them again. The text
    // stays whole: saving, searching and replacing see the hidden lines, and the caret
    // reaching one (a find, a jump to a line, an undo) opens the fold around it. Nothing is
    // asked of the source until the gutter shows a line or a fold command runs.
    struct FoldSource {
        std::function<bool(const QTextBlock&)> starts;   // the line starts a fold
        std::function<int(const QTextBlock&)> end;       // the fold's last line (block number)
    };
    void setFoldSource(FoldSource source);
    // Hides the fold that starts at the line; false when none starts there.
    bool fold(int line);
    // Shows the lines the fold at the line hides; false when it hides none.
    bool unfold(int line);
    bool isFolded(int line) const;
    void foldAll();
    void unfoldAll();
    // Lines hidden by folds now.
    int hiddenLines() const { return m_hiddenLines; }
    // The width of the gutter's column of fold marks (part of the gutter with line numbers).
    int foldMarkWidth() const;

    // The colours of the colour classes on white paper, whatever the screen's palette (by language::TokenKind).
    static std::array<QColor, 7> paperColors();
    int gutterWidth() const;

    // Completion: the list that typing after GOTO, CALL :, a % or at a command position pops up.
    // Keys other than Enter, Tab and Esc go on into the text; only a choice taken changes it.
    QCompleter* completer() const { return m_completer; }

signals:
    // A file was dropped on the editor; the window decides what to do with it.
    void fileDropped(const QString& path);
    void zoomChanged(int zoom);

public:
    // The selection as the clipboard takes it (a drag, the X11 selection): the editor text
    // read straight from the document, CR LF between lines, as Copy gives it.
    QMimeData* createMimeDataFromSelection() const override;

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
    void gutterToolTip(const QPoint& at, const QPoint& global);
    // What is drawn over the text: matches, the caret's parenthesis partner, blanks and line ends.
    void paintMarks(QPainter& painter, const QRect& area);
    QWidget* gutterWidget() const;
    void gutterClicked(const QPoint& at);
    void paintFoldMark(QPainter& painter, const QTextBlock& block, int top, int height);
    // Whether a fold starts at the block, as the source says, kept until the text changes: the
    // gutter is painted again at each move of the caret to another line, and on a line of many
    // "(" the source looks far for each.
    bool foldStarts(const QTextBlock& block) const;
    void setBlocksVisible(QTextBlock from, int last, bool visible);
    void revealCaret();
    void foldsAfterChange(int from, int added);
    void paintProblemMarks(const QRect& area);
    // The marks of the lines first .. last, as a range of m_marks.
    std::pair<std::size_t, std::size_t> marksOf(int first, int last) const;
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
    // After a key: shows the choices for the caret's place, or hides the list where there are none.
    void updateCompletion();
    // Enter, Tab and Esc while the list shows are the list's; false for any other key.
    bool completionKey(QKeyEvent* event);
    void afterKey(QKeyEvent* event);
    void takeCompletion(const QString& choice);

    editor::LineLayout* m_layout;
    bool m_wrap = true;   // as the widget starts
    Gutter* m_gutter = nullptr;
    editor::ScriptTracker* m_tracker = nullptr;
    FoldSource m_folds;
    mutable QHash<int, bool> m_foldStarts;   // by block number, since the last change of the text
    int m_hiddenLines = 0;
    int m_foldedBlockCount = 0;   // the lines of the text when hidden lines were last counted
    bool m_lineNumbers = true;
    bool m_currentLine = true;
    int m_longestHighlightedLine = LongestHighlightedLine;
    bool m_lineShown = false;   // whether the current line's highlight is set
    bool m_highlighting = true;
    QFont m_baseFont;
    int m_zoom = 0;
    int m_gutterWidth = 0;
    int m_caretBlock = -1;
    // Qt keeps the lines of every block it ever laid out: on a large text paged through, that
    // adds up. Those of blocks out of view are let go once enough have been made since the
    // last time.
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

    editor::Bookmarks m_bookmarks;
    bool m_blanksShown = false;
    std::optional<editor::Pattern> m_matchPattern;
    bool m_parensShown = false;   // the caret's parentheses are marked
    QColor m_parenColor;
    QColor m_matchColor;
    QColor m_markColor;
    std::vector<Mark> m_marks;   // by line, then by kind
    QCompleter* m_completer = nullptr;
};

} // namespace editor

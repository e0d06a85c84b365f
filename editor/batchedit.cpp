// SPDX-License-Identifier: GPL-3.0-or-later
#include "batchedit.h"

#include "editor/blockfacts.h"
#include "editor/editortext.h"
#include "editor/lineedit.h"
#include "editor/scripttracker.h"
#include "editor/linelayout.h"
#include "editor/textpieces.h"
#include "editor/standins.h"
#include "platform/memory.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace editor {

namespace {

QColor mix(const QColor& a, const QColor& b, double share)
{
    return QColor::fromRgbF(float(a.redF() * (1 - share) + b.redF() * share),
                            float(a.greenF() * (1 - share) + b.greenF() * share),
                            float(a.blueF() * (1 - share) + b.blueF() * share));
}

bool isDark(const QPalette& p) { return p.color(QPalette::Base).lightness() < 128; }

// Beyond this many blocks a change is not walked: a new generation is cheaper.
constexpr int MaxBlocksToReset = 2000;
constexpr int MinPointSize = 4;
// Below this many lines, the layouts of all of them cost too little to let any go.
constexpr int MinBlocksToRelease = 4000;
// Blocks looked at in one slice of a pass that lets layouts go.
constexpr int ReleaseSlice = 100000;
constexpr int MaxZoom = 60;

} // namespace

class BatchEdit::Gutter : public QWidget {
public:
    explicit Gutter(BatchEdit* editor) : QWidget(editor), m_editor(editor) {}
    QSize sizeHint() const override { return QSize(m_editor->gutterWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* event) override { m_editor->paintGutter(event); }
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        const auto* help = static_cast<QHelpEvent*>(event);
        m_editor->gutterToolTip(help->pos(), help->globalPos());
        return true;
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_editor->gutterClicked(event->position().toPoint());
    }

private:
    BatchEdit* m_editor;
};

BatchEdit::BatchEdit(QWidget* parent)
    : QPlainTextEdit(parent), m_layout(editor::LineLayout::of(document())), m_gutter(new Gutter(this)),
      m_bookmarks(document())
{
    m_gutter->setObjectName(QStringLiteral("lineNumbers"));
    m_releaseTimer = new QTimer(this);
    m_releaseTimer->setSingleShot(true);
    m_releaseTimer->setInterval(0);
    connect(m_releaseTimer, &QTimer::timeout, this, &BatchEdit::releaseSomeLayouts);
    m_baseFont = font();
    connect(this, &QPlainTextEdit::blockCountChanged, this, &BatchEdit::updateGutterWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &BatchEdit::onUpdateRequest);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &BatchEdit::updateCurrentLine);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &BatchEdit::revealCaret);
    connect(document(), &QTextDocument::contentsChange, this, &BatchEdit::onContentsChange);
    m_tracker = new editor::ScriptTracker(document(), this);
    connect(m_tracker, &editor::ScriptTracker::linesChanged, this, &BatchEdit::onLinesChanged);
    paletteChanged();
    updateGutterWidth();
    updateCurrentLine();
    m_layout->setViewWidth(viewport()->width());
}

// ---------------------------------------------------------------- options

void BatchEdit::setLineNumbersVisible(bool on)
{
    m_lineNumbers = on;
    updateGutterWidth();
}

void BatchEdit::setCurrentLineHighlighted(bool on)
{
    m_currentLine = on;
    updateCurrentLine();
}

void BatchEdit::setHighlighting(bool on)
{
    if (m_highlighting == on)
        return;
    m_highlighting = on;
    // Shown blocks lose or get their formats at the next paint.
    ++m_generation;
    if (!on) {
        // Only blocks that were ever formatted have a state; the others have no layout to clear.
        QTextDocument* doc = document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (b.userState() != -1) {
                b.layout()->clearFormats();
                b.setUserState(-1);
            }
        doc->markContentsDirty(0, doc->characterCount());
    }
    viewport()->update();
}

namespace {

// Work that walks every line (a new wrap mode, a new font) takes a noticeable moment on a
// large file: the pointer shows that the program is busy meanwhile.
class BusyOnLargeText {
public:
    explicit BusyOnLargeText(const QTextDocument* document) : m_on(document->blockCount() > 200000)
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyOnLargeText()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyOnLargeText(const BusyOnLargeText&) = delete;
    BusyOnLargeText& operator=(const BusyOnLargeText&) = delete;

private:
    bool m_on;
};

} // namespace

void BatchEdit::setWordWrap(bool on)
{
    const BusyOnLargeText busy(document());
    setLineWrapMode(on ? WidgetWidth : NoWrap);
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn);
    // Blocks laid out before, in the old mode, are of no more use out of view.
    releaseHiddenLayouts();
}

// The widget's own mode change lays out through Qt's layout, which gives every block a layout
// only to clear it: the text's option and the editor's layout take the change instead.
void BatchEdit::setLineWrapMode(LineWrapMode mode)
{
    const bool on = mode != NoWrap;
    if (on == m_wrap)
        return;
    m_wrap = on;
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(on ? wordWrapMode() : QTextOption::NoWrap);
    document()->setDefaultTextOption(option);
    m_layout->setWrapWidth(viewport()->width());
    ensureCursorVisible();
}

void BatchEdit::setWordWrapMode(QTextOption::WrapMode policy)
{
    QPlainTextEdit::setWordWrapMode(policy);
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(m_wrap ? policy : QTextOption::NoWrap);
    document()->setDefaultTextOption(option);
    m_layout->layOutAgain();
}

void BatchEdit::setEditorFont(const QFont& font)
{
    m_baseFont = font;
    applyFont();
}

void BatchEdit::zoomBy(int steps)
{
    const double base = m_baseFont.pointSizeF() > 0 ? m_baseFont.pointSizeF() : 10;
    const int lowest = int(MinPointSize - base);
    const int zoom = std::clamp(m_zoom + steps, std::min(0, lowest), MaxZoom);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    applyFont();
    emit zoomChanged(m_zoom);
}

void BatchEdit::resetZoom()
{
    if (m_zoom == 0)
        return;
    m_zoom = 0;
    applyFont();
    emit zoomChanged(m_zoom);
}

void BatchEdit::applyFont()
{
    const BusyOnLargeText busy(document());
    QFont f = m_baseFont;
    if (m_zoom != 0 && f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() + m_zoom);
    setFont(f);
    updateGutterWidth();
}

// ---------------------------------------------------------------- gutter

QWidget* BatchEdit::gutterWidget() const { return m_gutter; }

int BatchEdit::gutterWidth() const
{
    // Without numbers the gutter is there for bookmarks alone.
    if (!m_lineNumbers)
        return m_bookmarks.isEmpty() ? 0 : fontMetrics().horizontalAdvance(QLatin1Char('9')) + 6;
    int digits = 1;
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    digits = std::max(digits, 3);
    const int pad = fontMetrics().horizontalAdvance(QLatin1Char('9')) / 2 + 3;
    return fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits + 2 * pad + foldMarkWidth();
}

void BatchEdit::updateGutterWidth()
{
    const int w = gutterWidth();
    m_gutter->setVisible(w > 0);
    if (w != m_gutterWidth) {
        m_gutterWidth = w;
        setViewportMargins(w, 0, 0, 0);
    }
    placeGutter();
}

void BatchEdit::placeGutter()
{
    const QRect cr = contentsRect();
    m_gutter->setGeometry(QRect(cr.left(), cr.top(), m_gutterWidth, viewport()->height()));
}

void BatchEdit::onUpdateRequest(const QRect& rect, int dy)
{
    if (m_gutterWidth == 0)
        return;
    if (dy)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
}

void BatchEdit::gutterToolTip(const QPoint& at, const QPoint& global)
{
    // The gutter's rows stand beside the viewport's.
    const QTextBlock block = cursorForPosition(QPoint(0, at.y())).block();
    const QString tips = block.isValid() ? markTips(block.blockNumber()) : QString();
    if (tips.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(global, tips, m_gutter);
}

void BatchEdit::paintGutter(QPaintEvent* event)
{
    QPainter painter(m_gutter);
    const QPalette& p = palette();
    painter.fillRect(event->rect(), mix(p.color(QPalette::Base), p.color(QPalette::Window), 0.6));
    const QColor number = mix(p.color(QPalette::Text), p.color(QPalette::Base), 0.5);
    const QColor current = p.color(QPalette::Text);
    painter.setFont(font());
    const int caretBlock = textCursor().blockNumber();
    const int right = m_gutter->width() - foldMarkWidth() - fontMetrics().horizontalAdvance(QLatin1Char('9')) / 2 - 3;
    const int lineHeight = fontMetrics().height();

    const std::vector<int> marked = m_bookmarks.lines();
    auto nextMark = marked.begin();
    const QColor bookmark = mix(p.color(QPalette::Base), p.color(QPalette::Highlight), 0.55);

    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    // Folded lines are skipped, so the last line shown is not known here: marks are walked up to it.
    const auto [markFrom, markTo] = marksOf(block.blockNumber(), document()->blockCount());
    std::size_t mark = markFrom;
    while (block.isValid() && top <= event->rect().bottom()) {
        const qreal height = blockBoundingRect(block).height();
        while (mark < markTo && m_marks[mark].line < block.blockNumber())
            ++mark;
        if (block.isVisible() && top + height >= event->rect().top()) {
            const int n = block.blockNumber();
            while (nextMark != marked.end() && *nextMark < n)
                ++nextMark;
            if (nextMark != marked.end() && *nextMark == n)
                painter.fillRect(QRect(0, int(top), m_gutter->width(), int(height)), bookmark);
            // The first mark of a line says most: where a run stopped, then the most severe problem.
            if (mark < markTo && m_marks[mark].line == n)
                painter.fillRect(QRect(0, int(top), 3, int(height)), m_marks[mark].color);
            if (m_lineNumbers) {
                painter.setPen(n == caretBlock ? current : number);
                painter.drawText(QRect(0, int(top), right, lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                                 QString::number(n + 1));
            }
            paintFoldMark(painter, block, int(top), lineHeight);
        }
        top += height;
        block = block.next();
    }
}

// ---------------------------------------------------------------- current line

void BatchEdit::setLongestHighlightedLine(int length)
{
    m_longestHighlightedLine = length;
    updateCurrentLine();
}

bool BatchEdit::highlightsCurrentLine() const
{
    return m_currentLine && textCursor().block().length() - 1 <= m_longestHighlightedLine;
}

void BatchEdit::updateCurrentLine()
{
    QList<QTextEdit::ExtraSelection> selections;
    m_lineShown = highlightsCurrentLine();
    if (m_lineShown) {
        QTextEdit::ExtraSelection line;
        line.format.setBackground(m_lineColor);
        line.format.setProperty(QTextFormat::FullWidthSelection, true);
        line.cursor = textCursor();
        line.cursor.clearSelection();
        selections.append(line);
    }
    // The parentheses of the caret's block, when the caret stands at one of them.
    const int paren = editor::parenAt(document(), textCursor().position());
    const std::optional<editor::Pair> pair =
        paren >= 0 ? editor::pairOf(m_tracker->script(), document(), paren) : std::nullopt;
    m_parensShown = bool(pair);
    if (pair) {
        for (int at : {pair->open, pair->close}) {
            if (at < 0)
                continue;
            QTextEdit::ExtraSelection paren;
            paren.format.setBackground(m_parenColor);
            paren.cursor = QTextCursor(document());
            paren.cursor.setPosition(at);
            paren.cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
            selections.append(paren);
        }
    }
    setExtraSelections(selections);
    // The caret's line is painted again at each move (the caret, its highlights, the marks
    // over it): its layout keeps its shaped glyphs rather than shaping the line at each.
    if (QTextLayout* layout = textCursor().block().layout())
        layout->setCacheEnabled(true);
    // The number of the caret's line stands out in the gutter: repainted when that line changes.
    const int caretBlock = textCursor().blockNumber();
    if (m_lineNumbers && caretBlock != m_caretBlock) {
        // Only the rows of the two lines: a whole gutter of numbers drawn at each move costs
        // more than the move.
        const QTextBlock before = document()->findBlockByNumber(m_caretBlock);
        const QTextBlock now = textCursor().block();
        const QPointF offset = contentOffset();
        // The new line out of view: the view is about to scroll, and the gutter with it.
        const QRectF shown(0, 0, viewport()->width(), viewport()->height());
        const auto inView = [&](const QTextBlock& b) {
            return b.isValid() && b.isVisible() && shown.contains(blockBoundingGeometry(b).translated(offset));
        };
        if (m_caretBlock < 0 || !inView(now) || (before.isValid() && before.isVisible() && !inView(before))) {
            m_gutter->update();
        } else {
            for (const QTextBlock& b : {before, now}) {
                if (!b.isValid() || !b.isVisible())
                    continue;
                const QRectF box = blockBoundingGeometry(b).translated(offset);
                m_gutter->update(0, int(box.top()), m_gutter->width(), int(std::ceil(box.height())) + 1);
            }
        }
    }
    m_caretBlock = caretBlock;
}

// ---------------------------------------------------------------- highlighting

void BatchEdit::onContentsChange(int from, int removed, int added)
{
    Q_UNUSED(removed);
    m_foldStarts.clear();
    if (m_hiddenLines > 0)
        foldsAfterChange(from, added);
    // An edit that leaves the caret where it was can still make its line too long to highlight
    // (two lines joined), or short enough again.
    if (highlightsCurrentLine() != m_lineShown)
        updateCurrentLine();
    // An edit can change which parentheses pair up; the reader hears of the edit after this.
    if (m_parensShown)
        QMetaObject::invokeMethod(this, &BatchEdit::updateCurrentLine, Qt::QueuedConnection);
    QTextDocument* doc = document();
    QTextBlock block = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(from + added);
    if (last.isValid() && block.isValid() && last.blockNumber() - block.blockNumber() > MaxBlocksToReset) {
        ++m_generation;
        return;
    }
    for (; block.isValid(); block = block.next()) {
        block.setUserState(-1);
        if (block == last)
            break;
    }
}

// Lines past an edit whose reading changed with it (a "(" typed opens a block for the lines
// below): their formats are made again when they are next painted.
void BatchEdit::onLinesChanged(int first, int count)
{
    m_foldStarts.clear();
    if (count > MaxBlocksToReset) {
        ++m_generation;
        viewport()->update();
        return;
    }
    QTextBlock block = document()->findBlockByNumber(first);
    bool any = false;
    for (int k = 0; k < count && block.isValid(); ++k, block = block.next()) {
        if (block.userState() == m_generation) {
            block.setUserState(-1);
            any = true;
        }
    }
    if (any)
        viewport()->update();
}

const language::Script& BatchEdit::script() { return m_tracker->script(); }

void BatchEdit::paintEvent(QPaintEvent* event)
{
    if (m_highlighting)
        formatBlocksIn(event->rect());
    QPlainTextEdit::paintEvent(event);
    if (m_blanksShown || m_matchPattern) {
        QPainter painter(viewport());
        paintMarks(painter, event->rect());
    }
    if (!m_marks.empty())
        paintProblemMarks(event->rect());
    noteShownBlocks();
}

// ---------------------------------------------------------------- marks over the text

void BatchEdit::toggleBookmark()
{
    const bool hadNone = m_bookmarks.isEmpty();
    m_bookmarks.toggle(textCursor().blockNumber());
    if (hadNone != m_bookmarks.isEmpty())
        updateGutterWidth();
    m_gutter->update();
}

bool BatchEdit::goToBookmark(bool forward)
{
    const int line = m_bookmarks.next(textCursor().blockNumber(), forward);
    if (line < 0)
        return false;
    setTextCursor(QTextCursor(document()->findBlockByNumber(line)));
    ensureCursorVisible();
    return true;
}

void BatchEdit::clearBookmarks()
{
    if (m_bookmarks.isEmpty())
        return;
    m_bookmarks.clear();
    updateGutterWidth();
    m_gutter->update();
}

void BatchEdit::setBlanksShown(bool on)
{
    if (m_blanksShown == on)
        return;
    m_blanksShown = on;
    viewport()->update();
}

void BatchEdit::setMatchesShown(const std::optional<editor::Pattern>& pattern)
{
    if (!m_matchPattern && !pattern)
        return;
    m_matchPattern = pattern && pattern->isValid() ? pattern : std::nullopt;
    viewport()->update();
}

namespace {

// The rectangles of the characters [from, to) of a laid-out block whose top left is origin.
template <typename F>
void forEachRect(const QTextLayout* layout, const QPointF& origin, int from, int to, F&& onRect)
{
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const int start = line.textStart();
        const int end = start + line.textLength();
        if (end < from || start > to || (end == from && from != to))
            continue;
        const qreal x1 = line.cursorToX(std::max(from, start));
        const qreal x2 = line.cursorToX(std::min(to, end));
        onRect(QRectF(origin.x() + x1, origin.y() + line.y(), std::max<qreal>(x2 - x1, 1), line.height()));
    }
}

// A character of the reader's that stands for a line end inside the line.
const char* lineEndInside(char16_t c)
{
    const char16_t original = editor::fromWidgetChar(c);
    if (original == c)
        return nullptr;
    return original == u'\n' ? "LF" : original == u'\r' ? "CR" : nullptr;
}

} // namespace

void BatchEdit::paintMarks(QPainter& painter, const QRect& area)
{
    QTextBlock block = firstVisibleBlock();
    if (!block.isValid())
        return;
    const QPointF offset = contentOffset();
    qreal top = blockBoundingGeometry(block).translated(offset).top();
    QFont small = font();
    small.setPointSizeF(std::max(4.0, (small.pointSizeF() > 0 ? small.pointSizeF() : 10) * 0.6));
    const QTextBlock last = document()->lastBlock();
    const bool literals = editor::mayHoldLiterals(document());
    while (block.isValid() && top <= area.bottom()) {
        const qreal height = blockBoundingRect(block).height();
        const QTextLayout* layout = block.layout();
        if (block.isVisible() && top + height >= area.top() && layout && layout->lineCount() > 0) {
            const QPointF origin = QPointF(offset.x(), top) + layout->position();
            const QString text = block.text();
            if (m_matchPattern)
                m_matchPattern->forEachMatchIn(text, [&](int at, int length) {
                    forEachRect(layout, origin, at, at + std::max(length, 1), [&](const QRectF& r) {
                        painter.fillRect(r, m_matchColor);
                    });
                });
            if (m_blanksShown) {
                painter.setPen(m_markColor);
                for (int i = 0; i < text.size(); ++i) {
                    const char16_t c = text.at(i).unicode();
                    const char* inside = ::platform::text::isStandIn(c) && !(literals && editor::isLiteral(block, i))
                                             ? lineEndInside(c)
                                             : nullptr;
                    if (c != u' ' && c != u'\t' && !inside)
                        continue;
                    forEachRect(layout, origin, i, i + 1, [&](const QRectF& r) {
                        const QPointF mid = r.center();
                        if (c == u' ') {
                            painter.drawPoint(mid);
                            painter.drawPoint(mid + QPointF(0.5, 0));
                        } else if (c == u'\t') {
                            const qreal y = mid.y();
                            painter.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
                            painter.drawLine(QPointF(r.right() - 2, y), QPointF(r.right() - 5, y - 3));
                            painter.drawLine(QPointF(r.right() - 2, y), QPointF(r.right() - 5, y + 3));
                        } else {
                            painter.save();
                            painter.setFont(small);
                            painter.drawText(r, Qt::AlignCenter, QString::fromLatin1(inside));
                            painter.restore();
                        }
                    });
                }
                // Every line but the last ends in CR LF in the editor text.
                if (block != last) {
                    const QTextLine line = layout->lineAt(layout->lineCount() - 1);
                    const qreal x = origin.x() + line.cursorToX(int(text.size())) + 3;
                    painter.save();
                    painter.setFont(small);
                    const QRectF r(x, origin.y() + line.y(), QFontMetricsF(small).horizontalAdvance(QStringLiteral("CR LF")) + 2,
                                   line.height());
                    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("CR LF"));
                    painter.restore();
                }
            }
        }
        top += height;
        block = block.next();
    }
}

// ---------------------------------------------------------------- marks

namespace {

bool before(const BatchEdit::Mark& a, const BatchEdit::Mark& b)
{
    return a.line != b.line ? a.line < b.line : a.kind < b.kind;
}

} // namespace

void BatchEdit::setMarks(MarkKind kind, std::vector<Mark> marks)
{
    const auto theirs = [kind](const Mark& m) { return m.kind == kind; };
    if (marks.empty() && std::none_of(m_marks.begin(), m_marks.end(), theirs))
        return;
    for (Mark& m : marks)
        m.kind = kind;
    // A check lists its problems in line order already; the order within a line is the caller's.
    if (!std::is_sorted(marks.begin(), marks.end(), before))
        std::stable_sort(marks.begin(), marks.end(), before);
    m_marks.erase(std::remove_if(m_marks.begin(), m_marks.end(), theirs), m_marks.end());
    std::vector<Mark> all;
    all.reserve(m_marks.size() + marks.size());
    std::merge(std::make_move_iterator(m_marks.begin()), std::make_move_iterator(m_marks.end()),
               std::make_move_iterator(marks.begin()), std::make_move_iterator(marks.end()), std::back_inserter(all),
               before);
    m_marks = std::move(all);
    if (kind == MarkKind::Problem)
        viewport()->update();
    m_gutter->update();
}

std::vector<BatchEdit::Mark> BatchEdit::marks(MarkKind kind) const
{
    std::vector<Mark> out;
    std::copy_if(m_marks.begin(), m_marks.end(), std::back_inserter(out), [kind](const Mark& m) { return m.kind == kind; });
    return out;
}

QString BatchEdit::markTips(int line) const
{
    const auto [from, to] = marksOf(line, line);
    QStringList tips;
    for (std::size_t k = from; k < to; ++k)
        if (!m_marks[k].tip.isEmpty() && !tips.contains(m_marks[k].tip))
            tips << m_marks[k].tip;
    return tips.join(u'\n');
}

std::pair<std::size_t, std::size_t> BatchEdit::marksOf(int first, int last) const
{
    const auto from = std::lower_bound(m_marks.begin(), m_marks.end(), first,
                                       [](const Mark& m, int line) { return m.line < line; });
    const auto to = std::upper_bound(from, m_marks.end(), last, [](int line, const Mark& m) { return line < m.line; });
    return {std::size_t(from - m_marks.begin()), std::size_t(to - m_marks.begin())};
}

void BatchEdit::paintProblemMarks(const QRect& area)
{
    QTextBlock block = firstVisibleBlock();
    if (!block.isValid())
        return;
    const int rows = viewport()->height() / std::max(1, fontMetrics().height()) + 1;
    const auto [from, to] = marksOf(block.blockNumber(), block.blockNumber() + rows);
    if (from == to)
        return;
    QPainter painter(viewport());
    const QPointF offset = contentOffset();
    std::size_t k = from;
    for (; block.isValid() && k < to; block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(offset);
        if (box.top() > area.bottom())
            break;
        while (k < to && m_marks[k].line < block.blockNumber())
            ++k;
        const QTextLayout* layout = block.layout();
        for (; k < to && m_marks[k].line == block.blockNumber(); ++k) {
            if (!block.isVisible() || !layout || layout->lineCount() == 0 || box.bottom() < area.top())
                continue;
            const Mark& m = m_marks[k];
            if (m.kind != MarkKind::Problem)
                continue;   // a bar in the gutter only
            const int last = std::max(0, block.length() - 2);
            const int start = std::clamp(m.column, 0, last);
            int markEnd = m.column + std::max(1, m.length);
            // Marks of one colour that touch or overlap make one wave (a line of a hundred
            // unclosed "(" is one wave, not a hundred places measured along the line).
            while (k + 1 < to && m_marks[k + 1].line == m.line && m_marks[k + 1].color == m.color
                   && m_marks[k + 1].column >= m.column && m_marks[k + 1].column <= markEnd) {
                ++k;
                markEnd = std::max(markEnd, m_marks[k].column + std::max(1, m_marks[k].length));
            }
            const int end = std::clamp(markEnd, start + 1, std::max(start + 1, last + 1));
            const QTextLine line = layout->lineForTextPosition(start);
            if (!line.isValid())
                continue;
            const qreal x0 = box.left() + line.cursorToX(start);
            const QTextLine endLine = layout->lineForTextPosition(end);
            const qreal x1 = box.left() + (endLine.isValid() && endLine.lineNumber() == line.lineNumber()
                                               ? line.cursorToX(end)
                                               : line.naturalTextWidth());
            const qreal y = box.top() + line.y() + line.ascent() + 2;
            // A wave of two pixels' height under the characters.
            QPainterPath wave;
            wave.moveTo(x0, y);
            bool up = true;
            for (qreal x = x0 + 2; x <= std::max(x1, x0 + 4); x += 2, up = !up)
                wave.lineTo(x, up ? y - 2 : y);
            painter.setPen(QPen(m.color, 1));
            painter.drawPath(wave);
        }
    }
}

// ---------------------------------------------------------------- layouts of blocks out of view

// Counts the blocks newly shown, each of which got a layout; past a share of the text, the
// layouts out of view are let go.
void BatchEdit::noteShownBlocks()
{
    const int top = firstVisibleBlock().blockNumber();
    if (top == m_topBlock)
        return;
    const int rows = viewport()->height() / std::max(1, fontMetrics().height()) + 1;
    m_shownSinceRelease += m_topBlock < 0 ? rows : std::min(rows, std::abs(top - m_topBlock));
    m_topBlock = top;
    if (m_shownSinceRelease >= std::max(2000, blockCount() / 16))
        releaseHiddenLayouts();
}

void BatchEdit::releaseHiddenLayouts()
{
    m_shownSinceRelease = 0;
    if (blockCount() < MinBlocksToRelease)
        return;
    m_releaseFrom = 0;
    m_released = 0;
    m_releaseTimer->start();
}

void BatchEdit::releaseSomeLayouts()
{
    if (m_releaseFrom < 0)
        return;
    // The shown blocks and a screenful either side stay: they are about to be painted again.
    const int rows = viewport()->height() / std::max(1, fontMetrics().height()) + 1;
    const int top = firstVisibleBlock().blockNumber();
    const editor::LineLayout::Kept kept{top - rows, top + 2 * rows, textCursor().position()};
    m_releaseFrom = m_layout->releaseLayouts(m_releaseFrom, ReleaseSlice, kept, &m_released);
    if (m_releaseFrom >= 0) {
        m_releaseTimer->start();
        return;
    }
    if (m_released > MinBlocksToRelease)
        platform::returnFreedMemory();
}

// Gives the blocks about to be painted the formats of their text, where they lack them.
void BatchEdit::formatBlocksIn(const QRect& area)
{
    QTextBlock block = firstVisibleBlock();
    if (!block.isValid())
        return;
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    int from = -1, to = -1;
    QList<QTextLayout::FormatRange> ranges;
    while (block.isValid() && top <= area.bottom()) {
        const qreal height = blockBoundingRect(block).height();
        if (block.isVisible() && top + height >= area.top() && block.userState() != m_generation) {
            formatBlock(block, ranges);
            if (from < 0)
                from = block.position();
            to = block.position() + block.length();
        }
        top += height;
        block = block.next();
    }
    if (from < 0)
        return;
    // The blocks are laid out again with their formats. The layout would then ask for the
    // whole window to be repainted; but the formats change colours only, no line moves, and
    // this paint is about to draw these very blocks, so it is not told.
    const QSignalBlocker quiet(document()->documentLayout());
    document()->markContentsDirty(from, to - from);
}

void BatchEdit::formatBlock(QTextBlock& block, QList<QTextLayout::FormatRange>& ranges)
{
    const language::Script& script = m_tracker->script();
    language::readLine(block.text(), script.stateBefore(block.blockNumber()), &m_tokens, nullptr);
    ranges.clear();
    ranges.reserve(qsizetype(m_tokens.size()));
    // Neighbours of one colour make one range: a line of a hundred "(" is drawn as one run.
    int lastStyle = -1;
    for (const language::Token& t : m_tokens) {
        const std::optional<language::TokenKind> style = language::styleOf(t);
        if (!style)
            continue;
        const int k = int(*style);
        if (k == lastStyle && ranges.back().start + ranges.back().length == t.start) {
            ranges.back().length += t.length;
            continue;
        }
        ranges.append({t.start, t.length, m_formats[std::size_t(k)]});
        lastStyle = k;
    }
    // The reader's stand-ins (a NUL, a CR or LF inside the line) stand out: cmd may read an LF
    // as a line break where the line shows none.
    const QString text = block.text();
    const bool literals = editor::mayHoldLiterals(document());
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (::platform::text::isStandIn(c) && editor::fromWidgetChar(c) != c && !(literals && editor::isLiteral(block, i)))
            ranges.append({i, 1, m_standInFormat});
    }
    block.layout()->setFormats(ranges);
    block.setUserState(m_generation);
    ++m_formattedBlocks;
}

QColor BatchEdit::colorOf(language::TokenKind kind) const
{
    return m_formats[std::size_t(kind)].foreground().color();
}

namespace {

// Fixed hues, a light and a dark set, chosen to stand apart from the text and from each other
// on the palette's base.
std::array<QColor, 7> tokenColors(bool dark, const QColor& text, const QColor& base)
{
    using language::TokenKind;
    std::array<QColor, 7> c;
    const auto set = [&c](TokenKind kind, const QColor& color) { c[std::size_t(kind)] = color; };
    set(TokenKind::Keyword, dark ? QColor(0x6c, 0xb6, 0xff) : QColor(0x00, 0x33, 0xb3));
    set(TokenKind::Label, dark ? QColor(0xe0, 0x9c, 0xff) : QColor(0x87, 0x10, 0x94));
    set(TokenKind::Comment, mix(text, base, 0.45));
    set(TokenKind::Variable, dark ? QColor(0x4e, 0xd8, 0xc8) : QColor(0x00, 0x6e, 0x75));
    set(TokenKind::String, dark ? QColor(0xf2, 0xa2, 0x6b) : QColor(0xa3, 0x15, 0x15));
    set(TokenKind::Operator, dark ? QColor(0xe6, 0xd3, 0x6a) : QColor(0x8a, 0x55, 0x00));
    set(TokenKind::EchoOff, mix(text, base, 0.35));
    return c;
}

} // namespace

std::array<QColor, 7> BatchEdit::paperColors() { return tokenColors(false, Qt::black, Qt::white); }

void BatchEdit::paletteChanged()
{
    const QPalette& p = palette();
    const bool dark = isDark(p);
    const QColor text = p.color(QPalette::Text);
    const QColor base = p.color(QPalette::Base);
    const std::array<QColor, 7> colors = tokenColors(dark, text, base);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        QTextCharFormat f;
        f.setForeground(colors[i]);
        m_formats[i] = f;
    }
    m_lineColor = mix(base, p.color(QPalette::Highlight), dark ? 0.22 : 0.12);
    m_parenColor = dark ? QColor(0x2f, 0x6f, 0x4f) : QColor(0xa8, 0xe6, 0xb8);
    m_matchColor = dark ? QColor(0xd0, 0xb0, 0x20, 90) : QColor(0xff, 0xd8, 0x30, 110);
    m_markColor = mix(text, base, 0.7);
    m_standInFormat = QTextCharFormat();
    m_standInFormat.setBackground(dark ? QColor(0x9a, 0x3b, 0x00) : QColor(0xff, 0xc8, 0x80));
    m_standInFormat.setForeground(text);
    ++m_generation;
    updateCurrentLine();
    viewport()->update();
}

void BatchEdit::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paletteChanged();
    else if (event->type() == QEvent::FontChange)
        updateGutterWidth();
}

// ---------------------------------------------------------------- geometry, wheel, drops

void BatchEdit::resizeEvent(QResizeEvent* event)
{
    // The base class lays out every block again through Qt's layout when the width changes; it
    // is told that only the height changed. Without wrapping nothing depends on the width; with
    // it, the editor's layout lays out again as blocks are shown.
    if (event->oldSize().width() != event->size().width()) {
        m_layout->setViewWidth(viewport()->width());
        if (m_wrap)
            m_layout->setWrapWidth(viewport()->width());
        QResizeEvent heightOnly(event->size(), QSize(event->size().width(), event->oldSize().height()));
        QPlainTextEdit::resizeEvent(&heightOnly);
        if (m_wrap)
            releaseHiddenLayouts();
    } else {
        QPlainTextEdit::resizeEvent(event);
    }
    placeGutter();
}

void BatchEdit::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        if (delta != 0)
            zoomBy(delta > 0 ? 1 : -1);
        event->accept();
        return;
    }
    QPlainTextEdit::wheelEvent(event);
}

QString BatchEdit::droppedFile(const QMimeData* source)
{
    if (!source || !source->hasUrls())
        return QString();
    for (const QUrl& url : source->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return QString();
}

void BatchEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

void BatchEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void BatchEdit::dropEvent(QDropEvent* event)
{
    const QString file = droppedFile(event->mimeData());
    if (!file.isEmpty()) {
        event->acceptProposedAction();
        emit fileDropped(file);
        return;
    }
    QPlainTextEdit::dropEvent(event);
}

QMimeData* BatchEdit::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(editor::DocumentPieces(document(), cursor.selectionStart(), cursor.selectionEnd()).all());
    return data;
}

bool BatchEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText() || QPlainTextEdit::canInsertFromMimeData(source);
}

// Dropped text keeps the editor's line rules, as pasted text does.
void BatchEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasText())
        return;
    QTextCursor cursor = textCursor();
    editor::insertFromOutside(cursor, source->text());
    setTextCursor(cursor);
}

namespace {

// Typed text that the widget would take in a way of its own: a line break it would make a
// line separator, a character of the stand-in ranges, a character it breaks lines at.
bool needsOwnInsert(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar ch) {
        const char16_t c = ch.unicode();
        return editor::inRange(c) || c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == u'\n';
    });
}

} // namespace

bool BatchEdit::editKey(QKeyEvent* event)
{
    if (isReadOnly())
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    QTextCursor cursor = textCursor();
    // A line separator is not a line end of batch text: the line breaks as with Enter.
    if (event->matches(QKeySequence::InsertParagraphSeparator) || event->matches(QKeySequence::InsertLineSeparator)) {
        const QString before = cursor.block().text().left(cursor.positionInBlock());
        editor::breakLine(cursor, editor::opensBlock(m_tracker->script(), cursor.blockNumber(), before));
    } else if (event->key() == Qt::Key_Tab && mods == Qt::NoModifier && editor::spansLines(cursor)) {
        editor::indentLines(cursor);
    } else if (event->key() == Qt::Key_Backtab || (event->key() == Qt::Key_Tab && mods == Qt::ShiftModifier)) {
        editor::unindentLines(cursor);
    } else if (event->text() == QLatin1String(")") && !(mods & (Qt::ControlModifier | Qt::MetaModifier))) {
        if (!editor::closeBlock(cursor))
            return false;
    } else {
        return false;
    }
    setTextCursor(cursor);
    ensureCursorVisible();
    event->accept();
    return true;
}

void BatchEdit::keyPressEvent(QKeyEvent* event)
{
    if (completionKey(event))
        return;
    if (editKey(event)) {
        afterKey(event);
        return;
    }
    const QString typed = event->text();
    if (!isReadOnly() && !typed.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        && needsOwnInsert(typed)) {
        QTextCursor cursor = textCursor();
        editor::insertFromOutside(cursor, typed);
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        afterKey(event);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    afterKey(event);
}

void BatchEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    if (isReadOnly() || !needsOwnInsert(commit)) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // The rest of the event (the text being composed) as it was; the committed text as typed
    // text goes.
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    rest.setCommitString(QString(), event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&rest);
    QTextCursor cursor = textCursor();
    editor::insertFromOutside(cursor, commit);
    setTextCursor(cursor);
    event->accept();
}

} // namespace editor

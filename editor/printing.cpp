// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <vector>

namespace editor::printing {

// Paints a document onto a paged device as rows of one fixed height. The print function lays out
// each block anew at the width left beside the line numbers, then asks Pages for a place for each
// row; Pages turns the page when a row no longer fits and paints the heading. Pages before the
// first one asked for are gone through without painting, so page numbers and breaks do not depend
// on the range chosen.
QString pageCaption(int page) { return QStringLiteral("Page %1").arg(page); }

namespace {

// Keeps the place on the paper. nextRow has to be called for each row, painted or not, since it
// alone moves the place and the page on; shown then tells whether to paint. The painter, device
// and options are held by reference and must outlive it.
class Pages {
public:
    Pages(QPainter& painter, QPagedPaintDevice& device, const Options& options, int lineCount)
        : m_painter(painter), m_device(device), m_options(options), m_metrics(options.font, &device)
    {
        // The printable area in the device's pixels, the painter's origin at its top left.
        m_width = device.width();
        m_height = device.height();
        m_row = m_metrics.lineSpacing();
        int digits = 1;
        for (int n = std::max(1, lineCount); n >= 10; n /= 10)
            ++digits;
        // Room for the digits of the highest line number and two more: 1234 lines give 4 digits
        // and a gutter six nines wide.
        m_gutter = options.lineNumbers ? m_metrics.horizontalAdvance(QLatin1Char('9')) * (digits + 2) : 0;
        m_headerHeight = m_row * 2;
    }

    // Never under eight average characters, so a wide gutter on narrow paper cannot leave the
    // layout a width of zero or less.
    qreal textWidth() const { return std::max<qreal>(m_width - m_gutter, m_metrics.averageCharWidth() * 8); }
    bool done() const { return m_options.toPage > 0 && m_page > m_options.toPage; }
    int painted() const { return m_painted; }

    // The place of the next row, on a new page when this one is full; false: past the last page.
    bool nextRow(qreal& y)
    {
        // Page 0 means nothing is begun, so the first row opens page 1. A row must fit whole: with
        // a height of 100, rows of 10 and a heading of 20, rows start at 20 to 90, and the ninth
        // goes to a new page.
        if (m_page == 0 || m_y + m_row > m_height)
            startPage();
        y = m_y;
        m_y += m_row;
        return !done();
    }
    bool shown() const { return m_page >= std::max(1, m_options.fromPage) && !done(); }

private:
    void startPage()
    {
        ++m_page;
        // Set before the range check, so pages that are not painted fill up with rows just as
        // painted ones do.
        m_y = m_headerHeight;
        if (!shown())
            return;
        // The painter already begins on a first page, so a new one is asked for only between
        // painted pages; a range from page 3 gets no blank sheets ahead of it.
        if (m_painted > 0)
            m_device.newPage();
        ++m_painted;
        m_painter.setPen(Qt::black);
        m_painter.setFont(m_options.font);
        const qreal base = m_metrics.ascent();
        const QString right = pageCaption(m_page);
        const qreal rightWidth = m_metrics.horizontalAdvance(right);
        // The title gets what the page caption leaves, less a gap of one row height, and loses its
        // middle when longer.
        const QString left =
            m_metrics.elidedText(m_options.title, Qt::ElideMiddle, std::max<qreal>(0, m_width - rightWidth - m_row));
        m_painter.drawText(QPointF(0, base), left);
        m_painter.drawText(QPointF(m_width - rightWidth, base), right);
        m_painter.setPen(QPen(Qt::gray, 0));
        m_painter.drawLine(QPointF(0, m_row * 1.4), QPointF(m_width, m_row * 1.4));
    }

    QPainter& m_painter;
    QPagedPaintDevice& m_device;
    const Options& m_options;
    QFontMetricsF m_metrics;
    qreal m_width = 0, m_height = 0, m_row = 0, m_gutter = 0, m_headerHeight = 0;
    qreal m_y = 0;
    int m_page = 0;
    int m_painted = 0;

public:
    qreal gutter() const { return m_gutter; }
};

} // namespace

Result print(const QTextDocument& document, QPagedPaintDevice& device, const Options& options)
{
    Result result;
    QPainter painter;
    if (!painter.begin(&device))
        return result;
    result.ok = true;
    Pages pages(painter, device, options, document.blockCount());
    // Measured for the device, as in Pages, so that widths come in the same pixels as the places
    // rows are painted at.
    const QFontMetricsF metrics(options.font, &device);
    const QColor numberColor(0x70, 0x70, 0x70);

    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    wrap.setTabStopDistance(metrics.horizontalAdvance(QLatin1Char(' ')) * 8);
    std::vector<language::Token> tokens;
    QList<QTextLayout::FormatRange> ranges;
    // Read line after line, each from the state the one before left, as the editor reads them.
    language::LineState state;
    for (QTextBlock block = document.begin(); block.isValid() && !pages.done(); block = block.next()) {
        const QString text = block.text();
        QTextLayout layout(text, options.font, &device);
        layout.setTextOption(wrap);
        if (options.highlighting) {
            // Run for blocks on unpainted pages too, as a later line's colours depend on the state
            // handed down to it.
            state = language::readLine(text, state, &tokens, nullptr);
            ranges.clear();
            for (const language::Token& t : tokens) {
                const std::optional<language::TokenKind> style = language::styleOf(t);
                if (!style)
                    continue;
                QTextCharFormat f;
                f.setForeground(options.colors[std::size_t(*style)]);
                ranges.append({t.start, t.length, f});
            }
            layout.setFormats(ranges);
        }
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(pages.textWidth());
            // Lines all sit at the origin because Pages gives each row its height on the paper;
            // one block's rows may fall on two pages.
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        // An empty line takes its row too.
        const int rows = std::max(1, layout.lineCount());
        for (int i = 0; i < rows; ++i) {
            qreal y = 0;
            // The page after the last one wanted has begun; the outer loop then ends too, through
            // done.
            if (!pages.nextRow(y))
                break;
            if (!pages.shown())
                continue;
            // Only a block's first row carries its number, set flush right two digit widths short
            // of the text.
            if (i == 0 && options.lineNumbers) {
                painter.setPen(numberColor);
                painter.setFont(options.font);
                const QString number = QString::number(block.blockNumber() + 1);
                painter.drawText(QPointF(pages.gutter() - metrics.horizontalAdvance(QLatin1Char('9')) * 2
                                             - metrics.horizontalAdvance(number),
                                         y + metrics.ascent()),
                                 number);
            }
            if (i < layout.lineCount()) {
                // Set again for each row, since the number before it left the pen grey and text
                // without a colour of its own takes the pen's.
                painter.setPen(Qt::black);
                layout.lineAt(i).draw(&painter, QPointF(pages.gutter(), y));
            }
        }
    }
    painter.end();
    // Pages painted, not the last page's number: a range of 3 to 5 in a long text gives 3.
    result.pages = pages.painted();
    return result;
}

} // namespace editor::printing

// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources.h"

#include <QIconEngine>
#include <QMap>
#include <QPainter>
#include <QPainterPath>

namespace platform::resources {

namespace {

// A quill over a written page, drawn on a 32 x 32 grid and scaled to the size asked for, so
// that every size is sharp.
QPixmap draw(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);

    // The page, its top right corner folded.
    QPainterPath page;
    page.moveTo(4.5, 2.5);
    page.lineTo(18.5, 2.5);
    page.lineTo(24.5, 8.5);
    page.lineTo(24.5, 29.5);
    page.lineTo(4.5, 29.5);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x5a, 0x63, 0x70), 1.0));
    p.setBrush(QColor(0xfd, 0xfd, 0xf8));
    p.drawPath(page);
    QPainterPath fold;
    fold.moveTo(18.5, 2.5);
    fold.lineTo(18.5, 8.5);
    fold.lineTo(24.5, 8.5);
    fold.closeSubpath();
    p.setBrush(QColor(0xd8, 0xdc, 0xe2));
    p.drawPath(fold);

    // Lines of writing.
    p.setPen(QPen(QColor(0x4a, 0x78, 0xb0), 1.2, Qt::SolidLine, Qt::FlatCap));
    const double rows[][2] = {{7, 15}, {7, 20}, {7, 21}, {7, 14}, {7, 18}};
    for (int i = 0; i < 5; ++i) {
        const double y = 8.5 + i * 3.6;
        p.drawLine(QPointF(rows[i][0], y), QPointF(rows[i][1], y));
    }

    // The feather: a long vane from the nib at the lower left up to the top right.
    QPainterPath vane;
    vane.moveTo(12.0, 25.0);
    vane.cubicTo(14.0, 15.0, 20.0, 6.0, 30.5, 1.0);
    vane.cubicTo(29.0, 9.0, 23.0, 18.0, 14.0, 24.0);
    vane.closeSubpath();
    QLinearGradient shade(QPointF(14, 24), QPointF(30, 2));
    shade.setColorAt(0.0, QColor(0xb8, 0x3a, 0x1e));
    shade.setColorAt(1.0, QColor(0xf0, 0x9a, 0x3e));
    p.setPen(QPen(QColor(0x7a, 0x24, 0x10), 0.8));
    p.setBrush(shade);
    p.drawPath(vane);

    // The shaft down the middle, and the nib.
    QPainterPath shaft;
    shaft.moveTo(10.5, 28.0);
    shaft.cubicTo(15.0, 18.0, 21.0, 9.0, 30.0, 1.5);
    p.setPen(QPen(QColor(0xff, 0xf1, 0xd6), 0.9, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shaft);
    p.setPen(QPen(QColor(0x20, 0x20, 0x28), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12.2, 24.4), QPointF(10.3, 28.6));
    return pixmap;
}

// Draws each size when it is first asked for, so that making the icon costs nothing at
// start-up.
class QuillEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::max(1, std::min(size.width(), size.height()));
        auto it = m_cache.find(side);
        if (it == m_cache.end())
            it = m_cache.insert(side, draw(side));
        return *it;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64), QSize(128, 128)};
    }
    QIconEngine* clone() const override { return new QuillEngine(*this); }

private:
    QMap<int, QPixmap> m_cache;
};

} // namespace

QIcon quillanIcon()
{
    static const QIcon icon(new QuillEngine);
    return icon;
}

QPixmap quillanPicture() { return draw(32); }

} // namespace platform::resources

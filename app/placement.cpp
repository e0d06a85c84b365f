#include "placement.h"

#include <QList>
#include <cmath>

namespace placement {

std::optional<float> parseStored(const QString& text)
{
    bool ok = false;
    const float v = text.trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString formatStored(float twips) { return QString::number(double(twips), 'g', 7); }

QRect sanitize(const QRect& wanted, const QList<QRect>& screens, const QRect& primary)
{
    constexpr int MinWidth = 160, MinHeight = 120, MinVisible = 48;
    QRect r = wanted;
    const int maxW = std::max(MinWidth, primary.width());
    const int maxH = std::max(MinHeight, primary.height());
    r.setWidth(std::clamp(r.width(), MinWidth, maxW));
    r.setHeight(std::clamp(r.height(), MinHeight, maxH));
    for (const QRect& s : screens) {
        const QRect seen = s.intersected(r);
        if (seen.width() >= MinVisible && seen.height() >= MinVisible)
            return r;
    }
    r.moveTopLeft(QPoint(primary.x() + (primary.width() - r.width()) / 2, primary.y() + (primary.height() - r.height()) / 2));
    return r;
}

} // namespace placement

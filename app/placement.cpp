// SPDX-License-Identifier: GPL-3.0-or-later
#include "placement.h"

#include "platform/qt/forms.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace app {

// Turns stored placement texts into numbers and pixels, and fits a wanted window rectangle to the
// screens. storedPixels builds on parseStored and passes on its empty result, so unreadable,
// infinite or out-of-range text gives no value. sanitize works on rectangles alone: it limits the
// size first, then checks the place.
std::optional<float> parseStored(const QString& text)
{
    bool ok = false;
    const float v = text.trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString formatStored(float twips) { return QString::number(double(twips), 'g', 7); }

std::optional<int> storedPixels(const QString& text, Kind kind, double dpi)
{
    const std::optional<float> v = parseStored(text);
    if (!v)
        return std::nullopt;
    const double twips = double(*v);
    if (kind == Kind::Size ? !(twips > 0 && twips <= MaxTwips) : !(std::fabs(twips) <= MaxTwips))
        return std::nullopt;
    return platform::toPixels(twips, dpi);
}

QRect sanitize(const QRect& wanted, const QList<QRect>& screens, const QRect& primary)
{
    constexpr int MinWidth = 160, MinHeight = 120, MinVisible = 48;
    QRect r = wanted;
    // The lower bound keeps std::clamp's limits in order even for an empty primary rectangle.
    const int maxW = std::max(MinWidth, primary.width());
    const int maxH = std::max(MinHeight, primary.height());
    // Cut to the screen, a window begins at its edge: otherwise its lower part, and the
    // status bar with it, could lie below the screen.
    if (r.width() > maxW)
        r.moveLeft(primary.left());
    if (r.height() > maxH)
        r.moveTop(primary.top());
    r.setWidth(std::clamp(r.width(), MinWidth, maxW));
    r.setHeight(std::clamp(r.height(), MinHeight, maxH));
    // One screen alone must show 48 by 48 pixels; parts seen on two screens are not added up.
    for (const QRect& s : screens) {
        const QRect seen = s.intersected(r);
        if (seen.width() >= MinVisible && seen.height() >= MinVisible)
            return r;
    }
    // An 800x600 window on a 1920x1080 primary screen at 0,0 goes to 560,240.
    r.moveTopLeft(QPoint(primary.x() + (primary.width() - r.width()) / 2, primary.y() + (primary.height() - r.height()) / 2));
    return r;
}

} // namespace app

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's stored placement, in twips in the settings store.

#include <QRect>
#include <QString>
#include <optional>

namespace app {

constexpr int DesignWidthTwips = 7170;
constexpr int DesignHeightTwips = 4635;

// A stored value as a number, or nothing when the text is not one.
std::optional<float> parseStored(const QString& text);
// The text stored for a value: its ordinary decimal form as a single-precision number.
QString formatStored(float twips);

// What a stored value gives: a place (Top, Left) or a size (Height, Width).
enum class Kind { Place, Size };
// The largest place or size taken from the store, in twips (a thousand inches): far beyond any
// screen, and within what pixel numbers can hold at any resolution.
constexpr double MaxTwips = 1440.0 * 1000;
// A stored value as pixels at dpi, or nothing when it is not a number or out of bounds: a place
// within MaxTwips either way, a size above zero and up to MaxTwips. The default then applies.
std::optional<int> storedPixels(const QString& text, Kind kind, double dpi);

// The outer rectangle the window should take: wanted, kept inside reason. Too small or too
// large a size is brought within the screen, a size cut to the screen's starts at its edge; a
// place off every screen returns to the centre of the primary one.
QRect sanitize(const QRect& wanted, const QList<QRect>& screens, const QRect& primary);

} // namespace app

#pragma once
// The main window's stored placement, in twips in the settings store.

#include <QRect>
#include <QString>
#include <optional>

namespace placement {

constexpr int DesignWidthTwips = 7170;
constexpr int DesignHeightTwips = 4635;

// A stored value as a number, or nothing when the text is not one.
std::optional<float> parseStored(const QString& text);
// The text stored for a value: its ordinary decimal form as a single-precision number.
QString formatStored(float twips);

// The outer rectangle the window should take: wanted, kept inside reason. Too small or too
// large a size is brought within the screen; a place off every screen returns to the centre of
// the primary one.
QRect sanitize(const QRect& wanted, const QList<QRect>& screens, const QRect& primary);

} // namespace placement

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Forms laid out in twips (1/1440 inch), as the program's windows and dialogs are designed.

#include <QMargins>
#include <QRect>
#include <optional>

class QWidget;

namespace platform {

int toPixels(double twips, double dpi);
double toTwips(double pixels, double dpi);

// Places a control at left, top with width x height, all in twips, inside its parent.
void place(QWidget* control, int left, int top, int width, int height);
// Fixes a form's client area at width x height twips.
void setClientSize(QWidget* form, int width, int height);
// Moves a form to the centre of its owner's screen (else the primary one):
// (screen - form) / 2 on both axes, by its frame once the frame is known.
void centre(QWidget* form);
// The frame the window manager put around a shown form; nothing while none is known.
std::optional<QMargins> knownFrame(const QWidget* form);
// A form's outer rectangle: the client area with its known frame.
QRect outerRect(const QWidget* form);
// The dynamic properties that carry a control's help numbers: the topic F1 shows, and the
// topic of the popup What's This shows.
inline constexpr const char* HelpContextID = "HelpContextID";
inline constexpr const char* WhatsThisHelpID = "WhatsThisHelpID";

// The help context and What's-This numbers that F1 and What's This look up; 0 for none.
void setHelpNumbers(QWidget* control, int helpContext, int whatsThis);

// The places were designed for a small dialog font. Where this system's font is wider, the
// form's font is made smaller, just enough for every one-line caption to fit its place, so
// that no caption is cut off. Controls with a font of their own keep it.
void fitCaptions(QWidget* form);

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// F1 and What's This for every window of the program, read from two dynamic properties:
//   "HelpContextID"   (int) the topic F1 shows, on a widget, a menu's action or a menu item;
//   "WhatsThisHelpID" (int) the topic of the popup What's This shows for a widget.
// F1 looks at the highlighted menu item, else at the widget with the focus and its parents up
// to its window; without a number anywhere it shows the contents topic. What's This (the
// title-bar button, then a click; or Shift+F1 for the focused widget) looks at the widget
// and its parents up to its window, and shows nothing when none has a number.

#include <cstdint>

class QAction;
class QWidget;

namespace help {

// Installs the filter on the application once; later calls do nothing.
void install();

// The number F1 finds for a widget with the focus: its own, else the nearest parent's up to
// its window; 0 when none has one.
std::int32_t contextFor(const QWidget* widget);
// The topic for a highlighted menu item: its own number, else its menu's (0 when neither has one).
std::int32_t contextForMenuItem(const QAction* item, const QAction* menu);

// Shows help as F1 does, for the given widget with the focus.
void helpOnF1(QWidget* focus);

} // namespace help

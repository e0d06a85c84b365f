// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's pictures.

#include <QIcon>
#include <QPixmap>

namespace platform::resources {

// The program's icon, for the main window and the dialogs.
QIcon quillanIcon();
// The same picture at 32 x 32 pixels, for the dialogs' image controls.
QPixmap quillanPicture();

} // namespace platform::resources

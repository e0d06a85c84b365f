// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's icon as a Windows icon file, for the programs' icon resources and the
// installer: every size the shell asks for, drawn by the program's own painter.

#include <QByteArray>
#include <QIcon>
#include <QList>

namespace platform::resources {

// The sizes in the icon file, in pixels: the shell's small and large icons at every scale, up
// to the 256 of its largest views.
QList<int> windowsIconSizes();

// An icon file (.ico) of the icon at those sizes: 32-bit pictures with their alpha, stored as
// device-independent bitmaps, the 256-pixel one as PNG, as Windows keeps them itself.
QByteArray windowsIconFile(const QIcon& icon, const QList<int>& sizes);

} // namespace platform::resources

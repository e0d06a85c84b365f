// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The offscreen platform of the static Windows build has no font folder of its own, so a test
// that draws text finds no glyph. Under Wine the host's fonts serve: its folder as Wine names it.
// To be called before the application object is made.

#include <QByteArray>
#include <QtGlobal>

namespace fakes {

inline void useHostFontsOnWindows()
{
#ifdef _WIN32
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", QByteArray("Z:\\usr\\share\\fonts\\truetype\\liberation"));
#endif
}

} // namespace fakes

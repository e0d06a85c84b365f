// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's icon as a Windows icon file: quillan-iconfile FILE. The Windows
// programs' resources take resources/quillan.ico, made with this whenever the picture changes.
#include "resources/iconfile.h"
#include "resources/resources.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: quillan-iconfile FILE\n");
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    const QByteArray bytes = resources::windowsIconFile(resources::quillanIcon(), resources::windowsIconSizes());
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        std::fprintf(stderr, "quillan-iconfile: %s cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}

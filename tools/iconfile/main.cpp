// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's icon as a Windows icon file: quillan-iconfile FILE. The Windows
// programs' resources take resources/quillan.ico, made with this whenever the picture changes.
// quillan-iconfile --wizard FILE writes the picture beside the installer's welcome and finish
// pages (resources/installer-wizard.bmp): the icon on the window colour Windows gives by default.
#include "resources/iconfile.h"
#include "resources/resources.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--wizard") {
        // The size the installer's pages leave for it, at 100 %; Windows scales it for others.
        QImage picture(164, 314, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        platform::resources::quillanIcon().paint(&painter, QRect(34, 48, 96, 96));
        painter.end();
        if (!picture.save(QString::fromLocal8Bit(argv[2]), "BMP")) {
            std::fprintf(stderr, "quillan-iconfile: %s cannot be written\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "Usage: quillan-iconfile FILE | --wizard FILE.bmp\n");
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    const QByteArray bytes = platform::resources::windowsIconFile(platform::resources::quillanIcon(), platform::resources::windowsIconSizes());
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        std::fprintf(stderr, "quillan-iconfile: %s cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}

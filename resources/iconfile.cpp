// SPDX-License-Identifier: GPL-3.0-or-later
#include "iconfile.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>

namespace platform::resources {

namespace {

// Builds a Windows icon file in memory. windowsIconFile renders the icon at each size and encodes
// it as a bitmap or PNG, then writes the file header, one directory entry for each picture, and
// the pictures in the same order. All numbers go through put16 and put32, low byte first whatever
// the machine's own order.
void put16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}

void put32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

QImage pictureAt(const QIcon& icon, int side)
{
    QImage image = icon.pixmap(QSize(side, side)).toImage();
    // The icon may hand back another size than asked for, but the directory entry will state side,
    // so the picture is forced to it.
    if (image.size() != QSize(side, side))
        image = image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A 32-bit bitmap as an icon holds it: the header with twice the height (picture and mask),
// the rows from the bottom up in blue, green, red, alpha, then an empty mask, the alpha
// deciding.
QByteArray bitmapEntry(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    QByteArray b;
    put32(b, 40);
    put32(b, quint32(w));
    put32(b, quint32(2 * h));
    put16(b, 1);
    put16(b, 32);
    put32(b, 0);   // no compression
    // The mask has one bit a pixel, each row padded to 4 bytes: a width of 20 gives 4 bytes, 48
    // gives 8.
    const int maskRow = ((w + 31) / 32) * 4;
    // For 16 x 16 pixels: 1024 bytes of picture and 64 of mask, 1088 in all.
    put32(b, quint32(w * h * 4 + maskRow * h));
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            b.append(char(qBlue(row[x])));
            b.append(char(qGreen(row[x])));
            b.append(char(qRed(row[x])));
            b.append(char(qAlpha(row[x])));
        }
    }
    b.append(QByteArray(maskRow * h, '\0'));
    return b;
}

QByteArray pngEntry(const QImage& image)
{
    QByteArray b;
    QBuffer buffer(&b);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return b;
}

} // namespace

QList<int> windowsIconSizes() { return {16, 20, 24, 32, 40, 48, 64, 96, 128, 256}; }

QByteArray windowsIconFile(const QIcon& icon, const QList<int>& sizes)
{
    QList<QByteArray> entries;
    for (const int side : sizes) {
        const QImage image = pictureAt(icon, side);
        entries.append(side >= 256 ? pngEntry(image) : bitmapEntry(image));
    }
    QByteArray file;
    put16(file, 0);
    put16(file, 1);   // an icon, not a cursor
    put16(file, quint16(sizes.size()));
    // Pictures start behind the header and the whole directory: with ten sizes the first is at 6 +
    // 160 = 166. Each entry then moves the offset on by its picture's length, so the pictures must
    // be appended in directory order.
    quint32 offset = quint32(6 + 16 * sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        const int side = sizes[i];
        file.append(char(side >= 256 ? 0 : side));   // 0 stands for 256
        file.append(char(side >= 256 ? 0 : side));
        file.append(char(0));   // no palette
        file.append(char(0));
        put16(file, 1);
        put16(file, 32);
        put32(file, quint32(entries[i].size()));
        put32(file, offset);
        offset += quint32(entries[i].size());
    }
    for (const QByteArray& e : entries)
        file.append(e);
    return file;
}

} // namespace platform::resources

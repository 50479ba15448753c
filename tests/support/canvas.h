#pragma once

#include <QImage>
#include <QRect>

namespace lumbrix::test {

/// The smallest rectangle holding every pixel of `canvas` that is not black.
inline QRect litBox(const QImage &canvas)
{
    QRect box;
    const QImage img = canvas.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (qGray(line[x]) > 16)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

/// The colour in the middle of `canvas`.
inline QColor middleColour(const QImage &canvas)
{
    return canvas.pixelColor(canvas.rect().center());
}

} // namespace lumbrix::test

#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

#include <algorithm>

#include "tests/platform/picture/picture_fixtures.h"

namespace lumbrix::test {

/// A progressive JPEG of `size`, as phones make them: `colour` with a fine grain, which costs
/// a decoder about what a photo does.
inline QByteArray grainyJpeg(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const int grain = ((x * 7 + y * 13) ^ (x >> 3)) & 15;
            line[3 * x] = uchar(std::clamp(colour.red() + grain - 8, 0, 255));
            line[3 * x + 1] = uchar(std::clamp(colour.green() + grain - 8, 0, 255));
            line[3 * x + 2] = uchar(std::clamp(colour.blue() + grain - 8, 0, 255));
        }
    }
    return encodeJpeg(image, 0, 90, true);
}

/// A `side` x `side` GIF in `colour` with a fine grain whose every pixel is coded on its own,
/// as in a photo made a GIF, which costs a decoder what such a photo does: 256 shades, each
/// pixel one 9-bit code, and a clear code every 250 pixels so that the codes never grow. Written
/// as it goes, so even a huge one costs little memory to make.
inline QByteArray codeByCodeGif(int side, QColor colour)
{
    QByteArray gif("GIF89a");
    putLe16(gif, side);
    putLe16(gif, side);
    gif.append(char(0xf7)); // a global table of 256 entries
    gif.append(char(0));
    gif.append(char(0));
    for (int i = 0; i < 256; ++i) {
        const int grain = i % 16 - 8;
        gif.append(char(std::clamp(colour.red() + grain, 0, 255)));
        gif.append(char(std::clamp(colour.green() + grain, 0, 255)));
        gif.append(char(std::clamp(colour.blue() + grain, 0, 255)));
    }
    gif.append(char(0x2c));
    for (int v : {0, 0, side, side})
        putLe16(gif, v);
    gif.append(char(0));
    gif.append(char(8)); // LZW minimum code size

    constexpr int clearCode = 256, endCode = 257, codesBetweenClears = 250;
    QByteArray data;
    const qint64 pixels = qint64(side) * side;
    data.reserve(qsizetype(pixels * 9 / 8 + pixels / codesBetweenClears * 2 + 16));
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 9;
        while (count >= 8) {
            data.append(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    quint32 grain = 1;
    for (qint64 i = 0; i < pixels; ++i) {
        if (i % codesBetweenClears == 0)
            put(clearCode);
        grain = grain * 1664525u + 1013904223u;
        put(int(grain >> 24));
    }
    put(endCode);
    if (count > 0)
        data.append(char(bits & 0xff));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const qsizetype n = std::min<qsizetype>(255, data.size() - at);
        gif.append(char(n));
        gif.append(data.constData() + at, n);
    }
    gif.append(char(0));
    gif.append(char(0x3b));
    return gif;
}

} // namespace lumbrix::test

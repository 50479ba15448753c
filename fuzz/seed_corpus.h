#pragma once

// The fuzz targets' seed corpus: small files of every format and variant the tests build,
// made by the tests' own encoders, so the fuzzer starts from inputs that reach deep.

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

#include "tests/platform/picture/gif_fixtures.h"
#include "tests/platform/picture/picture_fixtures.h"
#include "tests/platform/picture/profile_fixtures.h"

namespace lumbrix::fuzz {

/// Named seed files, small enough for the fuzzer's default input length.
inline QList<std::pair<QString, QByteArray>> seedCorpus()
{
    using namespace lumbrix::test;
    QList<std::pair<QString, QByteArray>> seeds;
    const QImage picture = quadrants(12, 9);
    const QList<QRgb> colors = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};

    // BMP: every header size, depth and coding.
    const struct {
        const char *name;
        int headerSize, bitCount, compression;
        bool topDown;
        quint32 masks[4];
    } bmps[] = {
        {"os2-1bit", 12, 1, 0, false, {}},
        {"os2-24bit", 12, 24, 0, false, {}},
        {"os2v2-rle4", 64, 4, 2, false, {}},
        {"os2v2-short", 16, 8, 0, false, {}},
        {"2bit", 40, 2, 0, false, {}},
        {"4bit", 40, 4, 0, false, {}},
        {"8bit-topdown", 40, 8, 0, true, {}},
        {"16bit", 40, 16, 0, false, {}},
        {"24bit", 40, 24, 0, false, {}},
        {"32bit", 40, 32, 0, false, {}},
        {"rle8", 40, 8, 1, false, {}},
        {"rle4", 40, 4, 2, false, {}},
        {"fields565", 40, 16, 3, false, {0xf800, 0x07e0, 0x001f, 0}},
        {"alphafields", 40, 32, 6, false, {0xff0000, 0xff00, 0xff, 0xff000000}},
        {"v3-fields444", 52, 16, 3, false, {0x0f00, 0x00f0, 0x000f, 0}},
        {"v3a-1555", 56, 16, 3, false, {0x7c00, 0x03e0, 0x001f, 0x8000}},
        {"v4-alpha", 108, 32, 3, false, {0xff0000, 0xff00, 0xff, 0xff000000}},
        {"v5-rle8", 124, 8, 1, false, {}},
    };
    for (const auto &b : bmps) {
        BmpSpec spec;
        spec.headerSize = b.headerSize;
        spec.bitCount = b.bitCount;
        spec.compression = b.compression;
        spec.topDown = b.topDown;
        std::copy(std::begin(b.masks), std::end(b.masks), spec.masks);
        if (b.bitCount <= 8)
            spec.palette = b.bitCount == 1 ? QList<QRgb> {0xff000000, 0xffffffff} : colors;
        seeds.append({QStringLiteral("bmp-%1.bmp").arg(QLatin1String(b.name)), encodeBmp(picture, spec)});
    }

    // Icons and cursors: bitmaps of each depth with masks, 32-bit alpha, PNG inside.
    const auto iconImage = [&](int side, int bitCount, bool png = false) {
        IconImage entry;
        entry.image = quadrants(side, side);
        entry.image.setPixel(0, 0, 0); // one transparent pixel, for the mask
        entry.bitCount = bitCount;
        entry.png = png;
        if (bitCount <= 8 && !png)
            entry.palette = QList<QRgb> {0} + colors;
        return entry;
    };
    seeds.append({QStringLiteral("ico-4-8-32.ico"), encodeIcon({iconImage(8, 4), iconImage(8, 8), iconImage(16, 32)})});
    seeds.append({QStringLiteral("ico-24.ico"), encodeIcon({iconImage(8, 24)})});
    seeds.append({QStringLiteral("ico-png.ico"), encodeIcon({iconImage(8, 32), iconImage(16, 32, true)})});
    seeds.append({QStringLiteral("cur-32.cur"), encodeIcon({iconImage(16, 32)}, 2)});

    // JPEG: baseline, with each EXIF orientation kind, progressive, grey.
    seeds.append({QStringLiteral("jpeg-baseline.jpg"), encodeJpeg(picture, 0, 75)});
    seeds.append({QStringLiteral("jpeg-exif6.jpg"), encodeJpeg(picture, 6, 75)});
    seeds.append({QStringLiteral("jpeg-progressive.jpg"), encodeJpeg(picture, 0, 75, true)});
    seeds.append({QStringLiteral("jpeg-grey-progressive.jpg"),
        encodeJpeg(picture.convertToFormat(QImage::Format_Grayscale8), 3, 75, true)});

    // GIF: an animation of every disposal with its own colours, transparency and a loop
    // count; an interlaced still; one whose header gives no size; one cut short.
    seeds.append({QStringLiteral("gif-two-frames.gif"), encodeGif(6, 4, {1, 2}, colors)});
    const auto stripes = [](int x, int y) {
        return (x / 2 + y) % 4;
    };
    GifImageSpec own = gifImage(QRect(2, 1, 6, 5), stripes);
    own.colors = {0xffffff00, 0xff00ffff, 0xffff00ff, 0xff808080};
    own.transparent = 2;
    own.disposal = 2;
    GifImageSpec beneath = gifImage(QRect(4, 3, 5, 4), 3, 3, 0);
    const GifSpec animated {QSize(12, 9),
        colors,
        0,
        {gifImage(QRect(0, 0, 12, 9), stripes), own, beneath, gifImage(QRect(0, 0, 3, 3), 1, 1, 1)}};
    const QByteArray animation = encodeGifSpec(animated);
    seeds.append({QStringLiteral("gif-animated.gif"), animation});
    seeds.append({QStringLiteral("gif-animated-cut.gif"), animation.left(animation.size() * 3 / 4)});
    GifImageSpec interlaced = gifImage(QRect(0, 0, 12, 9), stripes);
    interlaced.interlaced = true;
    seeds.append({QStringLiteral("gif-interlaced.gif"), encodeGifSpec({QSize(12, 9), colors, -1, {interlaced}})});
    seeds.append({QStringLiteral("gif-no-screen-size.gif"),
        encodeGifSpec(
            {QSize(0, 0), colors, 2, {gifImage(QRect(1, 1, 6, 4), stripes), gifImage(QRect(0, 0, 7, 5), 0)}})});

    // PNG, which is shown through Qt's reader.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    seeds.append({QStringLiteral("png.png"), png});

    // Embedded colour profiles, from the small ones Debian ships: RGB, grey and CMYK JPEGs,
    // the RGB one in two segments, a BMP and a PNG.
    const QByteArray rgbProfile = debianProfile(QStringLiteral("ghostscript/a98.icc"));
    const QByteArray grayProfile = debianProfile(QStringLiteral("ghostscript/sgray.icc"));
    const QByteArray cmykProfile = debianProfile(QStringLiteral("ghostscript/ps_cmyk.icc"));
    if (!rgbProfile.isEmpty()) {
        seeds.append({QStringLiteral("jpeg-profile.jpg"),
            withJpegProfile(encodeJpeg(picture, 0, 75), rgbProfile, int(rgbProfile.size() / 2 + 1))});
        seeds.append({QStringLiteral("bmp-v5-profile.bmp"), bmpWithProfile(picture, BmpSpec(), rgbProfile)});
        seeds.append({QStringLiteral("png-profile.png"), pngWithProfile(picture, rgbProfile)});
    }
    if (!grayProfile.isEmpty()) {
        seeds.append({QStringLiteral("jpeg-grey-profile.jpg"),
            withJpegProfile(encodeJpeg(picture.convertToFormat(QImage::Format_Grayscale8), 0, 75), grayProfile)});
    }
    const QByteArray ink("\x20\x60\xa0\x10", 4);
    if (!cmykProfile.isEmpty())
        seeds.append(
            {QStringLiteral("jpeg-cmyk-profile.jpg"), encodeCmykJpeg(8, 8, ink, CmykKind::Inverted, cmykProfile)});
    seeds.append({QStringLiteral("jpeg-cmyk.jpg"), encodeCmykJpeg(8, 8, ink, CmykKind::Plain)});
    return seeds;
}

} // namespace lumbrix::fuzz

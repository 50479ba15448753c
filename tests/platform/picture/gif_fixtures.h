#pragma once

// GIFs written at test time with giflib's encoder: frames with their own colour tables,
// transparency, disposal, delays, interlacing and loop counts; and a few written byte by byte
// that no encoder would make.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>

#include <functional>
#include <gif_lib.h>
#include <vector>

#include "picture_fixtures.h"

namespace lumbrix::test {

/// One image of a GIF and the graphic control extension before it.
struct GifImageSpec {
    QRect rect; ///< where it lies on the canvas
    QByteArray pixels; ///< palette indices, row by row, rect.width() x rect.height()
    QList<QRgb> colors; ///< its own colour table; empty: the global one
    int transparent = -1;
    int disposal = 0;
    int delayCs = 10;
    bool interlaced = false;
};

/// A whole GIF.
struct GifSpec {
    QSize screen;
    QList<QRgb> colors; ///< the global colour table; empty: none
    int loops = -1; ///< the loop extension's count; -1: no loop extension
    QList<GifImageSpec> images;
};

/// An image filled with palette index `index`.
inline GifImageSpec gifImage(QRect rect, int index, int disposal = 0, int delayCs = 10)
{
    GifImageSpec image;
    image.rect = rect;
    image.pixels = QByteArray(rect.width() * rect.height(), char(index));
    image.disposal = disposal;
    image.delayCs = delayCs;
    return image;
}

/// An image whose pixel (x, y) takes palette index `index(x, y)`.
inline GifImageSpec gifImage(QRect rect, const std::function<int(int x, int y)> &index)
{
    GifImageSpec image;
    image.rect = rect;
    for (int y = 0; y < rect.height(); ++y) {
        for (int x = 0; x < rect.width(); ++x)
            image.pixels.append(char(index(x, y)));
    }
    return image;
}

namespace detail {

inline int appendGifBytes(GifFileType *gif, const GifByteType *bytes, int count)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(bytes), count);
    return count;
}

/// A colour map of `colors`, padded with black to a power of two; null for none.
inline ColorMapObject *gifColorMap(const QList<QRgb> &colors)
{
    if (colors.isEmpty())
        return nullptr;
    int size = 2;
    while (size < colors.size())
        size *= 2;
    std::vector<GifColorType> entries(size_t(size), GifColorType {0, 0, 0});
    for (int i = 0; i < colors.size(); ++i)
        entries[size_t(i)]
            = {GifByteType(qRed(colors[i])), GifByteType(qGreen(colors[i])), GifByteType(qBlue(colors[i]))};
    return GifMakeMapObject(size, entries.data());
}

} // namespace detail

/// The GIF `spec` describes, as giflib's encoder writes it; empty when it refuses.
inline QByteArray encodeGifSpec(const GifSpec &spec)
{
    QByteArray out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, detail::appendGifBytes, &error);
    if (!gif)
        return {};
    EGifSetGifVersion(gif, true);
    bool ok = true;
    ColorMapObject *global = detail::gifColorMap(spec.colors);
    ok = EGifPutScreenDesc(gif, spec.screen.width(), spec.screen.height(), 8, 0, global) == GIF_OK;
    GifFreeMapObject(global);
    if (ok && spec.loops >= 0) {
        const GifByteType loops[3] = {1, GifByteType(spec.loops & 0xff), GifByteType(spec.loops >> 8)};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK
            && EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif, 3, loops) == GIF_OK
            && EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    for (const GifImageSpec &image : spec.images) {
        if (!ok)
            break;
        GraphicsControlBlock control {image.disposal, false, image.delayCs, image.transparent};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        ColorMapObject *local = detail::gifColorMap(image.colors);
        // giflib's encoder forgets, without freeing it, the table of an image before one
        // without a table of its own.
        if (!local && gif->Image.ColorMap) {
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK
            && EGifPutImageDesc(gif,
                   image.rect.left(),
                   image.rect.top(),
                   image.rect.width(),
                   image.rect.height(),
                   image.interlaced,
                   local)
                == GIF_OK;
        GifFreeMapObject(local);
        // Interlaced images store every 8th row from 0, every 8th from 4, every 4th from 2,
        // then every 2nd from 1.
        std::vector<int> rows;
        for (const auto &[start, step] : {std::pair(0, 8), std::pair(4, 8), std::pair(2, 4), std::pair(1, 2)}) {
            for (int y = image.interlaced ? start : 0; y < image.rect.height(); y += image.interlaced ? step : 1)
                rows.push_back(y);
            if (!image.interlaced)
                break;
        }
        for (int y : rows) {
            auto *line = reinterpret_cast<GifPixelType *>(
                const_cast<char *>(image.pixels.constData()) + qsizetype(y) * image.rect.width());
            ok = ok && EGifPutLine(gif, line, image.rect.width()) == GIF_OK;
        }
    }
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    return ok ? out : QByteArray();
}

/// A GIF of w x h whose frames are each one colour of `colors` (0.1 s each, kept).
inline QByteArray encodeGif(int w, int h, const QList<int> &frameColors, const QList<QRgb> &colors)
{
    GifSpec spec {QSize(w, h), colors, -1, {}};
    for (int index : frameColors)
        spec.images.append(gifImage(QRect(0, 0, w, h), index));
    return encodeGifSpec(spec);
}

/// A 1 x 1 GIF of two colours whose pixel data holds `clears` clear codes before its one
/// pixel: 3-bit codes, as a code size of 2 gives.
inline QByteArray gifWithClearCodes(int clears)
{
    QByteArray gif("GIF89a");
    putLe16(gif, 1);
    putLe16(gif, 1);
    gif.append(QByteArray::fromHex("800000"
                                   "000000"
                                   "ffffff")); // a global table of 2 colours
    gif.append(char(0x2c));
    gif.append(QByteArray::fromHex("00000000"
                                   "01000100"
                                   "00"));
    gif.append(char(2)); // code size
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 3;
        while (count >= 8) {
            data.append(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    for (int i = 0; i < clears; ++i)
        put(4);
    put(1); // the pixel, white
    put(5); // the end
    if (count > 0)
        data.append(char(bits & 0xff));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(char(block.size()));
        gif.append(block);
    }
    gif.append(char(0));
    gif.append(char(0x3b));
    return gif;
}

} // namespace lumbrix::test

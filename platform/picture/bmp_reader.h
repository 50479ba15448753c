#pragma once

#include "platform/picture/decoding.h"

#include <QIODevice>

#include <array>

namespace lumbrix {

/// How a BMP file, or the bitmap inside an icon, stores its pixels, as its headers say.
struct BmpLayout {
    enum class Coding { Plain, Rle8, Rle4, BitFields };

    QSize size; ///< pixels; for an icon without its transparency mask
    bool topDown = false;
    int bitCount = 0;
    Coding coding = Coding::Plain;
    std::array<QRgb, 256> palette {}; ///< entries the file does not give are black
    std::array<quint32, 4> masks {}; ///< red, green, blue, alpha bits of 16- and 32-bit pixels
    bool alpha = false; ///< the alpha bits count (an icon's or an alpha bit-field's)
    qint64 dataOffset = 0;
    qint64 stride = 0; ///< bytes per stored row, padding included
    qint64 end = 0; ///< where the data the file holds ends
    qint64 profileOffset = 0; ///< where an embedded colour profile starts in the file
    qint64 profileSize = 0; ///< its length; 0 when the file embeds none
};

/// Reads the headers of a BMP file: every Windows header version (40, 52, 56, 108, 124
/// bytes) and the OS/2 ones (12 and 16-64 bytes). Reads nothing of the pixels.
Result<BmpLayout> readBmpHeader(QIODevice &device);

/// Reads the bitmap headers of an icon or cursor image that starts at `offset` and ends at
/// `end`; the stored height, which counts the mask too, is halved.
Result<BmpLayout> readIconBitmapHeader(QIODevice &device, qint64 offset, qint64 end);

/// The colour profile a BMP with a version-5 header embeds, or an empty array when it has
/// none, or one that is larger than maxProfileBytes or runs past the end of the file.
QByteArray readBmpProfile(QIODevice &device, const BmpLayout &layout);

/// Whether any pixel sets its alpha bits. Writers that store alpha bits they never fill
/// leave them all zero, and such a picture is meant to be opaque.
bool anyAlphaSet(QIODevice &device, const BmpLayout &layout);

/// Decodes the rows the sink wants. Rows missing from a truncated file are left out, so the
/// sink shows its missing-part colour there; pixels that run-length data skips take palette
/// entry 0. Fails only when the file holds no pixel data at all.
Status decodeBmpPixels(QIODevice &device, const BmpLayout &layout, RowSink &sink);

} // namespace lumbrix

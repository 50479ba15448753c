#pragma once

#include <QImage>

namespace lumbrix::metafile {

/// The most pixels one bitmap in a metafile may have.
inline constexpr qint64 maxBitmapPixels = 64'000'000;

/// Decodes a device-independent bitmap: its header and colour table in `info`, its pixels
/// in `bits`. Handles 1, 4, 8, 16, 24 and 32 bits per pixel, bit fields, RLE4 and RLE8,
/// JPEG and PNG payloads, bottom-up and top-down rows. Rows the data no longer holds stay
/// transparent. `keepAlpha` keeps the fourth byte of 32-bit pixels as alpha. Returns a null
/// image for anything damaged, unsupported or larger than maxBitmapPixels.
QImage decodeDib(const uchar *info, qint64 infoSize, const uchar *bits, qint64 bitsSize, bool keepAlpha = false);

/// The size of the header and colour table at `info`, so a WMF record (which packs them
/// with the pixels) can be split; -1 when the header is damaged.
qint64 dibInfoSize(const uchar *info, qint64 available);

/// True when the bitmap's rows are stored bottom-up, as most are; its source coordinates then
/// count from the bottom row in StretchDIBits and SetDIBitsToDevice.
bool dibBottomUp(const uchar *info, qint64 available);

} // namespace lumbrix::metafile

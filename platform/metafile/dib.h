#pragma once

#include <QImage>

#include <optional>

namespace lumbrix::metafile {

class PlaybackBudget;

/// The most pixels one bitmap in a metafile may have.
inline constexpr qint64 maxBitmapPixels = 64'000'000;

/// A device-independent bitmap as far as its data goes. A header may declare far more rows
/// than the file holds: only the rows held are decoded, and the others, transparent, take no
/// memory.
struct Dib {
    QSize size; ///< as the header declares it
    QImage rows; ///< the rows the data holds, in the order they are shown
    int top = 0; ///< the row of `size` where `rows` starts
    bool isNull() const { return rows.isNull(); }
    /// The part of the declared rectangle that `rows` covers.
    QRect held() const { return QRect(QPoint(0, top), rows.size()); }
};

/// What decoding a bitmap takes, from its header and data before a pixel is decoded.
struct DibCost {
    qint64 pixels = 0; ///< decoded
    qint64 bytes = 0; ///< needed at once
};
/// The cost of decodeDib() on the same bitmap; none for one it would refuse.
std::optional<DibCost> dibCost(const uchar *info, qint64 infoSize, const uchar *bits, qint64 bitsSize);

/// Decodes a device-independent bitmap: its header and colour table in `info`, its pixels
/// in `bits`. Handles 1, 4, 8, 16, 24 and 32 bits per pixel, bit fields, RLE4 and RLE8,
/// JPEG and PNG payloads, bottom-up and top-down rows. `keepAlpha` keeps the fourth byte of
/// 32-bit pixels as alpha. Returns a null bitmap for anything damaged, unsupported, larger
/// than maxBitmapPixels or without a single row of pixels. Stops early, with the rows it
/// decoded, once `budget` expires.
Dib decodeDib(const uchar *info,
    qint64 infoSize,
    const uchar *bits,
    qint64 bitsSize,
    bool keepAlpha = false,
    PlaybackBudget *budget = nullptr);

/// decodeDib() once `budget` has paid what dibCost() says it takes; a null bitmap when it
/// cannot pay or the bitmap would be refused.
Dib decodeDibWithin(PlaybackBudget &budget,
    const uchar *info,
    qint64 infoSize,
    const uchar *bits,
    qint64 bitsSize,
    bool keepAlpha = false);

/// The size of the header and colour table at `info`, so a WMF record (which packs them
/// with the pixels) can be split; -1 when the header is damaged.
qint64 dibInfoSize(const uchar *info, qint64 available);

/// True when the bitmap's rows are stored bottom-up, as most are; its source coordinates then
/// count from the bottom row in StretchDIBits and SetDIBitsToDevice.
bool dibBottomUp(const uchar *info, qint64 available);

/// Where the source rows from `y`, `height` rows high, start counted from the top of a bitmap
/// `rows` high: a bottom-up bitmap's source coordinates count from its bottom row.
inline double sourceTop(double y, double height, int rows, bool bottomUp)
{
    return bottomUp ? double(rows) - y - height : y;
}

} // namespace lumbrix::metafile

#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

#include <algorithm>
#include <climits>
#include <limits>
#include <optional>
#include <stop_token>
#include <vector>

namespace lumbrix {

/// A header declaring more pixels than this is refused without decoding anything.
inline constexpr qint64 maxPicturePixels = 300'000'000;
/// The longest side whose natural size in HiMetric (2540 / 96 units a pixel) still fits the
/// 32-bit size a picture reports; a longer one is refused rather than measured wrong.
inline constexpr int maxPictureSide = int(qint64(INT_MAX) * 96 / 2540);
/// The most memory one display may take for decoding and scaling, whatever the drawn size.
inline constexpr qint64 maxDisplayBytes = qint64(1) << 30;
/// The most work a decoder may do for one display, whatever the drawn size, in visits of
/// an 8x8 block: a progressive JPEG revisits every block of a component at each of its
/// scans, and a few hundred kilobytes of end-of-band runs can ask for billions of visits.
/// Crafted files at the budget decode in about a second; the headers of a progressive
/// 48-megapixel photo ask for under half of it.
inline constexpr qint64 maxDecodeWork = 256'000'000;
/// A file of several scans keeps the coefficients of every block until its last scan. What
/// allocating, clearing and at last converting one block of them costs, in block visits
/// (measured on progressive photos and crafted files by the benchmark).
inline constexpr qint64 coefficientBlockWork = 100;
/// A scan of the DC coefficients decodes a symbol for every block, where a scan of AC
/// coefficients may pass a run of blocks in one: a DC scan's visit costs this many visits (a
/// 2048 x 2048 file of 300 such scans took 1.4 s).
inline constexpr qint64 dcScanBlockWork = 10;
/// The one colour in which a truncated picture shows the part its file no longer holds
/// (mid grey, the colour a JPEG decoder gives its own missing blocks).
inline constexpr QRgb missingPixelColor = 0xff808080;

/// What a picture's header tells without decoding its pixels.
struct PictureInfo {
    QSize storedSize; ///< pixels as stored in the file, before any orientation is applied
    int orientation = 1; ///< EXIF orientation: 1 is as stored, 2-8 mirror and/or rotate
    qint64 fixedBytes = 0; ///< memory the decoder needs whatever size the picture is drawn at
    qint64 decodeWork = 0; ///< the decoder's work whatever the drawn size (JPEG), as in maxDecodeWork
    QByteArray profile; ///< the embedded ICC colour profile (JPEG); empty when there is none
    /// The physical size the file records, in HiMetric (1/100 mm): set for drawings, whose
    /// size is not a number of pixels.
    std::optional<QSize> hiMetric;
};

/// The reasons a picture cannot be shown, worded for the person at the screen.
namespace reason {
inline QString fileMissing()
{
    return QStringLiteral("The file is missing.");
}
inline QString cannotRead()
{
    return QStringLiteral("The file cannot be read.");
}
inline QString emptyFile()
{
    return QStringLiteral("The file is empty.");
}
inline QString unknownFormat()
{
    return QStringLiteral("Not a picture in a format Lumbrix shows.");
}
inline QString emfPlusOnly()
{
    return QStringLiteral("EMF+ drawing is not supported");
}
inline QString truncated()
{
    return QStringLiteral("The file is truncated.");
}
inline QString damaged()
{
    return QStringLiteral("The picture data is damaged.");
}
inline QString unsupportedBmp()
{
    return QStringLiteral("This kind of BMP file cannot be shown.");
}
inline QString tooManyPixels(qint64 pixels)
{
    return QStringLiteral("The picture is too large to show safely (%1 megapixels).")
        .arg(pixels / 1'000'000 + (pixels % 1'000'000 != 0));
}
inline QString tooLarge(qint64 width, qint64 height)
{
    return QStringLiteral("The picture is too large to show safely (%1 x %2 pixels).").arg(width).arg(height);
}
inline QString tooMuchWork()
{
    return QStringLiteral("The picture is too large to show safely (it would take too long to decode).");
}
inline QString tooManyFrames(qint64 limit)
{
    return QStringLiteral("The animation has too many frames to play safely (more than %1).").arg(limit);
}
inline QString tooMuchMemory(qint64 bytes)
{
    return QStringLiteral("Showing this picture would need too much memory (%1 MiB).")
        .arg(bytes / 1048576 + (bytes % 1048576 != 0));
}
inline QString outOfMemory()
{
    return QStringLiteral("There is not enough memory to show this picture.");
}
/// A decode stopped because the picture is no longer wanted; nobody sees it.
inline QString stopped()
{
    return QStringLiteral("Showing this picture was given up.");
}
} // namespace reason

/// A run of pixels in a row, from column `start` up to the next run's start (the last one
/// to the end of the row): all `color`, or alternating `color` and `oddColor` from `start`
/// on, as run-length coding with two pixels to a byte repeats them.
struct PixelRun {
    int start = 0;
    QRgb color = 0;
    QRgb oddColor = 0;

    QRgb at(int x) const { return (x - start) % 2 == 0 ? color : oddColor; }
    bool solid() const { return color == oddColor; }
};

/// Where a decoder delivers its pixels, one row at a time, in any row order. Decoders ask it
/// in their long loops whether the picture is still wanted, and stop when it is not.
class RowSink
{
public:
    virtual ~RowSink() = default;
    /// The rows are no longer wanted once `stop` is asked to.
    void setStopToken(std::stop_token stop) { m_stop = std::move(stop); }
    bool stopRequested() const { return m_stop.stop_requested(); }
    const std::stop_token &stopToken() const { return m_stop; }
    /// The rows and columns the sink uses; a decoder may leave out everything else.
    virtual QRect wantedArea() const = 0;
    /// Row `y`, non-premultiplied ARGB: `pixels[i]` is column `x0 + i`, and the run covers
    /// every wanted column. Each row is given at most once.
    virtual void addRow(int y, const QRgb *pixels, int x0) = 0;
    /// Rows `firstY` to `lastY`, all alike (blank runs); sinks that can take them at once do.
    virtual void addRows(int firstY, int lastY, const QRgb *pixels, int x0)
    {
        const QRect wanted = wantedArea();
        for (int y = std::max(firstY, wanted.top()); y <= std::min(lastY, wanted.bottom()); ++y)
            addRow(y, pixels, x0);
    }
    /// Rows `firstY` to `lastY`, all alike, as `count` runs from left to right, the first
    /// starting at or before the first wanted column. Sinks that can work on the runs do, so
    /// that a row costs what its runs cost, however wide the picture.
    virtual void addRunRows(int firstY, int lastY, const PixelRun *runs, size_t count)
    {
        const QRect wanted = wantedArea();
        if (wanted.isEmpty() || count == 0)
            return;
        std::vector<QRgb> row(size_t(wanted.width()));
        size_t r = 0;
        for (int x = wanted.left(); x <= wanted.right(); ++x) {
            while (r + 1 < count && runs[r + 1].start <= x)
                ++r;
            row[size_t(x - wanted.left())] = runs[r].at(x);
        }
        addRows(firstY, lastY, row.data(), wanted.left());
    }

private:
    std::stop_token m_stop;
};

/// Refuses sizes no decoder should attempt: empty, a side longer than maxPictureSide, or
/// more than maxPicturePixels. Takes what the header says, before it is made a QSize.
inline Status checkPictureSize(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        return Status::failure(reason::damaged());
    if (width > maxPictureSide || height > maxPictureSide)
        return Status::failure(reason::tooLarge(width, height));
    const qint64 pixels = width * height;
    if (pixels > maxPicturePixels)
        return Status::failure(reason::tooManyPixels(pixels));
    return Status::success();
}
inline Status checkPictureSize(QSize size)
{
    return checkPictureSize(size.width(), size.height());
}

/// The longest side a picture's natural size may have in HiMetric: what maxPictureSide
/// pixels measure. Drawings, which record a physical size, are held to it too.
inline constexpr int maxHiMetricSide = int(qint64(maxPictureSide) * 2540 / 96);

/// Refuses a recorded physical size (HiMetric) that is empty or longer than any picture's
/// natural size may be, so that fitting and drawing it stay within an int.
inline Status checkHiMetricSize(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        return Status::failure(reason::damaged());
    if (width > maxHiMetricSide || height > maxHiMetricSide)
        return Status::failure(reason::tooLarge(width * 96 / 2540, height * 96 / 2540));
    return Status::success();
}

/// Memory sizes that stop growing at what a qint64 holds instead of wrapping round, for
/// checks against maxDisplayBytes whatever sizes a caller asks for.
inline qint64 saturatingProduct(qint64 a, qint64 b)
{
    qint64 product = 0;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<qint64>::max() : product;
}
inline qint64 saturatingSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<qint64>::max() : sum;
}

/// Little- and big-endian numbers from bytes the caller has checked are there.
inline quint16 le16(const uchar *p)
{
    return quint16(p[0] | (p[1] << 8));
}
inline quint32 le32(const uchar *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
inline quint16 be16(const uchar *p)
{
    return quint16((p[0] << 8) | p[1]);
}
inline quint32 be32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

} // namespace lumbrix

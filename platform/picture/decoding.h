#pragma once

#include "platform/result.h"

#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

#include <algorithm>
#include <optional>

namespace lumbrix {

/// A header declaring more pixels than this is refused without decoding anything.
inline constexpr qint64 maxPicturePixels = 300'000'000;
/// The most memory one display may take for decoding and scaling, whatever the drawn size.
inline constexpr qint64 maxDisplayBytes = qint64(1) << 30;
/// The one colour in which a truncated picture shows the part its file no longer holds
/// (mid grey, the colour a JPEG decoder gives its own missing blocks).
inline constexpr QRgb missingPixelColor = 0xff808080;

/// What a picture's header tells without decoding its pixels.
struct PictureInfo {
    QSize storedSize; ///< pixels as stored in the file, before any orientation is applied
    int orientation = 1; ///< EXIF orientation: 1 is as stored, 2-8 mirror and/or rotate
    qint64 fixedBytes = 0; ///< memory the decoder needs whatever size the picture is drawn at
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
        .arg((pixels + 999'999) / 1'000'000);
}
inline QString tooMuchMemory(qint64 bytes)
{
    return QStringLiteral("Showing this picture would need too much memory (%1 MiB).").arg((bytes + 1048575) / 1048576);
}
inline QString outOfMemory()
{
    return QStringLiteral("There is not enough memory to show this picture.");
}
} // namespace reason

/// Where a decoder delivers its pixels, one row at a time, in any row order.
class RowSink
{
public:
    virtual ~RowSink() = default;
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
};

/// Refuses sizes no decoder should attempt: empty, or more than maxPicturePixels.
inline Status checkPictureSize(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return Status::failure(reason::damaged());
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > maxPicturePixels)
        return Status::failure(reason::tooManyPixels(pixels));
    return Status::success();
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

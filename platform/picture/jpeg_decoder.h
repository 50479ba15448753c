#pragma once

#include "platform/picture/decoding.h"

#include <QIODevice>
#include <QImage>

namespace lumbrix {

/// Reads a JPEG's markers up to its frame header: the stored size, the EXIF orientation,
/// and the memory a progressive file needs for its coefficients. Decodes nothing.
Result<PictureInfo> readJpegInfo(QIODevice &device);

/// Decodes a JPEG once for drawing it at `drawSize` and returns the part inside `visible`,
/// both given in the stored orientation; the result is turned upright. The decoder's DCT
/// scaling brings the picture down to the smallest eighth that still covers `drawSize`, only
/// the rows and columns that feed `visible` are decoded, and the final step averages down to
/// the exact size. A truncated file shows what it holds, the rest in the missing-part grey.
Result<QImage> renderJpeg(QIODevice &device, const PictureInfo &info, QSize drawSize, QRect visible);

/// The EXIF orientation (1-8) in the payload of an APP1 segment, or 1 when there is none.
int exifOrientation(const QByteArray &app1);

} // namespace lumbrix

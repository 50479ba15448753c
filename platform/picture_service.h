#pragma once

#include "platform/result.h"

#include <QImage>
#include <QRect>
#include <QSize>

namespace lumbrix {

/// Pixels at the screen's logical 96 dpi to HiMetric (1/100 mm), rounded to the nearest unit.
int pixelsToHiMetric(int pixels);

/// The picture's natural size in HiMetric, read with as little decoding as the format allows.
/// Photos report their upright size (EXIF orientation applied).
Result<QSize> measurePicture(const QString &path);

/// Decodes the picture for drawing at `drawSize` device pixels and returns the part of it that
/// falls inside `visible` (device pixels, (0, 0) being the drawn picture's top-left corner).
/// The result is `visible` clipped to the drawn picture; decoding happens once, at about the
/// drawn size, so a huge photo drawn small never exists in memory at full size.
Result<QImage> renderPicture(const QString &path, QSize drawSize, QRect visible);

} // namespace lumbrix

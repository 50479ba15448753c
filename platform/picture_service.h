#pragma once

#include "platform/result.h"

#include <QImage>
#include <QRect>
#include <QSize>

namespace lumbrix {

/// Pixels at the screen's logical 96 dpi to HiMetric (1/100 mm), rounded to the nearest unit;
/// beyond what an int holds it gives the largest int.
int pixelsToHiMetric(int pixels);

/// The picture's natural size in HiMetric, from its header alone (an icon's: of the image it
/// shows). Photos report their upright size (EXIF orientation applied). BMP, JPEG, GIF, ICO
/// and CUR are shown, whatever the file's name says; the reason for anything else, or for a
/// file that is missing, damaged or too large to show safely, is worded for the user.
Result<QSize> measurePicture(const QString &path);

/// Decodes the picture for drawing at `drawSize` device pixels and returns the part of it that
/// falls inside `visible` (device pixels, (0, 0) being the drawn picture's top-left corner):
/// exactly `visible` clipped to the drawn picture, upright, a null image when none of it is
/// visible. Decoding happens once, at about the drawn size and only where it shows, so a huge
/// photo never exists in memory at full size. A truncated file shows what it holds and the
/// rest in mid grey. The file is opened afresh at every call.
Result<QImage> renderPicture(const QString &path, QSize drawSize, QRect visible);

} // namespace lumbrix

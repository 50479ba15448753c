#pragma once

#include <QRect>
#include <QSize>

namespace lumbrix {

/// The size a picture stored as `stored` shows at once turned upright by EXIF `orientation`.
QSize uprightSize(QSize stored, int orientation);
/// The stored size that shows upright as `upright` (the same swap as uprightSize()).
QSize storedSize(QSize upright, int orientation);
/// The rectangle of stored pixels that shows upright as `rect`, within an upright picture
/// of `uprightSize`.
QRect storedRect(QRect rect, QSize uprightSize, int orientation);

} // namespace lumbrix

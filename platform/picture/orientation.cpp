#include "platform/picture/orientation.h"

#include <algorithm>

namespace lumbrix {

namespace {

bool swapsAxes(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

/// The stored pixel that shows at upright (x, y) of a w x h upright picture. Orientations
/// 5 to 8 store the picture's columns as rows: 6 needs a quarter turn clockwise to stand
/// upright, 8 a quarter turn anticlockwise.
QPoint storedPoint(int x, int y, int w, int h, int orientation)
{
    switch (orientation) {
    case 2:
        return {w - 1 - x, y};
    case 3:
        return {w - 1 - x, h - 1 - y};
    case 4:
        return {x, h - 1 - y};
    case 5:
        return {y, x};
    case 6:
        return {y, w - 1 - x};
    case 7:
        return {h - 1 - y, w - 1 - x};
    case 8:
        return {h - 1 - y, x};
    default:
        return {x, y};
    }
}

} // namespace

QSize uprightSize(QSize stored, int orientation)
{
    return swapsAxes(orientation) ? stored.transposed() : stored;
}

QSize storedSize(QSize upright, int orientation)
{
    return swapsAxes(orientation) ? upright.transposed() : upright;
}

QRect storedRect(QRect rect, QSize uprightSize, int orientation)
{
    if (rect.isEmpty())
        return {};
    const int w = uprightSize.width();
    const int h = uprightSize.height();
    const QPoint a = storedPoint(rect.left(), rect.top(), w, h, orientation);
    const QPoint b = storedPoint(rect.right(), rect.bottom(), w, h, orientation);
    return QRect(
        QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

} // namespace lumbrix

#include "platform/picture_service.h"

#include <QImageReader>

#include <cmath>

namespace lumbrix {

int pixelsToHiMetric(int pixels)
{
    return static_cast<int>(std::lround(pixels * 2540.0 / 96.0));
}

Result<QSize> measurePicture(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return Result<QSize>::failure(reader.errorString());
    return QSize(pixelsToHiMetric(image.width()), pixelsToHiMetric(image.height()));
}

Result<QImage> renderPicture(const QString &path, QSize drawSize, QRect visible)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return Result<QImage>::failure(reader.errorString());
    const QRect part = visible & QRect(QPoint(0, 0), drawSize);
    return image.scaled(drawSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).copy(part);
}

} // namespace lumbrix

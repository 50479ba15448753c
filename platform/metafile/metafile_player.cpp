#include "platform/metafile/metafile_player.h"

#include "platform/metafile/gdi_context.h"
#include "platform/picture/decoding.h"

namespace lumbrix::metafile {

void playMetafile(const Metafile &mf, QPainter &painter, const QRectF &target, PlaybackBudget &budget)
{
    if (target.isEmpty())
        return;
    painter.save();
    {
        GdiContext dc(painter, mf, target, budget);
        if (mf.kind == Kind::Wmf)
            playWmf(mf, dc, budget);
        else
            playEmf(mf, dc, budget);
    }
    painter.restore();
}

Result<QImage> renderMetafile(const Metafile &mf, QSize drawSize, QRect visible)
{
    PlaybackBudget budget;
    return renderMetafile(mf, drawSize, visible, budget);
}

Result<QImage> renderMetafile(const Metafile &mf, QSize drawSize, QRect visible, PlaybackBudget &budget)
{
    const QRect part = visible & QRect(QPoint(0, 0), drawSize);
    if (part.isEmpty())
        return QImage();
    const qint64 bytes = qint64(part.width()) * part.height() * 4;
    if (bytes > maxDisplayBytes)
        return Result<QImage>::failure(reason::tooMuchMemory(bytes));
    QImage image(part.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return Result<QImage>::failure(reason::outOfMemory());
    image.fill(Qt::white);
    QPainter painter(&image);
    playMetafile(mf, painter, QRectF(-part.topLeft(), drawSize), budget);
    painter.end();
    return image;
}

} // namespace lumbrix::metafile

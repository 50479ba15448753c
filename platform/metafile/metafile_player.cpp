#include "platform/metafile/metafile_player.h"

#include "platform/metafile/gdi_context.h"
#include "platform/picture/decoding.h"

namespace lumbrix::metafile {

Playback playMetafile(const Metafile &mf, QPainter &painter, const QRectF &target, PlaybackBudget &budget)
{
    if (target.isEmpty())
        return Playback();
    painter.save();
    Playback playback;
    {
        GdiContext dc(painter, mf, target, budget);
        playback = mf.kind == Kind::Wmf ? playWmf(mf, dc, budget) : playEmf(mf, dc, budget);
    }
    painter.restore();
    return playback;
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
    // A picture that stopped early or left damaged records out still shows what was drawn; a
    // caller that must know asks `budget` whether it ran out.
    const Playback playback = playMetafile(mf, painter, QRectF(-part.topLeft(), drawSize), budget);
    Q_ASSERT(!playback.stopped || budget.stopped());
    painter.end();
    return image;
}

} // namespace lumbrix::metafile

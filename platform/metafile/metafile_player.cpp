#include "platform/metafile/metafile_player.h"

#include "platform/metafile/gdi_context.h"
#include "platform/picture/decoding.h"

#include <QPicture>

namespace lumbrix::metafile {

void playMetafile(const Metafile &mf, QPainter &painter, const QRectF &target)
{
    if (target.isEmpty())
        return;
    painter.save();
    GdiContext dc(painter, mf, target);
    const QDeadlineTimer deadline(maxPlaybackMilliseconds);
    dc.setDeadline(deadline);
    if (mf.kind == Kind::Wmf)
        playWmf(mf, dc, deadline);
    else
        playEmf(mf, dc, deadline);
    painter.restore();
}

Result<QImage> renderMetafile(const Metafile &mf, QSize drawSize, QRect visible)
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
    playMetafile(mf, painter, QRectF(-part.topLeft(), drawSize));
    painter.end();
    return image;
}

QRectF drawnBounds(const Metafile &mf)
{
    // Played into a recording at the file's own units, whose bounding box is the drawing's.
    Metafile identity = mf;
    identity.frame = QRectF(0, 0, 1, 1);
    QPicture picture;
    QPainter painter(&picture);
    playMetafile(identity, painter, QRectF(0, 0, 1, 1));
    painter.end();
    return picture.boundingRect();
}

QString decodeAnsi(const QByteArray &bytes, int charset)
{
    // Windows-1252 differs from Latin-1 only in 0x80-0x9f; other code pages are read as
    // Latin-1, which keeps their ASCII part right.
    static const char16_t cp1252[32] = {0x20ac,
        0x81,
        0x201a,
        0x192,
        0x201e,
        0x2026,
        0x2020,
        0x2021,
        0x2c6,
        0x2030,
        0x160,
        0x2039,
        0x152,
        0x8d,
        0x17d,
        0x8f,
        0x90,
        0x2018,
        0x2019,
        0x201c,
        0x201d,
        0x2022,
        0x2013,
        0x2014,
        0x2dc,
        0x2122,
        0x161,
        0x203a,
        0x153,
        0x9d,
        0x17e,
        0x178};
    QString text(bytes.size(), Qt::Uninitialized);
    const bool windows = charset == 0 || charset == 1;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes[i]);
        text[i] = QChar(windows && c >= 0x80 && c < 0xa0 ? cp1252[c - 0x80] : char16_t(c));
    }
    return text;
}

} // namespace lumbrix::metafile

#include "platform/picture/qt_reader.h"

#include <QImageReader>

namespace lumbrix {

namespace {

Result<QByteArray> readHead(QIODevice &device, int count)
{
    if (!device.seek(0))
        return Result<QByteArray>::failure(reason::cannotRead());
    QByteArray head = device.read(count);
    if (head.size() < count)
        return Result<QByteArray>::failure(reason::truncated());
    return head;
}

Result<PictureInfo> infoOfSize(QSize size)
{
    const auto checked = checkPictureSize(size);
    if (!checked)
        return Result<PictureInfo>::failure(checked.error());
    PictureInfo info;
    info.storedSize = size;
    // The whole frame is decoded, then converted once for scaling.
    info.fixedBytes = qint64(size.width()) * size.height() * 4 * 2;
    return info;
}

} // namespace

Result<PictureInfo> readGifInfo(QIODevice &device)
{
    const auto head = readHead(device, 10);
    if (!head)
        return Result<PictureInfo>::failure(head.error());
    const auto *p = reinterpret_cast<const uchar *>(head->constData());
    if (!head->startsWith("GIF87a") && !head->startsWith("GIF89a"))
        return Result<PictureInfo>::failure(reason::unknownFormat());
    return infoOfSize(QSize(le16(p + 6), le16(p + 8)));
}

Result<PictureInfo> readPngInfo(QIODevice &device)
{
    const auto head = readHead(device, 24);
    if (!head)
        return Result<PictureInfo>::failure(head.error());
    const auto *p = reinterpret_cast<const uchar *>(head->constData());
    if (head->mid(12, 4) != "IHDR")
        return Result<PictureInfo>::failure(reason::damaged());
    const quint32 w = be32(p + 16);
    const quint32 h = be32(p + 20);
    if (w > quint32(INT_MAX) || h > quint32(INT_MAX))
        return Result<PictureInfo>::failure(reason::tooManyPixels(qint64(w) * h));
    return infoOfSize(QSize(int(w), int(h)));
}

Result<QImage> decodeWithQt(QIODevice &device, const QByteArray &format, QSize size)
{
    // Qt's readers refuse anything above their allocation limit; say so in our own words
    // rather than leave it to a generic failure.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    const qint64 pixels = qint64(size.width()) * size.height();
    if (limit > 0 && pixels * 4 > limit)
        return Result<QImage>::failure(reason::tooManyPixels(pixels));
    if (!device.seek(0))
        return Result<QImage>::failure(reason::cannotRead());
    QImageReader reader(&device, format);
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    if (image.isNull()) {
        if (reader.error() == QImageReader::UnsupportedFormatError)
            return Result<QImage>::failure(reason::unknownFormat());
        return Result<QImage>::failure(device.atEnd() ? reason::truncated() : reason::damaged());
    }
    return image;
}

} // namespace lumbrix

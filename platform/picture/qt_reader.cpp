#include "platform/picture/qt_reader.h"

#include <QImageReader>
#include <QLoggingCategory>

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

/// What the header says, checked before it becomes a QSize: a PNG's sides take 32 bits.
Result<PictureInfo> infoOfSize(qint64 width, qint64 height)
{
    const auto checked = checkPictureSize(width, height);
    if (!checked)
        return Result<PictureInfo>::failure(checked.error());
    PictureInfo info;
    info.storedSize = QSize(int(width), int(height));
    // The whole frame is decoded, then converted once for scaling.
    info.fixedBytes = width * height * 4 * 2;
    return info;
}

QLoggingCategory::CategoryFilter previousFilter = nullptr;

/// Qt's readers tell the console what they make of a damaged file (libpng's warnings, a
/// colour profile Qt cannot read); the viewer says what matters on the screen instead.
void quietReaders(QLoggingCategory *category)
{
    if (previousFilter)
        previousFilter(category);
    const char *name = category->categoryName();
    if (qstrcmp(name, "qt.gui.imageio") == 0 || qstrcmp(name, "qt.gui.icc") == 0) {
        category->setEnabled(QtInfoMsg, false);
        category->setEnabled(QtWarningMsg, false);
    }
}

} // namespace

Result<PictureInfo> readPngInfo(QIODevice &device)
{
    const auto head = readHead(device, 24);
    if (!head)
        return Result<PictureInfo>::failure(head.error());
    const auto *p = reinterpret_cast<const uchar *>(head->constData());
    if (head->mid(12, 4) != "IHDR")
        return Result<PictureInfo>::failure(reason::damaged());
    return infoOfSize(be32(p + 16), be32(p + 20));
}

Result<QImage> decodeWithQt(QIODevice &device, const QByteArray &format, QSize size)
{
    static const bool quiet = [] {
        previousFilter = QLoggingCategory::installFilter(quietReaders);
        return true;
    }();
    Q_UNUSED(quiet);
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

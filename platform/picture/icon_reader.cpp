#include "platform/picture/icon_reader.h"

#include "platform/picture/bmp_reader.h"
#include "platform/picture/qt_reader.h"

#include <QBuffer>

#include <algorithm>
#include <optional>

namespace lumbrix {

namespace {

/// Icon images are small; a header that claims more on either side is not believed.
constexpr int maxIconSide = 4096;
/// Icon files up to this size are read into memory to choose their image.
constexpr qint64 maxIconFileCopy = 16 * 1024 * 1024;

/// Bits per pixel of a PNG from its colour type and sample depth.
int pngBitCount(int depth, int colorType)
{
    switch (colorType) {
    case 2:
        return depth * 3;
    case 4:
        return depth * 2;
    case 6:
        return depth * 4;
    default:
        return depth; // grey or palette
    }
}

/// Collects rows into one full-size image.
class ImageSink final : public RowSink
{
public:
    explicit ImageSink(QSize size)
        : m_image(size, QImage::Format_ARGB32)
    {
        m_image.fill(missingPixelColor);
    }
    QRect wantedArea() const override { return m_image.rect(); }
    void addRow(int y, const QRgb *pixels, int x0) override
    {
        std::copy_n(pixels, m_image.width() - x0, reinterpret_cast<QRgb *>(m_image.scanLine(y)) + x0);
    }
    QImage &image() { return m_image; }

private:
    QImage m_image;
};

/// Clears the pixels whose bit is set in the 1-bit mask that follows the colour bits.
void applyMask(QIODevice &device, const BmpLayout &layout, QImage &image)
{
    const int w = layout.size.width();
    const int h = layout.size.height();
    const qint64 stride = (qint64(w) + 31) / 32 * 4;
    const qint64 start = layout.dataOffset + layout.stride * h;
    if (start + stride * h > layout.end || !device.seek(start))
        return; // no mask stored: the picture is opaque
    const QByteArray mask = device.read(stride * h);
    if (mask.size() < stride * h)
        return;
    const auto *bits = reinterpret_cast<const uchar *>(mask.constData());
    for (int row = 0; row < h; ++row) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(h - 1 - row));
        const uchar *m = bits + row * stride;
        for (int x = 0; x < w; ++x) {
            if (m[x / 8] & (0x80 >> (x % 8)))
                line[x] = 0;
        }
    }
}

} // namespace

Result<IconEntry> chooseIconEntry(QIODevice &file)
{
    // A directory may list 65,535 images, each with headers to read at its own place: from a
    // copy in memory that is a few milliseconds, from the file a few hundred thousand system
    // calls. Icon files are small; a large one is read where it lies.
    QByteArray copy;
    if (file.size() <= maxIconFileCopy) {
        if (!file.seek(0))
            return Result<IconEntry>::failure(reason::cannotRead());
        copy = file.readAll();
    }
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QIODevice &device = copy.isEmpty() ? file : static_cast<QIODevice &>(buffer);
    if (!device.seek(0))
        return Result<IconEntry>::failure(reason::cannotRead());
    const QByteArray head = device.read(6);
    if (head.size() < 6)
        return Result<IconEntry>::failure(reason::truncated());
    const int count = le16(reinterpret_cast<const uchar *>(head.constData()) + 4);
    if (count == 0)
        return Result<IconEntry>::failure(reason::damaged());
    const QByteArray directory = device.read(qint64(count) * 16);
    if (directory.size() < qint64(count) * 16)
        return Result<IconEntry>::failure(reason::truncated());
    const qint64 fileSize = device.size();

    std::optional<IconEntry> best;
    QString lastProblem = reason::damaged();
    for (int i = 0; i < count; ++i) {
        const auto *e = reinterpret_cast<const uchar *>(directory.constData()) + 16 * i;
        IconEntry entry;
        entry.offset = le32(e + 12);
        entry.end = std::min<qint64>(entry.offset + le32(e + 8), fileSize);
        if (entry.offset < 6 || entry.offset + 16 > entry.end) {
            lastProblem = entry.offset >= fileSize ? reason::truncated() : reason::damaged();
            continue;
        }
        if (!device.seek(entry.offset))
            continue;
        const QByteArray start = device.read(26);
        if (start.startsWith("\x89PNG\r\n\x1a\n")) {
            if (start.size() < 26 || start.mid(12, 4) != "IHDR") {
                lastProblem = reason::damaged();
                continue;
            }
            const auto *p = reinterpret_cast<const uchar *>(start.constData());
            const quint32 w = be32(p + 16);
            const quint32 h = be32(p + 20);
            if (w == 0 || h == 0 || w > maxIconSide || h > maxIconSide)
                continue;
            entry.png = true;
            entry.size = QSize(int(w), int(h));
            entry.bitCount = pngBitCount(p[24], p[25]);
        } else {
            const auto layout = readIconBitmapHeader(device, entry.offset, entry.end);
            if (!layout) {
                lastProblem = layout.error();
                continue;
            }
            if (layout->size.width() > maxIconSide || layout->size.height() > maxIconSide)
                continue;
            entry.size = layout->size;
            entry.bitCount = layout->bitCount;
        }
        const auto area = [](const IconEntry &x) {
            return qint64(x.size.width()) * x.size.height();
        };
        if (!best || area(entry) > area(*best) || (area(entry) == area(*best) && entry.bitCount > best->bitCount))
            best = entry;
    }
    if (!best)
        return Result<IconEntry>::failure(lastProblem);
    const auto size = checkPictureSize(best->size);
    if (!size)
        return Result<IconEntry>::failure(size.error());
    return *best;
}

Result<QImage> decodeIconEntry(QIODevice &device, const IconEntry &entry)
{
    if (entry.png) {
        if (!device.seek(entry.offset))
            return Result<QImage>::failure(reason::cannotRead());
        QByteArray bytes = device.read(entry.end - entry.offset);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return decodeWithQt(buffer, "png", entry.size);
    }
    auto header = readIconBitmapHeader(device, entry.offset, entry.end);
    if (!header)
        return Result<QImage>::failure(header.error());
    BmpLayout &layout = header.value();
    if (layout.alpha)
        layout.alpha = anyAlphaSet(device, layout);
    ImageSink sink(layout.size);
    if (sink.image().isNull())
        return Result<QImage>::failure(reason::outOfMemory());
    const auto decoded = decodeBmpPixels(device, layout, sink);
    if (!decoded)
        return Result<QImage>::failure(decoded.error());
    if (!layout.alpha)
        applyMask(device, layout, sink.image());
    return std::move(sink.image());
}

} // namespace lumbrix

#include "platform/metafile/dib.h"

#include "platform/metafile/record_reader.h"

#include <QBuffer>
#include <QImageReader>

#include <bit>

namespace lumbrix::metafile {

namespace {

struct DibHeader {
    qint64 headerSize = 0;
    int width = 0;
    int height = 0; ///< negative: top-down rows
    int bitCount = 0;
    quint32 compression = 0;
    quint32 colorsUsed = 0;
    quint32 masks[4] = {0, 0, 0, 0};
    bool core = false;
    int paletteEntries() const
    {
        // JPEG and PNG payloads give no bit count, and carry their own colours.
        if (bitCount == 0 || bitCount > 8)
            return 0;
        const int full = 1 << bitCount;
        return colorsUsed && colorsUsed < quint32(full) ? int(colorsUsed) : full;
    }
    qint64 infoSize() const
    {
        qint64 size = headerSize + qint64(paletteEntries()) * (core ? 3 : 4);
        if (headerSize == 40 && (compression == 3 || compression == 6))
            size += compression == 3 ? 12 : 16;
        return size;
    }
};

bool readHeader(const uchar *info, qint64 infoSize, DibHeader &h)
{
    RecordReader r(info, qsizetype(infoSize));
    h.headerSize = r.u32();
    if (h.headerSize == 12) {
        h.core = true;
        h.width = r.u16();
        h.height = r.u16();
        r.skip(2);
        h.bitCount = r.u16();
    } else if (h.headerSize >= 40 && h.headerSize <= 124) {
        h.width = r.i32();
        h.height = r.i32();
        r.skip(2);
        h.bitCount = r.u16();
        h.compression = r.u32();
        r.skip(12);
        h.colorsUsed = r.u32();
        r.skip(4);
        if (h.compression == 3 || h.compression == 6) {
            const int n = h.compression == 6 || h.headerSize >= 56 ? 4 : 3;
            for (int i = 0; i < n; ++i)
                h.masks[i] = r.u32();
        }
    } else {
        return false;
    }
    if (!r.ok() || h.width <= 0 || h.height == 0 || h.height == INT_MIN)
        return false;
    if (qint64(h.width) * std::abs(qint64(h.height)) > maxBitmapPixels)
        return false;
    return h.compression == 4 || h.compression == 5 || h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8
        || h.bitCount == 16 || h.bitCount == 24 || h.bitCount == 32;
}

/// Value of `pixel` under `mask`, scaled to 0-255.
int field(quint32 pixel, quint32 mask)
{
    if (!mask)
        return 255;
    const int shift = std::countr_zero(mask);
    const quint32 value = (pixel & mask) >> shift;
    const quint32 max = mask >> shift;
    return int((value * 255 + max / 2) / max);
}

QImage decodeCompressedPayload(const DibHeader &h, const uchar *bits, qint64 bitsSize)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(bits), qsizetype(bitsSize));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, h.compression == 4 ? "jpeg" : "png");
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > maxBitmapPixels)
        return QImage();
    return reader.read();
}

/// Expands RLE4 or RLE8 data into one palette index per byte, rows bottom-up as stored.
bool expandRle(const DibHeader &h, const uchar *bits, qint64 size, std::vector<uchar> &indexes)
{
    const int width = h.width, height = std::abs(h.height);
    indexes.assign(size_t(width) * size_t(height), 0);
    const bool four = h.compression == 2;
    int x = 0, y = 0;
    qint64 i = 0;
    const auto put = [&](int value) {
        if (x < width && y < height)
            indexes[size_t(y) * size_t(width) + size_t(x)] = uchar(value);
        ++x;
    };
    while (i + 1 < size && y < height) {
        const int count = bits[i], value = bits[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count && x < width; ++k)
                put(four ? (k % 2 ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (i + 1 >= size)
                break;
            x += bits[i];
            y += bits[i + 1];
            i += 2;
        } else {
            const qint64 bytes = four ? (value + 1) / 2 : value;
            if (bytes > size - i)
                break;
            for (int k = 0; k < value && x < width; ++k)
                put(four ? (k % 2 ? bits[i + k / 2] & 15 : bits[i + k / 2] >> 4) : bits[i + k]);
            i += (bytes + 1) & ~qint64(1);
        }
    }
    return true;
}

} // namespace

qint64 dibInfoSize(const uchar *info, qint64 available)
{
    DibHeader h;
    if (!readHeader(info, available, h))
        return -1;
    const qint64 size = h.infoSize();
    return size <= available ? size : -1;
}

bool dibBottomUp(const uchar *info, qint64 available)
{
    DibHeader h;
    return readHeader(info, available, h) && h.height > 0;
}

QImage decodeDib(const uchar *info, qint64 infoSize, const uchar *bits, qint64 bitsSize, bool keepAlpha)
{
    DibHeader h;
    if (!info || !bits || !readHeader(info, infoSize, h) || h.infoSize() > infoSize)
        return QImage();
    if (h.compression == 4 || h.compression == 5)
        return decodeCompressedPayload(h, bits, bitsSize);

    QList<QRgb> palette(h.paletteEntries());
    const uchar *table = info + h.headerSize;
    const int entry = h.core ? 3 : 4;
    for (int i = 0; i < palette.size(); ++i)
        palette[i] = qRgb(table[i * entry + 2], table[i * entry + 1], table[i * entry]);

    const int width = h.width, height = std::abs(h.height);
    const bool topDown = h.height < 0;
    // Runs cover at most a few hundred pixels a byte, and blank rows two bytes each: a
    // run-length bitmap far larger than its data would cost its whole size for nothing.
    if ((h.compression == 1 || h.compression == 2) && qint64(width) * height > std::max<qint64>(bitsSize, 0) * 1024)
        return QImage();
    // AlphaBlend's pixels come premultiplied.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    const auto rowOf = [&](int stored) {
        return topDown ? stored : height - 1 - stored;
    };
    const auto color = [&](int index) {
        return index < palette.size() ? palette[index] : qRgb(0, 0, 0);
    };

    if (h.compression == 1 || h.compression == 2) {
        if (h.bitCount != (h.compression == 1 ? 8 : 4) || topDown)
            return QImage();
        std::vector<uchar> indexes;
        expandRle(h, bits, bitsSize, indexes);
        for (int y = 0; y < height; ++y) {
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(rowOf(y)));
            for (int x = 0; x < width; ++x)
                out[x] = color(indexes[size_t(y) * size_t(width) + size_t(x)]);
        }
        return image;
    }
    if (h.compression != 0 && h.compression != 3 && h.compression != 6)
        return QImage();

    const qint64 stride = ((qint64(width) * h.bitCount + 31) / 32) * 4;
    const int rows = int(std::min<qint64>(height, bitsSize / stride));
    quint32 masks[4] = {h.masks[0], h.masks[1], h.masks[2], keepAlpha ? h.masks[3] : 0};
    if (h.compression == 0) {
        if (h.bitCount == 16) {
            masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f, masks[3] = 0;
        } else if (h.bitCount == 32) {
            masks[0] = 0xff0000, masks[1] = 0xff00, masks[2] = 0xff, masks[3] = keepAlpha ? 0xff000000 : 0;
        }
    }
    for (int y = 0; y < rows; ++y) {
        const uchar *in = bits + y * stride;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(rowOf(y)));
        for (int x = 0; x < width; ++x) {
            switch (h.bitCount) {
            case 1:
                out[x] = color((in[x >> 3] >> (7 - (x & 7))) & 1);
                break;
            case 4:
                out[x] = color((in[x >> 1] >> (x & 1 ? 0 : 4)) & 15);
                break;
            case 8:
                out[x] = color(in[x]);
                break;
            case 24:
                out[x] = qRgb(in[x * 3 + 2], in[x * 3 + 1], in[x * 3]);
                break;
            default: {
                const quint32 v = h.bitCount == 16 ? quint32(in[x * 2] | (in[x * 2 + 1] << 8))
                                                   : quint32(in[x * 4]) | (quint32(in[x * 4 + 1]) << 8)
                        | (quint32(in[x * 4 + 2]) << 16) | (quint32(in[x * 4 + 3]) << 24);
                const int a = field(v, masks[3]);
                out[x] = qRgba(std::min(a, field(v, masks[0])),
                    std::min(a, field(v, masks[1])),
                    std::min(a, field(v, masks[2])),
                    a);
            }
            }
        }
    }
    return image;
}

} // namespace lumbrix::metafile

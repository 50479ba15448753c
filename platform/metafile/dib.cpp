#include "platform/metafile/dib.h"

#include "platform/metafile/costs.h"
#include "platform/metafile/playback_budget.h"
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

/// The size a JPEG or PNG payload declares; invalid for one that is not there or too large.
QSize payloadSize(const DibHeader &h, const uchar *bits, qint64 bitsSize)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(bits), qsizetype(bitsSize));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer, h.compression == 4 ? "jpeg" : "png").size();
    return size.isValid() && qint64(size.width()) * size.height() <= maxBitmapPixels ? size : QSize();
}

QImage decodeCompressedPayload(const DibHeader &h, const uchar *bits, qint64 bitsSize)
{
    if (!payloadSize(h, bits, bitsSize).isValid())
        return QImage();
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(bits), qsizetype(bitsSize));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, h.compression == 4 ? "jpeg" : "png").read();
}

qint64 rowBytes(const DibHeader &h)
{
    return ((qint64(h.width) * h.bitCount + 31) / 32) * 4;
}

/// The rows of an uncompressed bitmap that its data holds.
int heldRows(const DibHeader &h, qint64 bitsSize)
{
    return int(std::min<qint64>(std::abs(h.height), std::max<qint64>(bitsSize, 0) / rowBytes(h)));
}

bool runLength(const DibHeader &h)
{
    return h.compression == 1 || h.compression == 2;
}

/// Expands RLE4 or RLE8 data into one palette index per byte, rows bottom-up as stored; false
/// when `budget` expires on the way.
bool expandRle(const DibHeader &h, const uchar *bits, qint64 size, std::vector<uchar> &indexes, PlaybackBudget *budget)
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
            if (++y % 64 == 0 && budget && budget->expired())
                return false;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (i + 1 >= size)
                break;
            x += bits[i];
            y += bits[i + 1];
            i += 2;
            if (budget && budget->expired())
                return false;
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

std::optional<DibCost> dibCost(const uchar *info, qint64 infoSize, const uchar *bits, qint64 bitsSize)
{
    DibHeader h;
    if (!info || !bits || !readHeader(info, infoSize, h) || h.infoSize() > infoSize)
        return std::nullopt;
    qint64 pixels = 0;
    if (h.compression == 4 || h.compression == 5) {
        const QSize size = payloadSize(h, bits, bitsSize);
        if (!size.isValid())
            return std::nullopt;
        // the decoder's own image besides the one it returns
        pixels = qint64(size.width()) * size.height();
        return DibCost {pixels, pixels * 8};
    }
    if (runLength(h)) {
        // every pixel, as an index and then a colour
        pixels = qint64(h.width) * std::abs(h.height);
        return DibCost {pixels, pixels * 5};
    }
    pixels = qint64(h.width) * heldRows(h, bitsSize);
    return DibCost {pixels, pixels * 4};
}

Dib decodeDib(
    const uchar *info, qint64 infoSize, const uchar *bits, qint64 bitsSize, bool keepAlpha, PlaybackBudget *budget)
{
    DibHeader h;
    if (!info || !bits || !readHeader(info, infoSize, h) || h.infoSize() > infoSize)
        return Dib();
    const int width = h.width, height = std::abs(h.height);
    Dib dib;
    dib.size = QSize(width, height);
    if (h.compression == 4 || h.compression == 5) {
        dib.rows = decodeCompressedPayload(h, bits, bitsSize);
        dib.size = dib.rows.size();
        return dib;
    }

    QList<QRgb> palette(h.paletteEntries());
    const uchar *table = info + h.headerSize;
    const int entry = h.core ? 3 : 4;
    for (int i = 0; i < palette.size(); ++i)
        palette[i] = qRgb(table[i * entry + 2], table[i * entry + 1], table[i * entry]);
    const bool topDown = h.height < 0;
    const auto color = [&](int index) {
        return index < palette.size() ? palette[index] : qRgb(0, 0, 0);
    };

    if (runLength(h)) {
        // Runs cover at most a few hundred pixels a byte, and blank rows two bytes each: a
        // run-length bitmap far larger than its data would cost its whole size for nothing.
        if (qint64(width) * height > std::max<qint64>(bitsSize, 0) * 1024)
            return Dib();
        if (h.bitCount != (h.compression == 1 ? 8 : 4) || topDown)
            return Dib();
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return Dib();
        std::vector<uchar> indexes;
        if (!expandRle(h, bits, bitsSize, indexes, budget))
            return Dib();
        for (int y = 0; y < height; ++y) {
            if (budget && y % 64 == 63 && budget->expired())
                return Dib();
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(height - 1 - y));
            for (int x = 0; x < width; ++x)
                out[x] = color(indexes[size_t(y) * size_t(width) + size_t(x)]);
        }
        dib.rows = image;
        return dib;
    }
    if (h.compression != 0 && h.compression != 3 && h.compression != 6)
        return Dib();

    // Only the rows the data holds: bottom-up, the last of the declared rows.
    const qint64 stride = rowBytes(h);
    const int rows = heldRows(h, bitsSize);
    if (rows == 0)
        return dib;
    // AlphaBlend's pixels come premultiplied.
    QImage image(width, rows, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return Dib();
    dib.top = topDown ? 0 : height - rows;
    quint32 masks[4] = {h.masks[0], h.masks[1], h.masks[2], keepAlpha ? h.masks[3] : 0};
    if (h.compression == 0) {
        if (h.bitCount == 16) {
            masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f, masks[3] = 0;
        } else if (h.bitCount == 32) {
            masks[0] = 0xff0000, masks[1] = 0xff00, masks[2] = 0xff, masks[3] = keepAlpha ? 0xff000000 : 0;
        }
    }
    int decoded = 0;
    for (; decoded < rows; ++decoded) {
        const int y = decoded;
        if (budget && y % 64 == 63 && budget->expired())
            break;
        const uchar *in = bits + y * stride;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(topDown ? y : rows - 1 - y));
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
    // Stopped by the clock: what was decoded, as far as it goes.
    if (decoded < rows) {
        if (decoded == 0)
            return dib;
        image = topDown ? image.copy(0, 0, width, decoded) : image.copy(0, rows - decoded, width, decoded);
        dib.top = topDown ? 0 : height - decoded;
    }
    dib.rows = image;
    return dib;
}

Dib decodeDibWithin(
    PlaybackBudget &budget, const uchar *info, qint64 infoSize, const uchar *bits, qint64 bitsSize, bool keepAlpha)
{
    const auto cost = dibCost(info, infoSize, bits, bitsSize);
    if (!cost || !budget.spend(cost->pixels * cost::decodedPixel, cost->bytes))
        return Dib();
    return decodeDib(info, infoSize, bits, bitsSize, keepAlpha, &budget);
}

} // namespace lumbrix::metafile

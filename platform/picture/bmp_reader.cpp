#include "platform/picture/bmp_reader.h"

#include "platform/picture/byte_reader.h"
#include "platform/picture/color_profile.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace lumbrix {

namespace {

enum Compression : quint32 {
    BiRgb = 0,
    BiRle8 = 1,
    BiRle4 = 2,
    BiBitFields = 3,
    BiJpeg = 4,
    BiPng = 5,
    BiAlphaBitFields = 6,
};

template<typename T> Result<T> fail(const QString &why)
{
    return Result<T>::failure(why);
}

/// Reads exactly `count` bytes at `offset`, or reports how the file falls short.
Result<QByteArray> readAt(QIODevice &device, qint64 offset, qint64 count)
{
    if (!device.seek(offset))
        return fail<QByteArray>(reason::truncated());
    QByteArray bytes = device.read(count);
    if (bytes.size() < count)
        return fail<QByteArray>(reason::truncated());
    return bytes;
}

/// Where `offset` bytes into the DIB header at `header` would be, or 0 when the header is shorter.
quint32 field32(const QByteArray &header, int offset)
{
    return header.size() >= offset + 4 ? le32(reinterpret_cast<const uchar *>(header.constData()) + offset) : 0;
}

/// `declaredData` < 0: the pixels follow the palette (icons).
Result<BmpLayout> readDib(QIODevice &device, qint64 offset, qint64 end, qint64 declaredData, bool icon)
{
    const auto sizeField = readAt(device, offset, 4);
    if (!sizeField)
        return fail<BmpLayout>(sizeField.error());
    const quint32 headerSize = le32(reinterpret_cast<const uchar *>(sizeField->constData()));
    if (headerSize < 12 || (headerSize > 12 && headerSize < 16) || headerSize > 4096)
        return fail<BmpLayout>(reason::damaged());
    const auto headerBytes = readAt(device, offset, std::min<quint32>(headerSize, 124));
    if (!headerBytes)
        return fail<BmpLayout>(headerBytes.error());
    const QByteArray &header = *headerBytes;
    const auto *h = reinterpret_cast<const uchar *>(header.constData());

    BmpLayout layout;
    const bool core = headerSize == 12;
    const bool windows = headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize >= 108;
    qint64 width = 0;
    qint64 height = 0;
    quint32 compression = BiRgb;
    quint32 colorsUsed = 0;
    if (core) {
        width = le16(h + 4);
        height = le16(h + 6);
        layout.bitCount = le16(h + 10);
    } else {
        width = qint32(le32(h + 4));
        height = qint32(le32(h + 8));
        layout.bitCount = le16(h + 14);
        compression = field32(header, 16);
        colorsUsed = field32(header, 32);
    }
    if (icon) {
        if (height <= 0)
            return fail<BmpLayout>(reason::damaged());
        height /= 2;
    }
    layout.topDown = height < 0;
    height = height < 0 ? -height : height;
    const auto checked = checkPictureSize(width, height);
    if (!checked)
        return fail<BmpLayout>(checked.error());
    layout.size = QSize(int(width), int(height));

    // What the compression field means, and which masks come with the header.
    int maskBytes = 0;
    const int bits = layout.bitCount;
    switch (compression) {
    case BiRgb:
        if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return fail<BmpLayout>(bits == 64 ? reason::unsupportedBmp() : reason::damaged());
        layout.coding = BmpLayout::Coding::Plain;
        break;
    case BiRle8:
        if (bits != 8)
            return fail<BmpLayout>(reason::damaged());
        layout.coding = BmpLayout::Coding::Rle8;
        break;
    case BiRle4:
        if (bits != 4)
            return fail<BmpLayout>(reason::damaged());
        layout.coding = BmpLayout::Coding::Rle4;
        break;
    case BiBitFields:
    case BiAlphaBitFields:
        if (!windows) // OS/2 uses these numbers for Huffman and 24-bit run-length coding
            return fail<BmpLayout>(reason::unsupportedBmp());
        if (bits != 16 && bits != 32)
            return fail<BmpLayout>(reason::damaged());
        layout.coding = BmpLayout::Coding::BitFields;
        if (headerSize == 40)
            maskBytes = compression == BiAlphaBitFields ? 16 : 12;
        break;
    case BiJpeg:
    case BiPng:
        return fail<BmpLayout>(reason::unsupportedBmp());
    default:
        return fail<BmpLayout>(reason::damaged());
    }
    if (icon && (layout.coding == BmpLayout::Coding::Rle4 || layout.coding == BmpLayout::Coding::Rle8))
        return fail<BmpLayout>(reason::unsupportedBmp());

    if (layout.coding == BmpLayout::Coding::BitFields) {
        QByteArray masks = header.mid(40, 16);
        if (maskBytes > 0) {
            const auto extra = readAt(device, offset + headerSize, maskBytes);
            if (!extra)
                return fail<BmpLayout>(extra.error());
            masks = *extra;
        }
        const auto *m = reinterpret_cast<const uchar *>(masks.constData());
        for (int i = 0; i < 4 && (i + 1) * 4 <= masks.size(); ++i)
            layout.masks[size_t(i)] = le32(m + 4 * i);
        if (headerSize == 52 || (headerSize == 40 && compression == BiBitFields))
            layout.masks[3] = 0; // these carry no alpha mask
    } else if (bits == 16) {
        layout.masks = {0x7c00, 0x03e0, 0x001f, 0};
    } else if (bits == 32) {
        layout.masks = {0xff0000, 0x00ff00, 0x0000ff, icon ? 0xff000000u : 0u};
    }
    if (bits == 16) {
        for (quint32 &mask : layout.masks)
            mask &= 0xffff;
    }
    if (layout.coding == BmpLayout::Coding::BitFields && (layout.masks[0] | layout.masks[1] | layout.masks[2]) == 0)
        return fail<BmpLayout>(reason::damaged());
    layout.alpha = layout.masks[3] != 0;

    // The palette: BGR triples after the old OS/2 header, BGRx quads after the others.
    const qint64 paletteStart = offset + headerSize + maskBytes;
    const int entrySize = core ? 3 : 4;
    qint64 entries = 0;
    if (bits <= 8) {
        const qint64 full = qint64(1) << bits;
        entries = colorsUsed > 0 && colorsUsed < full ? colorsUsed : full;
    }
    if (declaredData >= 0) {
        if (declaredData >= end)
            return fail<BmpLayout>(reason::truncated());
        if (declaredData >= paletteStart) {
            entries = std::min(entries, (declaredData - paletteStart) / entrySize);
            layout.dataOffset = declaredData;
        } else {
            layout.dataOffset = paletteStart + entries * entrySize; // an offset that cannot be right
        }
    } else {
        layout.dataOffset = paletteStart + entries * entrySize;
    }
    layout.palette.fill(qRgb(0, 0, 0));
    if (entries > 0) {
        const auto palette = readAt(device, paletteStart, entries * entrySize);
        if (!palette)
            return fail<BmpLayout>(palette.error());
        const auto *p = reinterpret_cast<const uchar *>(palette->constData());
        for (qint64 i = 0; i < entries; ++i, p += entrySize)
            layout.palette[size_t(i)] = qRgb(p[2], p[1], p[0]);
    }
    // A version-5 header may embed a profile, placed from the header's start.
    constexpr quint32 profileEmbedded = 0x4d424544; // 'MBED'
    if (!icon && headerSize >= 124 && field32(header, 56) == profileEmbedded) {
        layout.profileOffset = offset + field32(header, 112);
        layout.profileSize = field32(header, 116);
    }
    layout.stride = (width * bits + 31) / 32 * 4;
    layout.end = end;
    if (layout.dataOffset >= end)
        return fail<BmpLayout>(reason::truncated());
    return layout;
}

/// Turns one mask's bits of a pixel into 0-255.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(quint32 m)
        : mask(m)
    {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            bits = 32 - std::countl_zero(mask >> shift);
        }
    }
    int operator()(quint32 pixel, int absent) const
    {
        if (bits == 0)
            return absent;
        const quint32 v = (pixel & mask) >> shift;
        if (bits >= 8)
            return int(v >> (bits - 8));
        const quint32 max = (1u << bits) - 1;
        return int((v * 255 + max / 2) / max);
    }
};

/// Converts stored pixels to ARGB. `bytes` holds the row from pixel `first` on.
class PixelConverter
{
public:
    explicit PixelConverter(const BmpLayout &layout)
        : m_layout(layout)
        , m_red(layout.masks[0])
        , m_green(layout.masks[1])
        , m_blue(layout.masks[2])
        , m_alpha(layout.alpha ? layout.masks[3] : 0)
    { }

    void convert(const uchar *bytes, int first, int count, QRgb *out) const
    {
        const int bits = m_layout.bitCount;
        switch (bits) {
        case 1:
        case 2:
        case 4:
        case 8: {
            const int perByte = 8 / bits;
            const int mask = (1 << bits) - 1;
            const qint64 firstBit = qint64(first % perByte) * bits; // in the first byte read
            for (int i = 0; i < count; ++i) {
                const qint64 bit = firstBit + qint64(i) * bits;
                const int index = (bytes[bit / 8] >> (8 - bits - bit % 8)) & mask;
                out[i] = m_layout.palette[size_t(index)];
            }
            break;
        }
        case 24:
            for (int i = 0; i < count; ++i, bytes += 3)
                out[i] = qRgb(bytes[2], bytes[1], bytes[0]);
            break;
        case 16:
            for (int i = 0; i < count; ++i, bytes += 2)
                out[i] = pixel(le16(bytes));
            break;
        case 32:
            for (int i = 0; i < count; ++i, bytes += 4)
                out[i] = pixel(le32(bytes));
            break;
        }
    }

private:
    QRgb pixel(quint32 v) const { return qRgba(m_red(v, 0), m_green(v, 0), m_blue(v, 0), m_alpha(v, 255)); }

    const BmpLayout &m_layout;
    Channel m_red, m_green, m_blue, m_alpha;
};

/// Image row of stored row `storedRow`.
int imageRow(const BmpLayout &layout, int storedRow)
{
    return layout.topDown ? storedRow : layout.size.height() - 1 - storedRow;
}

Status decodePlain(QIODevice &device, const BmpLayout &layout, RowSink &sink, QRect wanted)
{
    const int bits = layout.bitCount;
    const qint64 firstByte = qint64(wanted.left()) * bits / 8;
    const qint64 lastByte = (qint64(wanted.right() + 1) * bits + 7) / 8;
    const int h = layout.size.height();
    const int from = layout.topDown ? wanted.top() : h - 1 - wanted.bottom();
    int to = layout.topDown ? wanted.bottom() : h - 1 - wanted.top();
    // Rows the file no longer holds are left out, so they show as missing.
    const qint64 room = layout.end - layout.dataOffset - lastByte;
    const qint64 held = room < 0 ? -1 : room / layout.stride;
    to = int(std::min<qint64>(to, held));
    if (from > to)
        return Status::success();

    const PixelConverter converter(layout);
    QByteArray bytes(lastByte - firstByte, Qt::Uninitialized);
    std::vector<QRgb> row(size_t(wanted.width()));
    for (int stored = from; stored <= to; ++stored) {
        if (sink.stopRequested())
            return Status::failure(reason::stopped());
        if (!device.seek(layout.dataOffset + stored * layout.stride + firstByte)
            || device.read(bytes.data(), bytes.size()) != bytes.size())
            break;
        converter.convert(
            reinterpret_cast<const uchar *>(bytes.constData()), wanted.left(), wanted.width(), row.data());
        sink.addRow(imageRow(layout, stored), row.data(), wanted.left());
    }
    return Status::success();
}

Status decodeRle(QIODevice &device, const BmpLayout &layout, RowSink &sink, QRect wanted)
{
    const bool four = layout.coding == BmpLayout::Coding::Rle4;
    const int w = layout.size.width();
    const int h = layout.size.height();
    const int left = wanted.left();
    const int end = wanted.right() + 1;
    const PixelRun blank {left, layout.palette[0], layout.palette[0]};
    // The wanted columns of the row being decoded, as runs: what the data holds, not what the
    // header declares, so a wide row costs no more than its data.
    std::vector<PixelRun> runs {blank};
    bool written = false;
    ByteReader in(device, layout.dataOffset);
    // The column and the stored row being decoded. Runs, literals and moves are clamped to
    // what is left of the row and of the picture, so that x never passes w nor stored h,
    // however much the data says: pixels past the width are dropped.
    int x = 0;
    int stored = 0;
    // Finished rows of entry 0 only, not yet sent: sent as one run, however many.
    int blankFrom = 0;
    int blankCount = 0;

    const auto flushBlankRows = [&] {
        if (blankCount == 0)
            return;
        const int a = imageRow(layout, blankFrom);
        const int b = imageRow(layout, blankFrom + blankCount - 1);
        sink.addRunRows(std::min(a, b), std::max(a, b), &blank, 1);
        blankCount = 0;
    };
    const auto addBlankRows = [&](int count) {
        count = std::min(count, h - stored);
        if (count <= 0)
            return;
        if (blankCount == 0)
            blankFrom = stored;
        blankCount += count;
        stored += count;
    };
    const auto emitRow = [&] {
        if (!written) {
            addBlankRows(1);
        } else {
            flushBlankRows();
            const int y = imageRow(layout, stored);
            if (y >= wanted.top() && y <= wanted.bottom())
                sink.addRunRows(y, y, runs.data(), runs.size());
            runs.assign(1, blank);
            written = false;
            ++stored;
        }
        x = 0;
    };
    // Sets columns [from, to) to `even` and `odd` by turns. The data only ever moves right,
    // so this is past every column set before, inside the last run.
    const auto paint = [&](int from, int to, QRgb even, QRgb odd) {
        if (from < left && (left - from) % 2 == 1)
            std::swap(even, odd);
        from = std::max(from, left);
        to = std::min(to, end);
        if (from >= to)
            return;
        written = true;
        const PixelRun after {to, runs.back().at(to), runs.back().at(to + 1)};
        if (runs.back().start == from)
            runs.pop_back();
        const PixelRun painted {from, even, odd};
        const bool extends
            = !runs.empty() && painted.solid() && runs.back().solid() && runs.back().color == painted.color;
        if (!extends)
            runs.push_back(painted);
        if (to < end && !(after.solid() && painted.solid() && after.color == painted.color))
            runs.push_back(after);
    };
    // `count` pixels alternating between indices `even` and `odd` (one index for RLE8).
    const auto putRun = [&](int count, int even, int odd) {
        const int n = std::min(count, w - x);
        paint(x, x + n, layout.palette[size_t(even)], layout.palette[size_t(odd)]);
        x += n;
    };
    const auto put = [&](int index) {
        if (x == w)
            return;
        paint(x, x + 1, layout.palette[size_t(index)], layout.palette[size_t(index)]);
        ++x;
    };

    // Returns where the data ends, early or at the end of the picture.
    const auto decode = [&] {
        while (stored < h) {
            if (sink.stopRequested())
                return;
            const int count = in.next();
            const int value = in.next();
            if (value < 0)
                return; // truncated: the rows not reached show as missing
            if (count > 0) {
                putRun(count, four ? value >> 4 : value, four ? value & 15 : value);
                continue;
            }
            switch (value) {
            case 0: // end of line
                emitRow();
                break;
            case 1: // end of picture: what was not drawn stays at entry 0
                emitRow();
                addBlankRows(h - stored);
                return;
            case 2: { // move right and down
                const int dx = in.next();
                const int dy = in.next();
                if (dy < 0)
                    return;
                if (dy > 0) {
                    const int keepX = x;
                    emitRow();
                    addBlankRows(dy - 1);
                    x = keepX;
                }
                x = std::min(x + dx, w);
                break;
            }
            default: { // a literal run of `value` pixels, padded to an even number of bytes
                const int bytes = four ? (value + 1) / 2 : value;
                int b = 0;
                for (int i = 0; i < value; ++i) {
                    if (!four || i % 2 == 0) {
                        b = in.next();
                        if (b < 0)
                            return;
                    }
                    put(four ? ((i % 2) == 0 ? b >> 4 : b & 15) : b);
                }
                if (bytes % 2 != 0 && in.next() < 0)
                    return;
                break;
            }
            }
        }
    };
    decode();
    flushBlankRows();
    return Status::success();
}

} // namespace

Result<BmpLayout> readBmpHeader(QIODevice &device)
{
    const auto fileHeader = readAt(device, 0, 14);
    if (!fileHeader)
        return fail<BmpLayout>(fileHeader.error());
    const auto *f = reinterpret_cast<const uchar *>(fileHeader->constData());
    if (f[0] != 'B' || f[1] != 'M')
        return fail<BmpLayout>(reason::unknownFormat());
    return readDib(device, 14, device.size(), le32(f + 10), false);
}

Result<BmpLayout> readIconBitmapHeader(QIODevice &device, qint64 offset, qint64 end)
{
    return readDib(device, offset, end, -1, true);
}

QByteArray readBmpProfile(QIODevice &device, const BmpLayout &layout)
{
    if (layout.profileSize <= 0 || layout.profileSize > maxProfileBytes
        || layout.profileOffset + layout.profileSize > layout.end)
        return {};
    const auto profile = readAt(device, layout.profileOffset, layout.profileSize);
    return profile ? *profile : QByteArray();
}

bool anyAlphaSet(QIODevice &device, const BmpLayout &layout)
{
    if (!layout.alpha || layout.coding == BmpLayout::Coding::Rle4 || layout.coding == BmpLayout::Coding::Rle8)
        return false;
    const qint64 bytesPerPixel = layout.bitCount / 8;
    const qint64 rowBytes = layout.size.width() * bytesPerPixel;
    // Rows are read in pieces of whole pixels, so a wide row needs no buffer of its size.
    const qint64 piece = std::min<qint64>(rowBytes, 16384 * bytesPerPixel);
    ByteReader in(device, layout.dataOffset);
    QByteArray buffer(piece, Qt::Uninitialized);
    auto *p = reinterpret_cast<uchar *>(buffer.data());
    const quint32 mask = layout.masks[3];
    for (int y = 0; y < layout.size.height(); ++y) {
        for (qint64 done = 0; done < rowBytes; done += piece) {
            const qint64 n = std::min(piece, rowBytes - done);
            if (!in.read(p, n))
                return false;
            for (qint64 i = 0; i < n; i += bytesPerPixel) {
                const quint32 v = bytesPerPixel == 4 ? le32(p + i) : le16(p + i);
                if (v & mask)
                    return true;
            }
        }
        if (!in.skip(layout.stride - rowBytes))
            return false;
    }
    return false;
}

Status decodeBmpPixels(QIODevice &device, const BmpLayout &layout, RowSink &sink)
{
    if (layout.dataOffset >= layout.end)
        return Status::failure(reason::truncated());
    const QRect wanted = sink.wantedArea() & QRect(QPoint(0, 0), layout.size);
    if (wanted.isEmpty())
        return Status::success();
    if (layout.coding == BmpLayout::Coding::Rle4 || layout.coding == BmpLayout::Coding::Rle8)
        return decodeRle(device, layout, sink, wanted);
    return decodePlain(device, layout, sink, wanted);
}

} // namespace lumbrix

#pragma once

// Small picture files written byte by byte, so each test shows exactly what it feeds the
// picture service: BMPs of every header version and coding, icons and cursors, and JPEGs
// with an EXIF orientation (GIFs: gif_fixtures.h).

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <vector>

namespace lumbrix::test {

inline void putLe16(QByteArray &out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

inline void putLe32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

inline void putBe16(QByteArray &out, int v)
{
    out.append(char((v >> 8) & 0xff));
    out.append(char(v & 0xff));
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// A temporary folder that test files are written into.
class FixtureFolder
{
public:
    /// Writes `bytes` as `name` and returns its path; empty when it could not be written.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = m_dir.filePath(name);
        return writeFile(path, bytes) ? path : QString();
    }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

/// A w x h image split in four: red top-left, green top-right, blue bottom-left, white
/// bottom-right.
inline QImage quadrants(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2;
            const bool bottom = y >= h / 2;
            image.setPixel(x, y, !bottom ? (right ? 0xff00ff00 : 0xffff0000) : (right ? 0xffffffff : 0xff0000ff));
        }
    }
    return image;
}

/// How encodeBmp() writes a BMP.
struct BmpSpec {
    int headerSize = 40; ///< 12 (OS/2 1), 16 or 64 (OS/2 2), 40, 52, 56, 108, 124
    int bitCount = 24;
    int compression = 0; ///< 0 plain, 1 RLE8, 2 RLE4, 3 bit-fields, 6 bit-fields with alpha
    bool topDown = false;
    quint32 masks[4] = {0, 0, 0, 0}; ///< red, green, blue, alpha for 16/32-bit pixels
    QList<QRgb> palette; ///< for 1-8 bits
};

namespace detail {

inline quint32 packChannel(int value, quint32 mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!(mask & (1u << shift)))
        ++shift;
    const quint32 max = mask >> shift;
    return ((quint32(value) * max + 127) / 255) << shift;
}

inline void rleRow(QByteArray &out, const std::vector<int> &row, bool four)
{
    const int w = int(row.size());
    int x = 0;
    while (x < w) {
        int run = 1;
        while (x + run < w && run < 255 && row[size_t(x + run)] == row[size_t(x)])
            ++run;
        if (run >= 2) {
            out.append(char(run));
            out.append(char(four ? (row[size_t(x)] << 4 | row[size_t(x)]) : row[size_t(x)]));
            x += run;
            continue;
        }
        int literal = 1; // pixels up to the next run of two
        while (x + literal < w && literal < 255
            && !(x + literal + 1 < w && row[size_t(x + literal)] == row[size_t(x + literal + 1)]))
            ++literal;
        if (literal < 3) {
            for (int i = 0; i < literal; ++i) {
                out.append(char(1));
                out.append(char(four ? row[size_t(x + i)] << 4 : row[size_t(x + i)]));
            }
        } else {
            out.append(char(0));
            out.append(char(literal));
            QByteArray bytes;
            for (int i = 0; i < literal; ++i) {
                if (!four)
                    bytes.append(char(row[size_t(x + i)]));
                else if (i % 2 == 0)
                    bytes.append(char(row[size_t(x + i)] << 4));
                else
                    bytes[bytes.size() - 1] = char(bytes.back() | row[size_t(x + i)]);
            }
            if (bytes.size() % 2)
                bytes.append(char(0));
            out.append(bytes);
        }
        x += literal;
    }
    out.append(char(0));
    out.append(char(0));
}

} // namespace detail

/// The DIB (info header, masks, palette, pixels) of `image` as `spec` says.
inline QByteArray encodeDib(
    const QImage &image, const BmpSpec &spec, int heightFactor = 1, qint64 *pixelStart = nullptr)
{
    const int w = image.width();
    const int h = image.height();
    const bool core = spec.headerSize == 12;
    QByteArray dib;
    putLe32(dib, quint32(spec.headerSize));
    if (core) {
        putLe16(dib, w);
        putLe16(dib, h);
        putLe16(dib, 1);
        putLe16(dib, spec.bitCount);
    } else {
        putLe32(dib, quint32(w));
        putLe32(dib, quint32(spec.topDown ? -h * heightFactor : h * heightFactor));
        putLe16(dib, 1);
        putLe16(dib, spec.bitCount);
        if (spec.headerSize > 16) {
            putLe32(dib, quint32(spec.compression));
            putLe32(dib, 0); // image size: may be 0
            putLe32(dib, 2835);
            putLe32(dib, 2835);
            putLe32(dib, quint32(spec.palette.size()));
            putLe32(dib, 0);
        }
        if (spec.headerSize >= 52) {
            for (int i = 0; i < 3; ++i)
                putLe32(dib, spec.masks[i]);
        }
        if (spec.headerSize >= 56)
            putLe32(dib, spec.masks[3]);
        while (dib.size() < spec.headerSize)
            dib.append(char(0));
    }
    if (spec.headerSize == 40 && (spec.compression == 3 || spec.compression == 6)) {
        for (int i = 0; i < (spec.compression == 6 ? 4 : 3); ++i)
            putLe32(dib, spec.masks[i]);
    }
    for (QRgb c : spec.palette) {
        dib.append(char(qBlue(c)));
        dib.append(char(qGreen(c)));
        dib.append(char(qRed(c)));
        if (!core)
            dib.append(char(0));
    }
    if (pixelStart)
        *pixelStart = dib.size();

    const auto indexOf = [&](QRgb c) {
        return int(spec.palette.indexOf(c));
    };
    const int stride = (w * spec.bitCount + 31) / 32 * 4;
    for (int r = 0; r < h; ++r) {
        const int y = spec.topDown ? r : h - 1 - r;
        if (spec.compression == 1 || spec.compression == 2) {
            std::vector<int> row;
            for (int x = 0; x < w; ++x)
                row.push_back(indexOf(image.pixel(x, y)));
            detail::rleRow(dib, row, spec.compression == 2);
            continue;
        }
        QByteArray row(stride, char(0));
        auto *p = reinterpret_cast<uchar *>(row.data());
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            switch (spec.bitCount) {
            case 1:
            case 2:
            case 4:
            case 8: {
                const int bit = x * spec.bitCount;
                p[bit / 8] |= uchar(indexOf(c) << (8 - spec.bitCount - bit % 8));
                break;
            }
            case 24:
                p[3 * x] = uchar(qBlue(c));
                p[3 * x + 1] = uchar(qGreen(c));
                p[3 * x + 2] = uchar(qRed(c));
                break;
            case 16:
            case 32: {
                const bool fields = spec.compression == 3 || spec.compression == 6;
                const quint32 m[4] = {fields ? spec.masks[0] : (spec.bitCount == 16 ? 0x7c00u : 0xff0000u),
                    fields ? spec.masks[1] : (spec.bitCount == 16 ? 0x03e0u : 0x00ff00u),
                    fields ? spec.masks[2] : (spec.bitCount == 16 ? 0x001fu : 0x0000ffu),
                    fields ? spec.masks[3] : (heightFactor == 2 ? 0xff000000u : 0u)};
                const quint32 v = detail::packChannel(qRed(c), m[0]) | detail::packChannel(qGreen(c), m[1])
                    | detail::packChannel(qBlue(c), m[2]) | detail::packChannel(qAlpha(c), m[3]);
                for (int i = 0; i < spec.bitCount / 8; ++i)
                    p[x * spec.bitCount / 8 + i] = uchar(v >> (8 * i));
                break;
            }
            }
        }
        dib.append(row);
    }
    if (spec.compression == 1 || spec.compression == 2) {
        dib.append(char(0));
        dib.append(char(1));
    }
    return dib;
}

/// A complete BMP file of `image`.
inline QByteArray encodeBmp(const QImage &image, const BmpSpec &spec)
{
    qint64 pixelStart = 0;
    const QByteArray dib = encodeDib(image, spec, 1, &pixelStart);
    QByteArray file("BM");
    putLe32(file, quint32(14 + dib.size()));
    putLe32(file, 0);
    putLe32(file, quint32(14 + pixelStart));
    return file + dib;
}

/// One image of an icon file: a bitmap of `bitCount` bits (its palette from `palette`), or
/// a PNG. Fully transparent pixels are marked in the mask of bitmaps below 32 bits.
struct IconImage {
    QImage image;
    int bitCount = 32;
    bool png = false;
    QList<QRgb> palette;
};

/// An ICO (`type` 1) or CUR (`type` 2) file holding `images` in that order.
inline QByteArray encodeIcon(const QList<IconImage> &images, int type = 1)
{
    QList<QByteArray> blobs;
    for (const IconImage &entry : images) {
        if (entry.png) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            entry.image.save(&buffer, "PNG");
            blobs.append(png);
            continue;
        }
        BmpSpec spec;
        spec.bitCount = entry.bitCount;
        spec.palette = entry.palette;
        QByteArray dib = encodeDib(entry.image, spec, 2);
        const int w = entry.image.width();
        const int h = entry.image.height();
        const int maskStride = (w + 31) / 32 * 4;
        for (int r = 0; r < h; ++r) {
            QByteArray row(maskStride, char(0));
            for (int x = 0; x < w; ++x) {
                if (qAlpha(entry.image.pixel(x, h - 1 - r)) == 0)
                    row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            }
            dib.append(row);
        }
        blobs.append(dib);
    }
    QByteArray file;
    putLe16(file, 0);
    putLe16(file, type);
    putLe16(file, int(images.size()));
    quint32 offset = quint32(6 + 16 * images.size());
    for (int i = 0; i < images.size(); ++i) {
        const QImage &image = images[i].image;
        file.append(char(image.width() >= 256 ? 0 : image.width()));
        file.append(char(image.height() >= 256 ? 0 : image.height()));
        file.append(char(0));
        file.append(char(0));
        putLe16(file, type == 2 ? 3 : 1); // planes, or the cursor's hot spot
        putLe16(file, type == 2 ? 4 : images[i].bitCount);
        putLe32(file, quint32(blobs[i].size()));
        putLe32(file, offset);
        offset += quint32(blobs[i].size());
    }
    for (const QByteArray &blob : blobs)
        file.append(blob);
    return file;
}

/// `image` as a baseline JPEG (or a progressive one), with an EXIF block carrying
/// `orientation` when it is not 0.
inline QByteArray encodeJpeg(const QImage &image, int orientation = 0, int quality = 100, bool progressive = false)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    if (orientation == 0)
        return jpeg;
    QByteArray exif("Exif", 4);
    exif.append(QByteArray(2, char(0)));
    exif.append(QByteArray("MM\x00\x2a\x00\x00\x00\x08", 8)); // big-endian TIFF, first directory at 8
    putBe16(exif, 1); // one entry
    putBe16(exif, 0x0112); // orientation
    putBe16(exif, 3); // SHORT
    exif.append(QByteArray("\x00\x00\x00\x01", 4));
    putBe16(exif, orientation);
    putBe16(exif, 0);
    exif.append(QByteArray(4, char(0))); // no next directory
    QByteArray segment("\xff\xe1", 2);
    putBe16(segment, int(exif.size()) + 2);
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

} // namespace lumbrix::test

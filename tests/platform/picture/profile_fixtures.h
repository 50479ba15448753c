#pragma once

// Pictures that carry colour profiles, made at test time from the ICC profiles Debian ships
// (colord-data, libgs-common, icc-profiles-free): a flat colour is converted into the
// profile's space and stored with the profile embedded, so a viewer that honours the
// profile shows the colour it started from.

#include <QByteArray>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QList>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <lcms2.h>

#include "picture_fixtures.h"

namespace lumbrix::test {

/// The profile at `name` under Debian's folder of ICC profiles; empty when it is missing.
inline QByteArray debianProfile(const QString &name)
{
    QFile file(QStringLiteral("/usr/share/color/icc/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The sRGB colour `srgb` in the space of `profile`, perceptual with black-point
/// compensation: three bytes for RGB, one for grey, four for CMYK (0 for no ink).
inline QByteArray fromSrgb(QRgb srgb, const QByteArray &profile)
{
    cmsHPROFILE target = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    if (!target)
        return {};
    cmsHPROFILE source = cmsCreate_sRGBProfile();
    const cmsColorSpaceSignature space = cmsGetColorSpace(target);
    const int channels = space == cmsSigGrayData ? 1 : (space == cmsSigCmykData ? 4 : 3);
    const cmsUInt32Number format = channels == 1 ? TYPE_GRAY_8 : (channels == 4 ? TYPE_CMYK_8 : TYPE_RGB_8);
    cmsHTRANSFORM transform
        = cmsCreateTransform(source, TYPE_RGB_8, target, format, INTENT_PERCEPTUAL, cmsFLAGS_BLACKPOINTCOMPENSATION);
    QByteArray out;
    if (transform) {
        const uchar in[3] = {uchar(qRed(srgb)), uchar(qGreen(srgb)), uchar(qBlue(srgb))};
        out.resize(channels);
        cmsDoTransform(transform, in, out.data(), 1);
        cmsDeleteTransform(transform);
    }
    cmsCloseProfile(source);
    cmsCloseProfile(target);
    return out;
}

/// A w x h picture of one colour.
inline QImage flatImage(int w, int h, QRgb color, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(color);
    return image;
}

/// `jpeg` with `profile` embedded after its start marker as APP2 segments of at most
/// `chunkBytes` each, written in `order` (their numbers from 1; all in turn when empty).
inline QByteArray withJpegProfile(
    const QByteArray &jpeg, const QByteArray &profile, int chunkBytes = 65519, const QList<int> &order = {})
{
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < profile.size(); at += chunkBytes)
        chunks.append(profile.mid(at, chunkBytes));
    QList<int> numbers = order;
    if (numbers.isEmpty()) {
        for (int i = 1; i <= chunks.size(); ++i)
            numbers.append(i);
    }
    QByteArray segments;
    for (int number : numbers) {
        const QByteArray &data = chunks.value(number - 1);
        segments.append("\xff\xe2", 2);
        putBe16(segments, int(data.size()) + 16);
        segments.append("ICC_PROFILE\0", 12);
        segments.append(char(number));
        segments.append(char(chunks.size()));
        segments.append(data);
    }
    return jpeg.left(2) + segments + jpeg.mid(2);
}

/// How a CMYK JPEG stores its ink.
enum class CmykKind {
    Plain, ///< CMYK, 0 for no ink, no Adobe marker
    Inverted, ///< CMYK with Adobe's marker, 255 for no ink
    InvertedYcck, ///< YCCK with Adobe's marker, 255 for no ink
};

/// A w x h CMYK JPEG of `cmyk` (0 for no ink): one colour of four bytes, or four bytes for
/// each pixel row by row. `profile` is embedded by libjpeg when there is one.
inline QByteArray encodeCmykJpeg(int w, int h, const QByteArray &cmyk, CmykKind kind, const QByteArray &profile = {})
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr errors {};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_set_colorspace(&cinfo, kind == CmykKind::InvertedYcck ? JCS_YCCK : JCS_CMYK);
    cinfo.write_Adobe_marker = kind != CmykKind::Plain;
    jpeg_start_compress(&cinfo, TRUE);
    if (!profile.isEmpty())
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET *>(profile.constData()), unsigned(profile.size()));
    const bool flat = cmyk.size() == 4;
    QByteArray row(w * 4, Qt::Uninitialized);
    JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row.data())};
    for (int y = 0; y < h; ++y) {
        for (int i = 0; i < w * 4; ++i) {
            const int ink = uchar(cmyk[flat ? i % 4 : qsizetype(y) * w * 4 + i]);
            row[i] = char(kind == CmykKind::Plain ? ink : 255 - ink);
        }
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const QByteArray jpeg(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return jpeg;
}

/// `image` as a BMP with a version-5 header that embeds `profile` between the palette and
/// the pixels, or claims to hold one of `declaredSize` bytes there when that is given.
inline QByteArray bmpWithProfile(const QImage &image, BmpSpec spec, const QByteArray &profile, qint64 declaredSize = -1)
{
    spec.headerSize = 124;
    QByteArray bmp = encodeBmp(image, spec);
    const auto put32 = [&bmp](qsizetype at, quint32 value) {
        QByteArray bytes;
        putLe32(bytes, value);
        bmp.replace(at, 4, bytes);
    };
    constexpr qsizetype header = 14;
    const auto *offsetField = reinterpret_cast<const uchar *>(bmp.constData()) + 10;
    const quint32 pixels = offsetField[0] | offsetField[1] << 8 | offsetField[2] << 16 | quint32(offsetField[3]) << 24;
    put32(header + 56, 0x4d424544); // 'MBED': the profile is embedded
    put32(header + 112, pixels - header); // from the start of the header
    put32(header + 116, quint32(declaredSize >= 0 ? declaredSize : profile.size()));
    bmp.insert(pixels, profile);
    put32(10, pixels + quint32(profile.size()));
    put32(2, quint32(bmp.size()));
    return bmp;
}

/// `image` as a PNG that embeds `profile` (written by Qt as an iCCP chunk).
inline QByteArray pngWithProfile(QImage image, const QByteArray &profile)
{
    image.setColorSpace(QColorSpace::fromIccProfile(profile));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

/// `image` as a PNG whose iCCP chunk holds `profile` as it is, usable or not (Qt writes
/// only profiles it understands).
inline QByteArray pngWithRawProfile(const QImage &image, const QByteArray &profile)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QByteArray chunk = QByteArrayLiteral("iCCP") + QByteArrayLiteral("test\0\0") + qCompress(profile).mid(4);
    quint32 crc = 0xffffffff;
    for (const char c : chunk) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xedb88320 : crc >> 1;
    }
    crc = ~crc;
    QByteArray framed;
    const auto putBe32 = [&framed](quint32 v) {
        putBe16(framed, int(v >> 16));
        putBe16(framed, int(v & 0xffff));
    };
    putBe32(quint32(chunk.size() - 4));
    framed += chunk;
    putBe32(crc);
    constexpr qsizetype afterHeader = 8 + 25; // signature, then the IHDR chunk
    return png.insert(afterHeader, framed);
}

} // namespace lumbrix::test

#pragma once

// Pictures made to hurt a decoder: few bytes that declare a great deal, or data that runs on
// past what the header allows. Each is built in a few lines at test time, however large.

#include <QByteArray>

#include <algorithm>

#include "picture_fixtures.h"

namespace lumbrix::test {

/// The headers of a BMP of `width` x `height` with `bitCount` bits and `compression`, with
/// `palette` (for 8 bits and less) and no pixel data.
inline QByteArray bmpHeaders(
    qint64 width, qint64 height, int bitCount, int compression, const QList<QRgb> &palette = {0xff000000, 0xffff0000})
{
    const int paletteBytes = bitCount <= 8 ? int(palette.size()) * 4 : 0;
    QByteArray bmp("BM");
    putLe32(bmp, 0); // file size: decoders go by the real one
    putLe32(bmp, 0);
    putLe32(bmp, quint32(14 + 40 + paletteBytes));
    putLe32(bmp, 40);
    putLe32(bmp, quint32(width));
    putLe32(bmp, quint32(height));
    putLe16(bmp, 1);
    putLe16(bmp, bitCount);
    putLe32(bmp, quint32(compression));
    for (int i = 0; i < 5; ++i)
        putLe32(bmp, i == 3 ? quint32(paletteBytes / 4) : 0); // all but the colours used: 0
    for (int i = 0; i < paletteBytes / 4; ++i)
        putLe32(bmp, palette[i] & 0xffffff);
    return bmp;
}

/// A 16 x 1 RLE8 BMP (black, red) whose only row is `runs` runs of 255 red pixels, with no
/// end of line before the end of the picture: with 8.4 million runs a column counter that
/// follows the runs passes 2^31.
inline QByteArray rleRunsPastTheRow(int runs)
{
    QByteArray bmp = bmpHeaders(16, 1, 8, 1);
    const qsizetype start = bmp.size();
    bmp.resize(start + qsizetype(runs) * 2 + 2);
    char *p = bmp.data() + start;
    for (int i = 0; i < runs; ++i, p += 2) {
        p[0] = char(255);
        p[1] = char(1);
    }
    p[0] = 0; // end of picture
    p[1] = 1;
    return bmp;
}

/// A progressive JPEG of `width` x `height`, grey or colour (YCbCr, chroma halved both
/// ways), of `scans` AC scans that each cover every block of one component with end-of-band
/// runs of 32,767 blocks: about 260 bytes per scan for the 4.5 million blocks of 17,000 x
/// 17,000, each of which the decoder still visits at every scan.
inline QByteArray progressiveEobJpeg(int width, int height, bool colour, int scans)
{
    QByteArray jpeg = QByteArray::fromHex("ffd8");
    jpeg.append(QByteArray::fromHex("ffdb004300")); // quantisation table 0: all ones
    jpeg.append(QByteArray(64, char(1)));
    const int components = colour ? 3 : 1;
    jpeg.append(QByteArray::fromHex("ffc2"));
    putBe16(jpeg, 8 + 3 * components);
    jpeg.append(char(8));
    putBe16(jpeg, height);
    putBe16(jpeg, width);
    jpeg.append(char(components));
    for (int c = 0; c < components; ++c) {
        jpeg.append(char(c + 1));
        jpeg.append(char(colour && c == 0 ? 0x22 : 0x11));
        jpeg.append(char(0));
    }
    // AC table 0: end-of-band runs EOB14 (code 0) and EOB0 to EOB13 (five-bit codes).
    jpeg.append(QByteArray::fromHex("ffc400"));
    jpeg.append(char(2 + 1 + 16 + 15));
    jpeg.append(char(0x10));
    const char counts[16] = {1, 0, 0, 0, 14};
    jpeg.append(counts, 16);
    jpeg.append(char(0xe0));
    for (int r = 0; r < 14; ++r)
        jpeg.append(char(r << 4));

    const int maxH = colour ? 2 : 1;
    for (int scan = 0; scan < scans; ++scan) {
        const int c = scan % components;
        const int factor = colour && c == 0 ? 2 : 1;
        const qint64 compWidth = (qint64(width) * factor + maxH - 1) / maxH;
        const qint64 compHeight = (qint64(height) * factor + maxH - 1) / maxH;
        qint64 blocks = ((compWidth + 7) / 8) * ((compHeight + 7) / 8);
        jpeg.append(QByteArray::fromHex("ffda0008"));
        jpeg.append(char(1));
        jpeg.append(char(c + 1));
        jpeg.append(char(0x00));
        jpeg.append(QByteArray::fromHex("013f00"));
        quint32 bits = 0;
        int count = 0;
        const auto put = [&](quint32 value, int length) {
            bits = (bits << length) | value;
            count += length;
            while (count >= 8) {
                const char byte = char((bits >> (count - 8)) & 0xff);
                jpeg.append(byte);
                if (byte == char(0xff))
                    jpeg.append(char(0));
                count -= 8;
            }
        };
        while (blocks > 0) {
            const int run = int(std::min<qint64>(blocks, 32767));
            int r = 0;
            while ((2 << r) <= run)
                ++r;
            if (r == 14)
                put(0, 1);
            else
                put(16 + quint32(r), 5);
            put(quint32(run - (1 << r)), r);
            blocks -= run;
        }
        if (count > 0)
            put((1u << (8 - count)) - 1, 8 - count);
    }
    jpeg.append(QByteArray::fromHex("ffd9"));
    return jpeg;
}

/// `jpeg` (progressive) with its first scan repeated until it is there `times` times: each
/// pass over the picture's coefficients again, for a few kilobytes of file.
inline QByteArray repeatedFirstScan(const QByteArray &jpeg, int times)
{
    const qsizetype sos = jpeg.indexOf(QByteArray("\xff\xda", 2));
    if (sos < 0)
        return jpeg;
    // The scan runs to the next marker that is neither stuffing nor a restart.
    qsizetype end = sos + 2 + ((uchar(jpeg[sos + 2]) << 8) | uchar(jpeg[sos + 3]));
    while (end + 1 < jpeg.size()
        && !(uchar(jpeg[end]) == 0xff && jpeg[end + 1] != 0
            && (uchar(jpeg[end + 1]) < 0xd0 || uchar(jpeg[end + 1]) > 0xd7)))
        ++end;
    const QByteArray scan = jpeg.mid(sos, end - sos);
    return jpeg.left(end) + scan.repeated(times - 1) + jpeg.mid(end);
}

/// LZW codes of a run of `pixels` pixels of palette index 0 at a code size of 2, as long a
/// string per code as the table holds: about 12 bits for every 4000 pixels.
inline QByteArray oneColourCodes(qint64 pixels)
{
    constexpr int clear = 4, end = 5, longest = 4000; // entries past it are never used
    QByteArray data;
    quint64 bits = 0;
    int count = 0, width = 3, running = end + 1, top = 8;
    const auto put = [&](int code) {
        bits |= quint64(code) << count;
        count += width;
        while (count >= 8) {
            data.append(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    // The width grows as the decoder's count of codes read does.
    const auto read = [&] {
        if (running < 4097 && ++running > top && width < 12) {
            top <<= 1;
            ++width;
        }
    };
    put(clear);
    // Entry end + k holds a run of k + 1 pixels once k codes have been read.
    qint64 left = pixels;
    qint64 run = 1;
    put(0);
    read();
    --left;
    while (left > 0) {
        const qint64 length = std::min({run + 1, left, qint64(longest + 1)});
        put(length == 1 ? 0 : end + int(length) - 1);
        read();
        left -= length;
        run = length;
    }
    put(end);
    if (count > 0)
        data.append(char(bits & 0xff));
    QByteArray blocks;
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        blocks.append(char(block.size()));
        blocks.append(block);
    }
    blocks.append(char(0));
    return blocks;
}

/// A GIF of `frames` frames of `side` x `side`, each all one colour (red and blue by turns),
/// shown for `delayCs` hundredths of a second each and looped for ever: a few kilobytes a
/// frame however large.
inline QByteArray oneColourGif(int side, int frames, int delayCs = 10)
{
    QByteArray gif("GIF89a");
    putLe16(gif, side);
    putLe16(gif, side);
    gif.append(QByteArray::fromHex("810000"
                                   "ff0000"
                                   "0000ff"
                                   "000000"
                                   "000000")); // a global table of 4 colours
    if (frames > 1)
        gif.append(QByteArray::fromHex("21ff0b4e45545343415045322e300301000000"));
    const QByteArray codes = oneColourCodes(qint64(side) * side);
    for (int i = 0; i < frames; ++i) {
        gif.append(QByteArray::fromHex("21f904"));
        gif.append(char(0));
        putLe16(gif, delayCs);
        gif.append(QByteArray::fromHex("0000"));
        gif.append(char(0x2c));
        for (int v : {0, 0, side, side})
            putLe16(gif, v);
        // Its own table, so that frames differ: index 0 red or blue.
        gif.append(char(0x81));
        gif.append(QByteArray::fromHex(i % 2 ? "0000ff" : "ff0000"));
        gif.append(QByteArray::fromHex("000000000000000000"));
        gif.append(char(2));
        gif.append(codes);
    }
    gif.append(char(0x3b));
    return gif;
}

/// An icon file whose directory has `entries` entries, all pointing at one 32-bit bitmap of
/// `side` x `side` pixels.
inline QByteArray iconDirectory(int entries, int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(0xff00ff00);
    BmpSpec spec;
    spec.bitCount = 32;
    QByteArray dib = encodeDib(image, spec, 2);
    dib.append(QByteArray(qsizetype((side + 31) / 32 * 4) * side, char(0)));
    QByteArray file;
    putLe16(file, 0);
    putLe16(file, 1);
    putLe16(file, entries);
    const quint32 offset = quint32(6 + 16 * entries);
    for (int i = 0; i < entries; ++i) {
        file.append(char(side >= 256 ? 0 : side));
        file.append(char(side >= 256 ? 0 : side));
        file.append(QByteArray::fromHex("0000"
                                        "0100"
                                        "2000"));
        putLe32(file, quint32(dib.size()));
        putLe32(file, offset);
    }
    return file + dib;
}

} // namespace lumbrix::test

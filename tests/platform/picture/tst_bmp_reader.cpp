/*
 * Checks how the picture service reads BMP files by building each file byte by byte with the
 * fixture encoders, writing it into one temporary folder and passing its path to measurePicture
 * and renderPicture. Most tests encode a known image and compare the rendering with it through
 * samePixels; run-length tests write some commands by hand to reach moves, literals and overruns
 * the encoder never produces. Each *_data slot lists rows that QTest feeds one by one into the
 * slot of the same name. Rows reuse file names, so each write replaces the file the previous row
 * left.
 */
#include "platform/picture/decoding.h"
#include "platform/picture_service.h"

#include <QTemporaryDir>
#include <QTest>

#include "crafted_pictures.h"
#include "picture_fixtures.h"

using namespace lumbrix;
using namespace lumbrix::test;

/// BMP files of every header version, depth and coding, decoded through the picture service.
class BmpReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void everyVariantDecodes_data();
    void everyVariantDecodes();
    void unusedAlphaBitsMeanOpaque();
    void runLengthSkipsTakeEntryZero();
    void runLengthPastTheRowIsDropped_data();
    void runLengthPastTheRowIsDropped();
    void runLengthScalesLikePlain_data();
    void runLengthScalesLikePlain();
    void truncatedShowsOnlyWhatItHolds_data();
    void truncatedShowsOnlyWhatItHolds();
    void badHeadersAreRefused_data();
    void badHeadersAreRefused();

private:
    // Returns an empty string when the file cannot be written; the path is passed on to the
    // service unchecked.
    QString write(const QString &name, const QByteArray &bytes) const { return m_files.write(name, bytes); }
    // One folder lives as long as the test object, so files from earlier rows stay there until a
    // later write of the same name replaces them.
    FixtureFolder m_files;
};

namespace {

// Six opaque colours; the paletted cases take all of them, the first four, or none, and the
// run-length tests pick them by an index mod 6.
const QList<QRgb> sixColors = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff, 0xff000000, 0xffffff00};

/// 7 x 5 (odd width, so rows are padded): even rows change colour at every pixel, which
/// run-length coding stores literally, odd rows repeat each colour three times.
QImage pattern(const QList<QRgb> &colors, bool withTransparency)
{
    // A width of 7 forces padding: a 24-bit row holds 21 bytes, and the stride (7 * 24 + 31) / 32
    // * 4 rounds it up to 24.
    QImage image(7, 5, QImage::Format_ARGB32);
    const int n = int(colors.size());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // With six colours, row 0 gives indices 0,1,2,3,4,5,0 and row 1 gives (x / 3 + 1) % 6
            // = 1,1,1,2,2,2,3, which are runs of three.
            const int i = y % 2 == 0 ? (x + y) % n : (x / 3 + y) % n;
            // Cleared pixels fall where (x + y) % 4 == 0, such as (0,0), (4,0), (3,1) and (2,2).
            const bool clear = withTransparency && (x + y) % 4 == 0;
            // 0u is zero alpha, so samePixels checks only that the decoded pixel is also fully
            // transparent there.
            image.setPixel(x, y, clear ? 0u : colors[i]);
        }
    }
    return image;
}

/// Compares pixels; where `expected` is transparent only the transparency counts.
bool samePixels(const QImage &expected, const QImage &actualAnyFormat, QString *where)
{
    // Converting lets a rendering in any pixel format be compared as ARGB32 QRgb values, alpha
    // included.
    const QImage actual = actualAnyFormat.convertToFormat(QImage::Format_ARGB32);
    if (actual.size() != expected.size()) {
        *where = QStringLiteral("size %1x%2").arg(actual.width()).arg(actual.height());
        return false;
    }
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb e = expected.pixel(x, y);
            const QRgb a = actual.pixel(x, y);
            // An opaque expected pixel must match all four channels exactly; a transparent one
            // only needs zero alpha.
            if (qAlpha(e) == 0 ? qAlpha(a) != 0 : a != e) {
                *where = QStringLiteral("(%1, %2): %3 instead of %4").arg(x).arg(y).arg(a, 8, 16).arg(e, 8, 16);
                return false;
            }
        }
    }
    return true;
}

// A failed render becomes a null QImage, and samePixels then reports it as "size 0x0".
QImage renderWhole(const QString &path, QSize size)
{
    const auto image = renderPicture(path, size, QRect(QPoint(0, 0), size));
    return image ? *image : QImage();
}

} // namespace

// Compression codes follow BmpSpec: 0 plain, 1 RLE8, 2 RLE4, 3 bit-fields, 6 bit-fields with
// alpha. An empty mask list keeps BmpSpec's zero masks, and alpha marks the rows whose picture has
// transparent pixels and whose decoded image must have an alpha channel.
void BmpReaderTest::everyVariantDecodes_data()
{
    QTest::addColumn<int>("headerSize");
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<int>("compression");
    QTest::addColumn<bool>("topDown");
    QTest::addColumn<QList<quint32>>("masks");
    QTest::addColumn<bool>("alpha");

    const QList<quint32> none;
    QTest::newRow("OS/2 1.x, 1 bit") << 12 << 1 << 0 << false << none << false;
    QTest::newRow("OS/2 1.x, 4 bits") << 12 << 4 << 0 << false << none << false;
    QTest::newRow("OS/2 1.x, 8 bits") << 12 << 8 << 0 << false << none << false;
    QTest::newRow("OS/2 1.x, 24 bits") << 12 << 24 << 0 << false << none << false;
    QTest::newRow("OS/2 2.x short header, 8 bits") << 16 << 8 << 0 << false << none << false;
    QTest::newRow("OS/2 2.x, 24 bits") << 64 << 24 << 0 << false << none << false;
    QTest::newRow("OS/2 2.x, RLE4") << 64 << 4 << 2 << false << none << false;
    QTest::newRow("40, 1 bit") << 40 << 1 << 0 << false << none << false;
    QTest::newRow("40, 2 bits") << 40 << 2 << 0 << false << none << false;
    QTest::newRow("40, 4 bits") << 40 << 4 << 0 << false << none << false;
    QTest::newRow("40, 8 bits") << 40 << 8 << 0 << false << none << false;
    QTest::newRow("40, 16 bits 5-5-5") << 40 << 16 << 0 << false << none << false;
    QTest::newRow("40, 24 bits") << 40 << 24 << 0 << false << none << false;
    QTest::newRow("40, 32 bits") << 40 << 32 << 0 << false << none << false;
    QTest::newRow("40, 24 bits top-down") << 40 << 24 << 0 << true << none << false;
    QTest::newRow("40, RLE8") << 40 << 8 << 1 << false << none << false;
    QTest::newRow("40, RLE4") << 40 << 4 << 2 << false << none << false;
    // With a 40-byte header, encodeDib writes three masks right after the header for compression 3
    // and four for compression 6.
    QTest::newRow("40, 16-bit fields 5-6-5")
        << 40 << 16 << 3 << false << QList<quint32> {0xf800, 0x07e0, 0x001f, 0} << false;
    // Red sits in bits 8-15, green in 16-23 and blue in 24-31, while the low byte stays unused.
    QTest::newRow("40, 32-bit fields, odd order")
        << 40 << 32 << 3 << false << QList<quint32> {0x0000ff00, 0x00ff0000, 0xff000000, 0} << false;
    QTest::newRow("40, 32-bit alpha fields")
        << 40 << 32 << 6 << false << QList<quint32> {0xff0000, 0xff00, 0xff, 0xff000000} << true;
    QTest::newRow("52, 16-bit fields 4-4-4")
        << 52 << 16 << 3 << false << QList<quint32> {0x0f00, 0x00f0, 0x000f, 0} << false;
    // The 56-byte header holds the alpha mask itself. A one-bit mask 0x8000 makes packChannel turn
    // alpha 255 into (255 * 1 + 127) / 255 = 1 and alpha 0 into 0.
    QTest::newRow("56, 16-bit fields 1-5-5-5 alpha")
        << 56 << 16 << 3 << false << QList<quint32> {0x7c00, 0x03e0, 0x001f, 0x8000} << true;
    QTest::newRow("56, 32-bit fields alpha")
        << 56 << 32 << 3 << false << QList<quint32> {0xff0000, 0xff00, 0xff, 0xff000000} << true;
    QTest::newRow("108, 32-bit fields alpha")
        << 108 << 32 << 3 << false << QList<quint32> {0xff0000, 0xff00, 0xff, 0xff000000} << true;
    QTest::newRow("124, 24 bits") << 124 << 24 << 0 << false << none << false;
    QTest::newRow("124, 8 bits top-down") << 124 << 8 << 0 << true << none << false;
    QTest::newRow("124, RLE8") << 124 << 8 << 1 << false << none << false;
}

void BmpReaderTest::everyVariantDecodes()
{
    QFETCH(int, headerSize);
    QFETCH(int, bitCount);
    QFETCH(int, compression);
    QFETCH(bool, topDown);
    QFETCH(QList<quint32>, masks);
    QFETCH(bool, alpha);

    BmpSpec spec;
    spec.headerSize = headerSize;
    spec.bitCount = bitCount;
    spec.compression = compression;
    spec.topDown = topDown;
    // Rows with fewer than four masks leave the remaining entries at BmpSpec's zero.
    for (int i = 0; i < masks.size(); ++i)
        spec.masks[i] = masks[i];
    QList<QRgb> colors = sixColors;
    // The palette must hold every colour the pattern uses, or indexOf would give -1. The 1-bit
    // case cycles black and white, the 2-bit case the first four colours, and the others all six.
    if (bitCount <= 8) {
        colors
            = bitCount == 1 ? QList<QRgb> {0xff000000, 0xffffffff} : (bitCount == 2 ? sixColors.mid(0, 4) : sixColors);
        spec.palette = colors;
    }
    const QImage expected = pattern(colors, alpha);
    const QString path = write(QStringLiteral("variant.bmp"), encodeBmp(expected, spec));

    const auto size = measurePicture(path);
    QVERIFY2(size.ok(), qPrintable(size.error()));
    // The size comes back in HiMetric units, so the expected 7 x 5 pixels go through
    // pixelsToHiMetric first.
    QCOMPARE(*size, QSize(pixelsToHiMetric(7), pixelsToHiMetric(5)));
    const auto image = renderPicture(path, expected.size(), expected.rect());
    QVERIFY2(image.ok(), qPrintable(image.error()));
    // An opaque variant must decode without an alpha channel, not just with every alpha at 255.
    QCOMPARE(image->hasAlphaChannel(), alpha);
    QString where;
    QVERIFY2(samePixels(expected, *image, &where), qPrintable(where));
}

void BmpReaderTest::unusedAlphaBitsMeanOpaque()
{
    // Some writers declare an alpha mask and leave every alpha bit at zero.
    BmpSpec spec;
    // The RGB masks are set but masks[3] stays 0, so packChannel writes every alpha bit as 0.
    spec.headerSize = 56;
    spec.bitCount = 32;
    spec.compression = 3;
    spec.masks[0] = 0xff0000;
    spec.masks[1] = 0xff00;
    spec.masks[2] = 0xff;
    QByteArray bytes = encodeBmp(pattern(sixColors, false), spec);
    QByteArray alphaMask;
    putLe32(alphaMask, 0xff000000);
    // The 14-byte file header comes first, then the info header's red, green and blue masks at 40,
    // 44 and 48 and the alpha mask at 52. Patching that mask to 0xff000000 leaves pixels whose
    // alpha bits are all zero.
    bytes.replace(14 + 52, 4, alphaMask); // declared after the pixels were written without alpha
    const QString path = write(QStringLiteral("zero-alpha.bmp"), bytes);
    QString where;
    QVERIFY2(samePixels(pattern(sixColors, false), renderWhole(path, {7, 5}), &where), qPrintable(where));
}

void BmpReaderTest::runLengthSkipsTakeEntryZero()
{
    // 4 x 3, RLE8, stored bottom row first: two red, a move one right and one up, one green
    // at the fourth column, end of line, end of picture. What the moves and the early end
    // skip takes palette entry 0 (blue).
    BmpSpec spec;
    spec.bitCount = 8;
    spec.compression = 1;
    spec.palette = {0xff0000ff, 0xffff0000, 0xff00ff00};
    QImage blank(4, 3, QImage::Format_ARGB32);
    blank.fill(0xff0000ff);
    QByteArray bytes = encodeBmp(blank, spec);
    // That is the 14-byte file header, the 40-byte info header and three four-byte palette
    // entries. The pixel offset encodeBmp wrote still points at this spot, because the palette
    // comes just before the pixels.
    bytes.truncate(14 + 40 + 3 * 4); // keep the headers and palette, write the runs by hand
    bytes.append(QByteArray::fromHex("0201"
                                     "00020101"
                                     "0102"
                                     "0000"
                                     "0001"));
    const QString path = write(QStringLiteral("escapes.bmp"), bytes);

    // Row 2 is stored first, so the reds land at (0,2) and (1,2). The move starts at column 2 and
    // goes one right and one up, which puts green at (3,1). Everything else stays entry 0,
    // including row 0, which the end-of-picture command skips.
    QImage expected(4, 3, QImage::Format_ARGB32);
    expected.fill(0xff0000ff);
    expected.setPixel(0, 2, 0xffff0000);
    expected.setPixel(1, 2, 0xffff0000);
    expected.setPixel(3, 1, 0xff00ff00);
    QString where;
    QVERIFY2(samePixels(expected, renderWhole(path, {4, 3}), &where), qPrintable(where));
}

void BmpReaderTest::runLengthPastTheRowIsDropped_data()
{
    QTest::addColumn<int>("compression");
    QTest::addColumn<QByteArray>("bottomRow"); // the data of the bottom row, before its end of line
    QTest::addColumn<QList<QRgb>>("shown");

    // 8 x 2 pictures whose bottom row runs on past its width: the pixels past it are dropped,
    // and the top row (four green, four black) shows whether decoding picked up again at the
    // right byte. A column counter that followed the data would pass 2^31 after 8.4 million
    // runs of 255 pixels, or as many moves of 255 columns. Literal runs end in bytes that
    // would read as "end of picture" if they were taken for commands.
    const QRgb k = 0xff000000, r = 0xffff0000;
    // 8,421,600 runs of 255 make 2,147,508,000 pixels, just past 2^31 = 2,147,483,648.
    const int runs = 8'421'600;
    // Each ff01 pair is 255 pixels of entry 1 (red); in RLE4, ff11 puts entry 1 in both nibbles.
    // Only the first eight pixels fit.
    QTest::newRow("RLE8 runs, 2^31 pixels") << 1 << QByteArray::fromHex("ff01").repeated(runs) << QList<QRgb>(8, r);
    QTest::newRow("RLE4 runs, 2^31 pixels") << 2 << QByteArray::fromHex("ff11").repeated(runs) << QList<QRgb>(8, r);
    // Each 0002ff00 moves 255 columns right and none up, so the closing run of four red lands past
    // the width and the row stays entry 0 (black).
    QTest::newRow("RLE8 moves right, 2^31 columns, then a run")
        << 1 << QByteArray::fromHex("0002ff00").repeated(runs) + QByteArray::fromHex("0401") << QList<QRgb>(8, k);
    // The literal 000a takes the next ten bytes as pixels: six 01s, then 00 01 00 01. Two red plus
    // the first six literal pixels fill all eight columns. The trailing pairs must be read as
    // pixel data, not as end-of-picture commands.
    QTest::newRow("RLE8 literal past the width") << 1
                                                 << QByteArray::fromHex("0201"
                                                                        "000a"
                                                                        "010101010101"
                                                                        "0001"
                                                                        "0001")
                                                 << QList<QRgb>(8, r);
    // Thirteen nibbles take seven bytes, padded to eight. Three red from 0311 plus the six nibbles
    // of 111111 fill the row; the rest, including the padding 00, must be skipped as data.
    QTest::newRow("RLE4 literal past the width") << 2
                                                 << QByteArray::fromHex("0311"
                                                                        "000d"
                                                                        "111111"
                                                                        "00010001"
                                                                        "00")
                                                 << QList<QRgb>(8, r);
    // After six red, the move of 9 takes the column to 15, past the width. The run 0401 is
    // dropped, so columns 6 and 7 keep entry 0 (black).
    QTest::newRow("RLE8 move past the width, then a run") << 1
                                                          << QByteArray::fromHex("0601"
                                                                                 "00020900"
                                                                                 "0401")
                                                          << QList<QRgb> {r, r, r, r, r, r, k, k};
}

void BmpReaderTest::runLengthPastTheRowIsDropped()
{
    QFETCH(int, compression);
    QFETCH(QByteArray, bottomRow);
    QFETCH(QList<QRgb>, shown);

    const bool four = compression == 2;
    const QRgb green = 0xff00ff00;
    // Entry 0 is black, which every pixel the data leaves untouched takes; entry 1 is red and
    // entry 2 is green.
    QByteArray bytes = bmpHeaders(8, 2, four ? 4 : 8, compression, {0xff000000, 0xffff0000, green});
    bytes.append(bottomRow);
    bytes.append(QByteArray::fromHex("0000")); // end of line
    // The top row: four pixels of entry 2 (green), with both nibbles set for RLE4; its other four
    // columns stay entry 0.
    bytes.append(QByteArray::fromHex(four ? "0422" : "0402"));
    bytes.append(QByteArray::fromHex("0000"
                                     "0001"));
    const QString path = write(QStringLiteral("overrun.bmp"), bytes);

    QImage expected(8, 2, QImage::Format_ARGB32);
    for (int x = 0; x < 8; ++x) {
        expected.setPixel(x, 0, x < 4 ? green : 0xff000000);
        expected.setPixel(x, 1, shown[x]);
    }
    QString where;
    QVERIFY2(samePixels(expected, renderWhole(path, {8, 2}), &where), qPrintable(where));
}

void BmpReaderTest::runLengthScalesLikePlain_data()
{
    QTest::addColumn<QString>("coding");
    QTest::addColumn<QSize>("drawSize");
    QTest::addColumn<QRect>("visible");

    // Run-length rows reach the scaler as runs, plain rows as pixels: the same picture must
    // come out the same either way, shrunk, grown or cut.
    for (const char *coding : {"RLE8", "RLE4", "RLE4 two-colour runs"}) {
        QTest::addRow("%s, natural size", coding) << coding << QSize(61, 23) << QRect(0, 0, 61, 23);
        QTest::addRow("%s, shrunk", coding) << coding << QSize(17, 9) << QRect(0, 0, 17, 9);
        QTest::addRow("%s, shrunk to a column", coding) << coding << QSize(1, 23) << QRect(0, 0, 1, 23);
        // The visible rectangle starts left of the drawn area and covers only part of the 250 x 90
        // drawing.
        QTest::addRow("%s, grown, cut", coding) << coding << QSize(250, 90) << QRect(-9, 20, 120, 40);
        QTest::addRow("%s, shrunk, cut", coding) << coding << QSize(40, 15) << QRect(13, 4, 20, 20);
    }
}

void BmpReaderTest::runLengthScalesLikePlain()
{
    QFETCH(QString, coding);
    QFETCH(QSize, drawSize);
    QFETCH(QRect, visible);

    // Runs of every length from 1 to 11, shifted from row to row. The encoder writes runs of
    // one colour and literals; "two-colour runs" are written here by hand instead, each run
    // alternating two palette entries, as RLE4 allows.
    const bool twoColours = coding.endsWith(QLatin1String("runs"));
    QImage picture(61, 23, QImage::Format_ARGB32);
    QByteArray runs;
    for (int y = picture.height() - 1; y >= 0; --y) { // stored bottom row first
        int x = 0;
        for (int run = 0; x < picture.width(); ++run) {
            // Lengths cycle from 1 to 11 and are cut at the right edge. For example, run 0 of row
            // 22 has length 1 + 22 % 11 = 1.
            const int length = std::min(1 + (run + y) % 11, int(picture.width()) - x);
            const int even = (run + y) % 6;
            const int odd = (run + 2 * y + 1) % 6;
            for (int i = 0; i < length; ++i, ++x) {
                // In single-colour codings a run's last pixel takes (run + y) % 6 while the rest
                // take run % 6. When y % 6 is not 0 the stripes differ from the written runs, so
                // the encoder has to choose its own runs and literals.
                const int last = (run + (i == length - 1 ? y : 0)) % 6; // a stripe ends in another colour
                picture.setPixel(x, y, sixColors[twoColours ? (i % 2 == 0 ? even : odd) : last]);
            }
            runs.append(char(length));
            // The RLE4 run byte holds the even entry in the high nibble and the odd one in the low
            // nibble; decoding alternates the two across the run.
            runs.append(char(even << 4 | odd));
        }
        runs.append(QByteArray::fromHex("0000"));
    }
    runs.append(QByteArray::fromHex("0001"));
    BmpSpec plain;
    plain.bitCount = coding == QLatin1String("RLE8") ? 8 : 4;
    plain.palette = sixColors;
    BmpSpec rle = plain;
    rle.compression = plain.bitCount == 8 ? 1 : 2;
    QByteArray rleBytes = encodeBmp(picture, rle);
    if (twoColours)
        rleBytes = bmpHeaders(61, 23, 4, 2, sixColors) + runs;
    const QString plainPath = write(QStringLiteral("plain.bmp"), encodeBmp(picture, plain));
    const QString rlePath = write(QStringLiteral("rle.bmp"), rleBytes);
    // The plain file rendered with the same size and rectangle is the reference. Each channel may
    // differ by 1 for rounding, and alpha is not compared.
    const auto expected = renderPicture(plainPath, drawSize, visible);
    const auto actual = renderPicture(rlePath, drawSize, visible);
    QVERIFY(expected.ok() && actual.ok());
    QCOMPARE(actual->size(), expected->size());
    for (int y = 0; y < actual->height(); ++y) {
        for (int x = 0; x < actual->width(); ++x) {
            const QRgb a = actual->pixel(x, y);
            const QRgb e = expected->pixel(x, y);
            QVERIFY2(qAbs(qRed(a) - qRed(e)) <= 1 && qAbs(qGreen(a) - qGreen(e)) <= 1 && qAbs(qBlue(a) - qBlue(e)) <= 1,
                qPrintable(QStringLiteral("(%1, %2): %3 instead of %4").arg(x).arg(y).arg(a, 8, 16).arg(e, 8, 16)));
        }
    }
}

void BmpReaderTest::truncatedShowsOnlyWhatItHolds_data()
{
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<int>("compression");
    QTest::addColumn<bool>("topDown");

    QTest::newRow("24 bits, bottom-up") << 24 << 0 << false;
    QTest::newRow("24 bits, top-down") << 24 << 0 << true;
    QTest::newRow("4 bits") << 4 << 0 << false;
    QTest::newRow("RLE8") << 8 << 1 << false;
    QTest::newRow("RLE4") << 4 << 2 << false;
}

void BmpReaderTest::truncatedShowsOnlyWhatItHolds()
{
    QFETCH(int, bitCount);
    QFETCH(int, compression);
    QFETCH(bool, topDown);

    BmpSpec spec;
    spec.bitCount = bitCount;
    spec.compression = compression;
    spec.topDown = topDown;
    // Bit depths up to 8 need the six-colour palette; the 24-bit cases keep an empty one.
    if (bitCount <= 8)
        spec.palette = sixColors;
    QImage full(9, 8, QImage::Format_ARGB32);
    for (int y = 0; y < full.height(); ++y) {
        for (int x = 0; x < full.width(); ++x)
            full.setPixel(x, y, sixColors[(x * 7 + y * 3) % 6]);
    }
    const QByteArray bytes = encodeBmp(full, spec);
    // The 40-byte default header puts the pixels after any four-byte palette entries. For 4 bits
    // that is 14 + 40 + 24 = 78. Keeping half the pixel bytes leaves whole rows in the plain
    // cases: 24-bit rows take 28 bytes, and 8 rows make 224, half of which is 4 rows.
    const qsizetype pixelsStart = 14 + 40 + spec.palette.size() * 4;
    const QString path = write(QStringLiteral("cut.bmp"), bytes.left(pixelsStart + (bytes.size() - pixelsStart) / 2));

    QVERIFY(measurePicture(path).ok());
    const QImage image = renderWhole(path, full.size()).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), full.size());
    // Each row is either the stored one or wholly the missing-part colour, and the rows the
    // file still holds are those stored first.
    int present = 0;
    for (int y = 0; y < full.height(); ++y) {
        bool same = true;
        bool missing = true;
        for (int x = 0; x < full.width(); ++x) {
            same = same && image.pixel(x, y) == full.pixel(x, y);
            missing = missing && image.pixel(x, y) == missingPixelColor;
        }
        QVERIFY2(same || missing, qPrintable(QStringLiteral("row %1 is neither stored nor missing").arg(y)));
        present += same;
        // Bottom-up files store row 7 first and row 0 last; top-down files store them the other
        // way round.
        const int firstStored = topDown ? 0 : full.height() - 1;
        const int lastStored = topDown ? full.height() - 1 : 0;
        if (y == firstStored)
            QVERIFY2(same, "the first stored row is in the file");
        if (y == lastStored)
            QVERIFY2(missing, "the last stored row is not in the file");
    }
    // At least two full rows must survive the cut, so the decoder cannot give up at the first
    // missing byte.
    QVERIFY(present >= 2);

    // With no pixel data at all there is nothing to show.
    const QString empty = write(QStringLiteral("no-pixels.bmp"), bytes.left(pixelsStart));
    // Headers and palette alone are refused with the truncated reason instead of an all-missing
    // picture.
    QCOMPARE(renderPicture(empty, {9, 8}, {0, 0, 9, 8}).error(), reason::truncated());
}

void BmpReaderTest::badHeadersAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    const auto le32 = [](quint32 v) {
        QByteArray b;
        putLe32(b, v);
        return b;
    };
    const auto le16 = [](int v) {
        QByteArray b;
        putLe16(b, v);
        return b;
    };
    // A 4 x 4, 24-bit file with a 40-byte header, changed at one field.
    const QByteArray good = encodeBmp(pattern(sixColors, false).copy(0, 0, 4, 4), BmpSpec());
    const auto patched = [&](int offset, const QByteArray &patch) {
        return QByteArray(good).replace(offset, patch.size(), patch);
    };
    BmpSpec noMasks;
    noMasks.headerSize = 56;
    noMasks.bitCount = 32;
    noMasks.compression = 3;

    // Eight bytes from offset 18 replace both width and height. The reason carries the product,
    // which needs 64 bits.
    QTest::newRow("100000 x 100000 pixels")
        << patched(18, le32(100000) + le32(100000)) << reason::tooManyPixels(qint64(100000) * 100000);
    QTest::newRow("zero width") << patched(18, le32(0)) << reason::damaged();
    QTest::newRow("header of 8 bytes") << patched(14, le32(8)) << reason::damaged();
    QTest::newRow("7 bits per pixel") << patched(28, le16(7)) << reason::damaged();
    QTest::newRow("64 bits per pixel") << patched(28, le16(64)) << reason::unsupportedBmp();
    QTest::newRow("RLE8 with 24 bits") << patched(30, le32(1)) << reason::damaged();
    QTest::newRow("embedded JPEG") << patched(30, le32(4)) << reason::unsupportedBmp();
    QTest::newRow("unknown compression") << patched(30, le32(77)) << reason::damaged();
    // A 56-byte header with compression 3 and all masks zero.
    QTest::newRow("bit-fields without colour masks")
        << encodeBmp(pattern(sixColors, false), noMasks) << reason::damaged();
    // The file is only 102 bytes (14 + 40 + 4 rows of 12), so an offset of 5000 points past its
    // end.
    QTest::newRow("pixels past the end") << patched(10, le32(5000)) << reason::truncated();
    // 30 bytes end inside the info header, just after the bit count.
    QTest::newRow("header cut short") << good.left(30) << reason::truncated();
}

void BmpReaderTest::badHeadersAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    const QString path = write(QStringLiteral("bad.bmp"), bytes);
    // Measuring and rendering must both refuse, with the same reason.
    QCOMPARE(measurePicture(path).error(), reason);
    QCOMPARE(renderPicture(path, {4, 4}, {0, 0, 4, 4}).error(), reason);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since no window is needed.
QTEST_GUILESS_MAIN(BmpReaderTest)
#include "tst_bmp_reader.moc"

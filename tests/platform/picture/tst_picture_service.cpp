#include "platform/picture/decoding.h"
#include "platform/picture/jpeg_decoder.h"
#include "platform/picture_service.h"

#include <QDir>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "crafted_pictures.h"
#include "gif_fixtures.h"
#include "picture_fixtures.h"
#include "tests/platform/metafile/metafile_writer.h"

using namespace lumbrix;
using namespace lumbrix::test;

/// The picture service as the display uses it: natural sizes, the visible part of a picture
/// drawn at any size, photos turned upright, and clear reasons for what cannot be shown.
class PictureServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void hiMetricConversion_data();
    void hiMetricConversion();
    void measuringReadsOnlyTheHeader();
    void refusesWhatItCannotShow_data();
    void refusesWhatItCannotShow();
    void rendersExactlyTheVisiblePart_data();
    void rendersExactlyTheVisiblePart();
    void shrinkingAveragesTheCoveredArea();
    void decodeScaleLeavesAClearReduction_data();
    void decodeScaleLeavesAClearReduction();
    void reducedJpegStaysSharp();
    void exifOrientationTurnsPhotosUpright_data();
    void exifOrientationTurnsPhotosUpright();
    void gifShowsItsFirstFrame();
    void contentDecidesTheFormat_data();
    void contentDecidesTheFormat();
    void fileIsReadAfreshEachTime();
    void openedDrawingIsDrawnAsItWasRead();
    void truncatedJpegShowsGreyNotGarbage();
    void damagedFilesNeverCrash();
    void hugeDrawnPartIsRefused_data();
    void hugeDrawnPartIsRefused();
    void jpegDecodeStopsAtTheBudget_data();
    void jpegDecodeStopsAtTheBudget();

private:
    QString write(const QString &name, const QByteArray &bytes) const { return m_files.write(name, bytes); }
    FixtureFolder m_files;
};

namespace {

/// Whether two colours differ by at most `tolerance` in each channel.
bool near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString describeCorners(const QImage &image)
{
    const int r = image.width() - 1;
    const int b = image.height() - 1;
    return QStringLiteral("%1 %2 %3 %4")
        .arg(image.pixel(0, 0), 8, 16)
        .arg(image.pixel(r, 0), 8, 16)
        .arg(image.pixel(0, b), 8, 16)
        .arg(image.pixel(r, b), 8, 16);
}

constexpr QRgb red = 0xffff0000;
constexpr QRgb green = 0xff00ff00;
constexpr QRgb blue = 0xff0000ff;
constexpr QRgb white = 0xffffffff;

} // namespace

void PictureServiceTest::hiMetricConversion_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("hiMetric");

    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1 rounds down") << 1 << 26;
    QTest::newRow("2 rounds up") << 2 << 53;
    QTest::newRow("32") << 32 << 847;
    QTest::newRow("96 is one inch") << 96 << 2540;
    QTest::newRow("480") << 480 << 12700;
    QTest::newRow("640") << 640 << 16933;
    QTest::newRow("650") << 650 << 17198;
    QTest::newRow("4000") << 4000 << 105833;
    QTest::newRow("65535") << 65535 << 1733947;
    QTest::newRow("largest side shown") << 81'164'736 << 2'147'483'640;
}

void PictureServiceTest::hiMetricConversion()
{
    QFETCH(int, pixels);
    QFETCH(int, hiMetric);
    QCOMPARE(pixelsToHiMetric(pixels), hiMetric);
}

void PictureServiceTest::measuringReadsOnlyTheHeader()
{
    // Files that hold their headers and hardly any pixels: measuring needs no more, drawing
    // does.
    QByteArray jpeg = encodeJpeg(quadrants(16, 16));
    const qsizetype frame = jpeg.indexOf("\xff\xc0");
    QVERIFY(frame > 0);
    jpeg.replace(frame + 5,
        4,
        QByteArray::fromHex("0bb8"
                            "0fa0")); // now 4000 x 3000
    const QString jpegPath = write(QStringLiteral("header-only.jpg"), jpeg.left(frame + 40));
    QCOMPARE(measurePicture(jpegPath).value(), QSize(105833, 79375));
    QCOMPARE(renderPicture(jpegPath, {400, 300}, {0, 0, 400, 300}).error(), reason::truncated());

    BmpSpec spec;
    QByteArray bmp = encodeBmp(quadrants(4, 3), spec);
    bmp.replace(18,
        8,
        QByteArray::fromHex("a00f0000"
                            "b80b0000")); // now 4000 x 3000, one row kept
    const QString bmpPath = write(QStringLiteral("one-row.bmp"), bmp.left(14 + 40 + 12000));
    QCOMPARE(measurePicture(bmpPath).value(), QSize(105833, 79375));
    const auto drawn = renderPicture(bmpPath, {400, 300}, {0, 0, 400, 300});
    QVERIFY(drawn.ok());
    QCOMPARE(drawn->pixel(200, 10), missingPixelColor);
}

void PictureServiceTest::refusesWhatItCannotShow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("measures");
    QTest::addColumn<QString>("reason");

    const QByteArray jpeg = encodeJpeg(quadrants(16, 16));
    QByteArray hugeJpeg = jpeg;
    const qsizetype frame = hugeJpeg.indexOf("\xff\xc0");
    hugeJpeg.replace(frame + 5, 4, QByteArray("\xff\xff\xff\xff", 4));
    QByteArray emf(44, char(0));
    emf[0] = 1;
    emf.replace(40, 4, " EMF");

    QTest::newRow("missing") << QString() << QByteArray() << false << reason::fileMissing();
    QTest::newRow("folder") << QStringLiteral("folder.bmp") << QByteArray() << false << reason::cannotRead();
    QTest::newRow("empty") << QStringLiteral("empty.jpg") << QByteArray() << false << reason::emptyFile();
    QTest::newRow("text") << QStringLiteral("notes.gif") << QByteArray("just some words\n") << false
                          << reason::unknownFormat();
    QTest::newRow("placeable metafile cut in its header")
        << QStringLiteral("a.wmf") << QByteArray::fromHex("d7cdc69a0000") << false << reason::truncated();
    QTest::newRow("plain metafile cut in its header")
        << QStringLiteral("b.wmf") << QByteArray::fromHex("010009000003") << false << reason::truncated();
    QTest::newRow("enhanced metafile cut in its header")
        << QStringLiteral("c.emf") << emf << false << reason::truncated();
    QTest::newRow("JPEG of 65535 x 65535")
        << QStringLiteral("huge.jpg") << hugeJpeg << false << reason::tooManyPixels(qint64(65535) * 65535);
    QTest::newRow("JPEG scan before frame")
        << QStringLiteral("scan.jpg") << QByteArray::fromHex("ffd8ffda0002") << false << reason::damaged();
    QTest::newRow("JPEG cut in its markers")
        << QStringLiteral("cut.jpg") << jpeg.left(30) << false << reason::truncated();
    // Sides whose HiMetric does not fit the size a picture reports.
    QTest::newRow("BMP of 134000000 x 1")
        << QStringLiteral("wide.bmp") << bmpHeaders(134'000'000, 1, 24, 0) + QByteArray(16, char(1)) << false
        << reason::tooLarge(134'000'000, 1);
    QTest::newRow("BMP of 1 x 81164737, top-down")
        << QStringLiteral("tall.bmp") << bmpHeaders(1, -81'164'737, 8, 0) + QByteArray(4, char(1)) << false
        << reason::tooLarge(1, 81'164'737);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    quadrants(2, 2).save(&buffer, "PNG");
    png.replace(16,
        8,
        QByteArray::fromHex("bfffffff"
                            "ffffffff"));
    QTest::newRow("PNG of 3221225471 x 4294967295")
        << QStringLiteral("huge.png") << png << false << reason::tooLarge(3'221'225'471, 4'294'967'295);
    // A few hundred kilobytes that make the decoder visit millions of blocks at every scan.
    QTest::newRow("progressive JPEG, 500 scans of 17000 x 17000 grey")
        << QStringLiteral("scans.jpg") << progressiveEobJpeg(17000, 17000, false, 500) << false
        << reason::tooMuchWork();
    QTest::newRow("progressive JPEG, 500 scans of 17000 x 17000 colour")
        << QStringLiteral("scans.jpg") << progressiveEobJpeg(17000, 17000, true, 500) << false << reason::tooMuchWork();
    // Each scan of DC coefficients decodes a symbol for every block: 300 of them over 2048 x
    // 2048 took well over a second.
    QTest::newRow("progressive JPEG, first scan repeated 300 times")
        << QStringLiteral("repeated.jpg") << repeatedFirstScan(encodeJpeg(quadrants(2048, 2048), 0, 90, true), 300)
        << false << reason::tooMuchWork();
    // Refused before a pixel is decoded, or at the work its clear codes count.
    QTest::newRow("GIF of 16384 x 16384 from 101 KB")
        << QStringLiteral("huge.gif") << oneColourGif(16384, 1) << true << reason::tooMuchWork();
    QTest::newRow("GIF of one pixel after 5 million clear codes")
        << QStringLiteral("clears.gif") << gifWithClearCodes(5'000'000) << true << reason::tooMuchWork();
    QTest::newRow("GIF of header only") << QStringLiteral("head.gif")
                                        << QByteArray("GIF89a\x10\x00\x10\x00\x00\x00\x00", 13) << true
                                        << reason::truncated();
}

void PictureServiceTest::refusesWhatItCannotShow()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, measures);
    QFETCH(QString, reason);

    QString path = m_files.filePath(name.isEmpty() ? QStringLiteral("nothing-here.bmp") : name);
    if (name == QLatin1String("folder.bmp"))
        QVERIFY(QDir().mkpath(m_files.filePath(name)));
    else if (!name.isEmpty())
        QVERIFY(writeFile(path, bytes));

    const auto size = measurePicture(path);
    QCOMPARE(size.ok(), measures);
    if (!measures)
        QCOMPARE(size.error(), reason);
    const auto image = renderPicture(path, {16, 16}, {0, 0, 16, 16});
    QVERIFY(!image.ok());
    QCOMPARE(image.error(), reason);
}

void PictureServiceTest::rendersExactlyTheVisiblePart_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("sourceSize");
    QTest::addColumn<QSize>("drawSize");
    QTest::addColumn<QRect>("visible");
    QTest::addColumn<QRect>("part");
    QTest::addColumn<QList<QRgb>>("corners"); // top-left, top-right, bottom-left, bottom-right

    const QList<QRgb> all = {red, green, blue, white};
    for (const QString &format : {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("progressive.jpg")}) {
        const QSize small(64, 48);
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", qPrintable(format), name) << format;
        };
        row("natural size") << small << small << QRect(0, 0, 64, 48) << QRect(0, 0, 64, 48) << all;
        row("shrunk") << small << QSize(32, 24) << QRect(-5, -5, 100, 100) << QRect(0, 0, 32, 24) << all;
        row("grown, top-left part") << small << QSize(640, 480) << QRect(-10, -10, 100, 100) << QRect(0, 0, 90, 90)
                                    << QList<QRgb> {red, red, red, red};
        row("grown, bottom-right part") << small << QSize(640, 480) << QRect(600, 450, 100, 100)
                                        << QRect(600, 450, 40, 30) << QList<QRgb> {white, white, white, white};
        row("grown, across the middle") << small << QSize(640, 480) << QRect(270, 190, 100, 100)
                                        << QRect(270, 190, 100, 100) << all;
        row("outside") << small << QSize(640, 480) << QRect(700, 0, 50, 50) << QRect() << QList<QRgb> {};
        // Grown 312 times, each source pixel spans 312 drawn ones; the corners stay clear of
        // the blend between neighbours.
        row("drawn 20000 wide, middle part")
            << small << QSize(20000, 15000) << QRect(9000, 6700, 2000, 1600) << QRect(9000, 6700, 2000, 1600) << all;
        const QSize large(1600, 1200);
        row("large, shrunk to an eighth and less")
            << large << QSize(150, 113) << QRect(0, 0, 150, 113) << QRect(0, 0, 150, 113) << all;
        row("large, grown, middle part") << large << QSize(2823, 2117) << QRect(1361, 1008, 100, 100)
                                         << QRect(1361, 1008, 100, 100) << all;
    }
}

void PictureServiceTest::rendersExactlyTheVisiblePart()
{
    QFETCH(QString, format);
    QFETCH(QSize, sourceSize);
    QFETCH(QSize, drawSize);
    QFETCH(QRect, visible);
    QFETCH(QRect, part);
    QFETCH(QList<QRgb>, corners);

    const QImage source = quadrants(sourceSize.width(), sourceSize.height());
    const bool bmp = format == QLatin1String("bmp");
    const QString path = write(QStringLiteral("quadrants.") + format,
        bmp ? encodeBmp(source, BmpSpec()) : encodeJpeg(source, 0, 100, format.startsWith(QLatin1String("prog"))));
    const auto image = renderPicture(path, drawSize, visible);
    QVERIFY2(image.ok(), qPrintable(image.error()));
    QCOMPARE(image->size(), part.size());
    if (part.isEmpty())
        return;
    const int tolerance = bmp ? 0 : 24;
    const int r = part.width() - 1;
    const int b = part.height() - 1;
    const bool right = near(image->pixel(0, 0), corners[0], tolerance)
        && near(image->pixel(r, 0), corners[1], tolerance) && near(image->pixel(0, b), corners[2], tolerance)
        && near(image->pixel(r, b), corners[3], tolerance);
    QVERIFY2(right, qPrintable(describeCorners(*image)));
}

void PictureServiceTest::shrinkingAveragesTheCoveredArea()
{
    // A one-pixel checkerboard drawn at an eighth: every drawn pixel covers as much black
    // as white, so all come out mid grey, where picking pixels would give black or white.
    QImage board(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            board.setPixel(x, y, (x + y) % 2 ? white : 0xff000000);
    }
    const QString path = write(QStringLiteral("board.bmp"), encodeBmp(board, BmpSpec()));
    const auto image = renderPicture(path, {8, 8}, {0, 0, 8, 8});
    QVERIFY(image.ok());
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            QVERIFY2(near(image->pixel(x, y), 0xff808080, 1), qPrintable(QString::number(image->pixel(x, y), 16)));
    }
}

void PictureServiceTest::decodeScaleLeavesAClearReduction_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<double>("minReduction");
    QTest::addColumn<int>("eighths");

    // 3/8 would do, but 4/8 is decoded as fast and leaves more to average.
    QTest::newRow("12 MP photo in the main area: 2000 x 1500 left") << QSize(4000, 3000) << QSize(638, 479) << 2.0 << 4;
    // 6/8 would do, but the whole is decoded faster.
    QTest::newRow("12 MP photo on a slide at 1920 x 1080: whole") << QSize(4000, 3000) << QSize(1339, 1004) << 2.0 << 8;
    QTest::newRow("12 MP photo, any reduction allowed: 1000 x 750 left")
        << QSize(4000, 3000) << QSize(638, 479) << 1.0 << 2;
    QTest::newRow("1280 x 960 just under half: whole") << QSize(1280, 960) << QSize(638, 479) << 2.0 << 8;
    QTest::newRow("1280 x 960 just under half, any reduction allowed")
        << QSize(1280, 960) << QSize(638, 479) << 1.0 << 4;
    QTest::newRow("exactly half") << QSize(1280, 960) << QSize(640, 480) << 2.0 << 4;
    QTest::newRow("one side exact, the other nearly") << QSize(1280, 960) << QSize(640, 479) << 2.0 << 8;
    QTest::newRow("exactly a quarter") << QSize(1280, 960) << QSize(320, 240) << 2.0 << 2;
    QTest::newRow("reduction of exactly 2 left at 5/8: whole") << QSize(1280, 960) << QSize(400, 300) << 2.0 << 8;
    QTest::newRow("reduction of 2 or more left at 2/8") << QSize(1280, 960) << QSize(150, 113) << 2.0 << 2;
    QTest::newRow("sides rounded up: 1001 x 751 at 1/8") << QSize(8001, 6001) << QSize(1001, 751) << 2.0 << 1;
    QTest::newRow("single pixel") << QSize(4000, 3000) << QSize(1, 1) << 2.0 << 1;
    QTest::newRow("grown") << QSize(64, 48) << QSize(640, 480) << 2.0 << 8;
}

void PictureServiceTest::decodeScaleLeavesAClearReduction()
{
    QFETCH(QSize, stored);
    QFETCH(QSize, drawn);
    QFETCH(double, minReduction);
    QFETCH(int, eighths);
    QCOMPARE(jpegDecodeEighths(stored, drawn, minReduction), eighths);
}

void PictureServiceTest::reducedJpegStaysSharp()
{
    // A photo-like texture drawn at under a third of its size. Decoded at the first eighth
    // that covers the drawn size, only a step of 1.2 is left and the picture comes out
    // soft; the decode chosen now comes out at least twice as close (in squared error) to
    // the exact average of its whole pixels.
    QImage texture(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const double v = 128 + 50 * std::sin(x * 0.45 + y * 0.2) + 40 * std::sin(x * 0.11 - y * 0.37)
                + 20 * std::sin((x * x + y * y) * 0.0007);
            const int level = std::clamp(int(v), 0, 255);
            texture.setPixel(x, y, qRgb(level, level, level));
        }
    }
    QByteArray bytes = encodeJpeg(texture, 0, 95);
    QBuffer file(&bytes);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto info = readJpegInfo(file);
    QVERIFY(info.ok());
    const QSize drawn(200, 150);
    const QRect all(QPoint(0, 0), drawn);
    const auto shown = renderJpeg(file, *info, drawn, all);
    const auto exact = renderJpeg(file, *info, drawn, all, 1000.0); // whole, then averaged once
    const auto firstCovering = renderJpeg(file, *info, drawn, all, 1.0);
    QVERIFY(shown.ok() && exact.ok() && firstCovering.ok());
    const auto squaredError = [&](const QImage &image) {
        double sum = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = image.pixel(x, y);
                const QRgb b = exact->pixel(x, y);
                for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)})
                    sum += d * d;
            }
        }
        return sum / (3.0 * drawn.width() * drawn.height());
    };
    const double shownError = squaredError(*shown);
    const double softError = squaredError(*firstCovering);
    QVERIFY2(shownError * 2 < softError, qPrintable(QStringLiteral("%1 vs %2").arg(shownError).arg(softError)));
}

void PictureServiceTest::exifOrientationTurnsPhotosUpright_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("upright");
    QTest::addColumn<QList<QRgb>>("corners"); // top-left, top-right, bottom-left, bottom-right

    // Stored: 64 x 32, red | green over blue | white.
    QTest::newRow("1 as stored") << 1 << QSize(64, 32) << QList<QRgb> {red, green, blue, white};
    QTest::newRow("2 mirrored") << 2 << QSize(64, 32) << QList<QRgb> {green, red, white, blue};
    QTest::newRow("3 half turn") << 3 << QSize(64, 32) << QList<QRgb> {white, blue, green, red};
    QTest::newRow("4 flipped") << 4 << QSize(64, 32) << QList<QRgb> {blue, white, red, green};
    QTest::newRow("5 transposed") << 5 << QSize(32, 64) << QList<QRgb> {red, blue, green, white};
    QTest::newRow("6 turned clockwise") << 6 << QSize(32, 64) << QList<QRgb> {blue, red, white, green};
    QTest::newRow("7 transverse") << 7 << QSize(32, 64) << QList<QRgb> {white, green, blue, red};
    QTest::newRow("8 turned anticlockwise") << 8 << QSize(32, 64) << QList<QRgb> {green, white, red, blue};
}

void PictureServiceTest::exifOrientationTurnsPhotosUpright()
{
    QFETCH(int, orientation);
    QFETCH(QSize, upright);
    QFETCH(QList<QRgb>, corners);

    const QString path = write(QStringLiteral("turned.jpg"), encodeJpeg(quadrants(64, 32), orientation));
    QCOMPARE(
        measurePicture(path).value(), QSize(pixelsToHiMetric(upright.width()), pixelsToHiMetric(upright.height())));

    // Drawn at natural size, and also shrunk and cut, where the turn must map the visible
    // part back into the stored picture.
    const auto whole = renderPicture(path, upright, QRect(QPoint(0, 0), upright));
    QVERIFY2(whole.ok(), qPrintable(whole.error()));
    QCOMPARE(whole->size(), upright);
    const int r = upright.width() - 1;
    const int b = upright.height() - 1;
    QVERIFY2(near(whole->pixel(0, 0), corners[0], 24) && near(whole->pixel(r, 0), corners[1], 24)
            && near(whole->pixel(0, b), corners[2], 24) && near(whole->pixel(r, b), corners[3], 24),
        qPrintable(describeCorners(*whole)));

    const QSize half = upright / 2;
    const auto topLeft = renderPicture(path, half, QRect(QPoint(0, 0), half / 2));
    QVERIFY(topLeft.ok());
    QCOMPARE(topLeft->size(), half / 2);
    QVERIFY2(near(topLeft->pixel(0, 0), corners[0], 24), qPrintable(describeCorners(*topLeft)));
    const auto bottomRight = renderPicture(path, half, QRect(QPoint(half.width() / 2, half.height() / 2), half));
    QVERIFY(bottomRight.ok());
    QCOMPARE(bottomRight->size(), half / 2);
    QVERIFY2(near(bottomRight->pixel(bottomRight->width() - 1, bottomRight->height() - 1), corners[3], 24),
        qPrintable(describeCorners(*bottomRight)));
}

void PictureServiceTest::gifShowsItsFirstFrame()
{
    const QString path
        = write(QStringLiteral("two-frames.gif"), encodeGif(8, 6, {1, 2}, {0xff000000, red, blue, white}));
    QCOMPARE(measurePicture(path).value(), QSize(pixelsToHiMetric(8), pixelsToHiMetric(6)));
    const auto image = renderPicture(path, {8, 6}, {0, 0, 8, 6});
    QVERIFY2(image.ok(), qPrintable(image.error()));
    QCOMPARE(image->pixel(0, 0), red);
    QCOMPARE(image->pixel(7, 5), red);
}

void PictureServiceTest::contentDecidesTheFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");

    const QImage picture = quadrants(16, 12);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QTest::newRow("JPEG named .bmp") << QStringLiteral("photo.bmp") << encodeJpeg(picture);
    QTest::newRow("BMP named .jpg") << QStringLiteral("drawing.jpg") << encodeBmp(picture, BmpSpec());
    QTest::newRow("PNG named .gif") << QStringLiteral("saved-from-web.gif") << png;
}

void PictureServiceTest::contentDecidesTheFormat()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);

    const QString path = write(name, bytes);
    QCOMPARE(measurePicture(path).value(), QSize(pixelsToHiMetric(16), pixelsToHiMetric(12)));
    const auto image = renderPicture(path, {16, 12}, {0, 0, 16, 12});
    QVERIFY2(image.ok(), qPrintable(image.error()));
    QVERIFY(near(image->pixel(0, 0), red, 24) && near(image->pixel(15, 11), white, 24));
}

void PictureServiceTest::fileIsReadAfreshEachTime()
{
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(red);
    const QString path = write(QStringLiteral("changing.bmp"), encodeBmp(picture, BmpSpec()));
    QCOMPARE(renderPicture(path, {4, 4}, {0, 0, 4, 4})->pixel(1, 1), red);
    picture = QImage(6, 2, QImage::Format_ARGB32);
    picture.fill(blue);
    QVERIFY(writeFile(path, encodeBmp(picture, BmpSpec())));
    QCOMPARE(measurePicture(path).value(), QSize(pixelsToHiMetric(6), pixelsToHiMetric(2)));
    QCOMPARE(renderPicture(path, {4, 4}, {0, 0, 4, 4})->pixel(1, 1), blue);
}

void PictureServiceTest::openedDrawingIsDrawnAsItWasRead()
{
    // Read and parsed once, when opened: a drawing rewritten afterwards is drawn as measured.
    EmfWriter first(QRect(0, 0, 1000, 1000));
    first.noPen().brush(1, Qt::red).rect({0, 0, 100, 100});
    const QString path = write(QStringLiteral("drawing.emf"), first.finish());
    PictureFile drawing;
    QVERIFY(drawing.open(path).ok());
    EmfWriter second(QRect(0, 0, 2000, 1000));
    second.noPen().brush(1, Qt::blue).rect({0, 0, 200, 100});
    QVERIFY(writeFile(path, second.finish()));
    QCOMPARE(drawing.naturalSize(), QSize(1000, 1000));
    const auto image = drawing.render({10, 10}, {0, 0, 10, 10});
    QVERIFY2(image.ok(), qPrintable(image.error()));
    QCOMPARE(QColor(image->pixel(5, 5)), QColor(Qt::red));
}

void PictureServiceTest::truncatedJpegShowsGreyNotGarbage()
{
    // Noisy red, so that the coded pixels and not the tables fill most of the file.
    QImage picture(256, 256, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x)
            picture.setPixel(x, y, qRgb(200 + random.bounded(56), random.bounded(40), random.bounded(40)));
    }
    const QByteArray jpeg = encodeJpeg(picture, 0, 90);
    const QString path = write(QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() / 2));
    const auto image = renderPicture(path, {256, 256}, {0, 0, 256, 256});
    QVERIFY2(image.ok(), qPrintable(image.error()));
    QVERIFY2(near(image->pixel(10, 2), qRgb(228, 20, 20), 60), qPrintable(QString::number(image->pixel(10, 2), 16)));
    for (int x = 0; x < 256; ++x)
        QVERIFY2(
            near(image->pixel(x, 255), missingPixelColor, 2), qPrintable(QString::number(image->pixel(x, 255), 16)));
}

void PictureServiceTest::damagedFilesNeverCrash()
{
    // Valid small files of each format, with random bytes changed or cut off: each must
    // give a reason or a picture of the asked size, never a crash (the sanitizer build
    // watches every read).
    const QImage source = quadrants(24, 18);
    BmpSpec rle;
    rle.bitCount = 8;
    rle.compression = 1;
    rle.palette = {red, green, blue, white};
    BmpSpec fields;
    fields.headerSize = 124;
    fields.bitCount = 32;
    fields.compression = 3;
    fields.masks[0] = 0xff0000;
    fields.masks[1] = 0xff00;
    fields.masks[2] = 0xff;
    fields.masks[3] = 0xff000000;
    IconImage icon;
    icon.image = source.copy(0, 0, 16, 16);
    IconImage iconSmall = icon;
    iconSmall.image = source.copy(0, 0, 8, 8);
    iconSmall.bitCount = 4;
    iconSmall.palette = {red, green, blue, white};
    const QList<QByteArray> bases = {encodeBmp(source, BmpSpec()),
        encodeBmp(source, rle),
        encodeBmp(source, fields),
        encodeJpeg(source),
        encodeIcon({iconSmall, icon}),
        encodeGif(24, 18, {1, 2}, {0, red, green, blue})};
    QRandomGenerator random(20240611);
    const QString path = m_files.filePath(QStringLiteral("fuzz"));
    // Qt's GIF reader complains about damaged files on the console.
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const auto restore = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
    });
    int shown = 0;
    for (const QByteArray &base : bases) {
        for (int round = 0; round < 150; ++round) {
            QByteArray bytes = base;
            const int changes = 1 + int(random.bounded(4));
            for (int i = 0; i < changes; ++i) {
                // Mostly the headers, where sizes and offsets live.
                const qsizetype at = random.bounded(2) ? random.bounded(qMin<qsizetype>(bytes.size(), 80))
                                                       : random.bounded(bytes.size());
                bytes[at] = char(random.bounded(2) ? random.bounded(256) : (random.bounded(2) ? 0xff : 0));
            }
            if (round % 5 == 0)
                bytes.truncate(random.bounded(bytes.size()));
            QVERIFY(writeFile(path, bytes));
            const auto size = measurePicture(path);
            const auto image = renderPicture(path, {40, 30}, {-3, -2, 40, 30});
            if (size.ok() != image.ok())
                QVERIFY2(!size.ok() || !image.error().isEmpty(), "a measured picture fails only with a reason");
            if (image.ok()) {
                QCOMPARE(image->size(), QSize(37, 28));
                ++shown;
            } else {
                QVERIFY(!image.error().isEmpty());
            }
        }
    }
    QVERIFY(shown > 0);
}

void PictureServiceTest::hugeDrawnPartIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QImage picture = quadrants(4, 4);
    IconImage icon;
    icon.image = picture;
    QTest::newRow("BMP") << encodeBmp(picture, BmpSpec());
    QTest::newRow("JPEG") << encodeJpeg(picture);
    QTest::newRow("icon") << encodeIcon({icon});
}

void PictureServiceTest::hugeDrawnPartIsRefused()
{
    // A caller asking for a visible part of 2^31 x 2^31 pixels gets a reason; nothing of its
    // size is allocated first, and the memory it would need does not wrap round.
    QFETCH(QByteArray, bytes);
    const QString path = write(QStringLiteral("small"), bytes);
    const QSize huge(INT_MAX, INT_MAX);
    const auto image = renderPicture(path, huge, QRect(QPoint(0, 0), huge));
    QVERIFY(!image.ok());
    QCOMPARE(image.error(), reason::tooMuchMemory(std::numeric_limits<qint64>::max()));
}

void PictureServiceTest::jpegDecodeStopsAtTheBudget_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Each over the budget; the decoder is told the header walk found no work at all.
    QTest::newRow("coefficients alone") << progressiveEobJpeg(17000, 17000, false, 1);
    QTest::newRow("scans") << progressiveEobJpeg(6000, 6000, false, 500);
}

void PictureServiceTest::jpegDecodeStopsAtTheBudget()
{
    // Should a file hide work from the header walk, the decoder counts it all the same and
    // stops at the budget.
    QFETCH(QByteArray, bytes);
    QBuffer file(&bytes);
    QVERIFY(file.open(QIODevice::ReadOnly));
    auto info = readJpegInfo(file);
    QVERIFY2(info.ok(), qPrintable(info.error()));
    QVERIFY(info->decodeWork > maxDecodeWork);
    info.value().decodeWork = 0;
    const auto image = renderJpeg(file, *info, {64, 64}, {0, 0, 64, 64});
    QVERIFY(!image.ok());
    QCOMPARE(image.error(), reason::tooMuchWork());
}

QTEST_GUILESS_MAIN(PictureServiceTest)
#include "tst_picture_service.moc"

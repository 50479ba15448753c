#include "platform/picture/decoding.h"
#include "platform/picture/gif_reader.h"
#include "platform/picture_service.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTest>

#include "gif_fixtures.h"
#include "picture_fixtures.h"

using namespace lumbrix;
using namespace lumbrix::test;

/// GIFs through giflib as the display shows them: the first frame at any size, its colours,
/// transparency and interlacing, what a file cut short still shows, and what is refused.
class GifDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void showsTheFirstFrame_data();
    void showsTheFirstFrame();
    void scalesLikeOtherFormats_data();
    void scalesLikeOtherFormats();
    void truncatedShowsWhatItHolds_data();
    void truncatedShowsWhatItHolds();
    void refusesWhatItCannotShow_data();
    void refusesWhatItCannotShow();
    void clearCodesCountAsWork();

private:
    FixtureFolder m_files;
};

namespace {

const QList<QRgb> fourColors = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};

/// Rows that differ from each other, so that a row out of place shows.
int stripes(int x, int y)
{
    return (x / 3 + y) % 4;
}

/// The canvas as the first image of `spec` leaves it, over black: what the display must show.
QImage firstFrameOverBlack(const GifSpec &spec, QSize canvas)
{
    QImage image(canvas, QImage::Format_RGB32);
    image.fill(Qt::black);
    const GifImageSpec &first = spec.images.front();
    const QList<QRgb> &colors = first.colors.isEmpty() ? spec.colors : first.colors;
    for (int y = 0; y < first.rect.height(); ++y) {
        for (int x = 0; x < first.rect.width(); ++x) {
            const int index = uchar(first.pixels[y * first.rect.width() + x]);
            const QPoint at = first.rect.topLeft() + QPoint(x, y);
            if (index != first.transparent && image.rect().contains(at))
                image.setPixel(at, colors[index]);
        }
    }
    return image;
}

} // namespace

void GifDecoderTest::showsTheFirstFrame_data()
{
    QTest::addColumn<QByteArray>("gif");
    QTest::addColumn<QImage>("expected");

    const QSize canvas(16, 21); // 21 rows: each pass of the interlacing ends differently
    const auto row = [&](const char *name, GifSpec spec, QSize shown = QSize()) {
        spec.images.append(gifImage(QRect(QPoint(0, 0), canvas), 2)); // a second frame never shows
        QTest::newRow(name) << encodeGifSpec(spec) << firstFrameOverBlack(spec, shown.isValid() ? shown : spec.screen);
    };
    GifSpec plain {canvas, fourColors, -1, {gifImage(QRect(QPoint(0, 0), canvas), stripes)}};
    row("global colours", plain);
    GifSpec local = plain;
    local.images[0].colors = {0xffffff00, 0xff00ffff, 0xffff00ff, 0xff808080};
    row("its own colours", local);
    GifSpec interlaced = plain;
    interlaced.images[0].interlaced = true;
    row("interlaced", interlaced);
    GifSpec transparent = plain;
    transparent.images[0].transparent = 1;
    row("transparent pixels show black", transparent);
    GifSpec inside = plain;
    inside.images[0] = gifImage(QRect(4, 3, 8, 6), stripes);
    row("frame inside the canvas, the rest black", inside);
    GifSpec beyond = plain;
    beyond.images[0] = gifImage(QRect(9, 14, 10, 10), stripes);
    row("frame reaching past the canvas", beyond);
    GifSpec noScreen = plain;
    noScreen.screen = QSize(0, 0);
    noScreen.images[0] = gifImage(QRect(2, 1, 8, 6), stripes);
    row("screen without a size: as far as the first frame reaches", noScreen, QSize(10, 7));
}

void GifDecoderTest::showsTheFirstFrame()
{
    QFETCH(QByteArray, gif);
    QFETCH(QImage, expected);

    QVERIFY(!gif.isEmpty());
    const QString path = m_files.write(QStringLiteral("first.gif"), gif);
    QCOMPARE(
        measurePicture(path).value(), QSize(pixelsToHiMetric(expected.width()), pixelsToHiMetric(expected.height())));
    const auto image = renderPicture(path, expected.size(), expected.rect());
    QVERIFY2(image.ok(), qPrintable(image.error()));
    QCOMPARE(image->convertToFormat(QImage::Format_RGB32), expected);
}

void GifDecoderTest::scalesLikeOtherFormats_data()
{
    QTest::addColumn<QSize>("drawSize");
    QTest::addColumn<QRect>("visible");

    QTest::newRow("natural size") << QSize(60, 45) << QRect(0, 0, 60, 45);
    QTest::newRow("shrunk") << QSize(17, 13) << QRect(0, 0, 17, 13);
    QTest::newRow("shrunk, bottom-right part") << QSize(31, 23) << QRect(20, 15, 40, 40);
    QTest::newRow("grown, middle part") << QSize(400, 300) << QRect(150, 100, 90, 80);
}

void GifDecoderTest::scalesLikeOtherFormats()
{
    QFETCH(QSize, drawSize);
    QFETCH(QRect, visible);

    // The same picture as a GIF with transparent pixels and as a BMP with them black: the
    // GIF's lines go through the same scaling, so the two match to the bit.
    QRandomGenerator random(21);
    QByteArray indices;
    for (int i = 0; i < 60 * 45; ++i)
        indices.append(char(random.bounded(4)));
    GifImageSpec image = gifImage(QRect(0, 0, 60, 45), [&](int x, int y) {
        return int(indices[y * 60 + x]);
    });
    image.transparent = 3;
    const GifSpec spec {QSize(60, 45), fourColors, -1, {image}};
    const QString gif = m_files.write(QStringLiteral("noise.gif"), encodeGifSpec(spec));
    BmpSpec topDown; // rows in the GIF's order, summed in the same order
    topDown.topDown = true;
    const QString bmp
        = m_files.write(QStringLiteral("noise.bmp"), encodeBmp(firstFrameOverBlack(spec, spec.screen), topDown));

    const auto fromGif = renderPicture(gif, drawSize, visible);
    const auto fromBmp = renderPicture(bmp, drawSize, visible);
    QVERIFY2(fromGif.ok(), qPrintable(fromGif.error()));
    QVERIFY(fromBmp.ok());
    QCOMPARE(fromGif->convertToFormat(QImage::Format_RGB32), fromBmp->convertToFormat(QImage::Format_RGB32));
}

void GifDecoderTest::truncatedShowsWhatItHolds_data()
{
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<double>("kept"); // the share of the pixel data the file keeps; below 0, bytes cut
    QTest::addColumn<int>("greyFrom"); // the first row shown grey, -1: none; -2: somewhere below the top

    // Downloads often lose just the end: the data's terminator and the trailer.
    QTest::newRow("plain, only its last two bytes cut") << false << -2.0 << -1;
    QTest::newRow("plain, cut half way") << false << 0.5 << -2;
    QTest::newRow("interlaced, cut in the third pass: all rows shown") << true << 0.4 << -1;
    QTest::newRow("interlaced, cut in the first pass") << true << 0.1 << -2;
}

void GifDecoderTest::truncatedShowsWhatItHolds()
{
    QFETCH(bool, interlaced);
    QFETCH(double, kept);
    QFETCH(int, greyFrom);

    // 128 x 64 pixels of noise that does not compress, so the data is cut about where the
    // share says (giflib reads it in blocks of 255 bytes): red shades over the top half,
    // blue shades below.
    QList<QRgb> colors;
    for (int i = 0; i < 8; ++i)
        colors << qRgb(128 + 16 * i, 0, 0);
    for (int i = 0; i < 8; ++i)
        colors << qRgb(0, 0, 128 + 16 * i);
    QRandomGenerator random(64);
    GifImageSpec image = gifImage(QRect(0, 0, 128, 64), [&](int, int y) {
        return int(random.bounded(8)) + (y >= 32 ? 8 : 0);
    });
    image.interlaced = interlaced;
    const QByteArray whole = encodeGifSpec({QSize(128, 64), colors, -1, {image}});
    const qsizetype dataStart = 13 + 48 + 8 + 10 + 1; // header, table, control, descriptor, code size
    const qsizetype size
        = kept < 0 ? whole.size() + qsizetype(kept) : dataStart + qsizetype((whole.size() - dataStart) * kept);
    const QString path = m_files.write(QStringLiteral("cut.gif"), whole.left(size));

    const auto shown = renderPicture(path, {128, 64}, {0, 0, 128, 64});
    QVERIFY2(shown.ok(), qPrintable(shown.error()));
    const QImage picture = shown->convertToFormat(QImage::Format_RGB32);
    // Every row is all grey or holds no grey: a line cut short is left out whole.
    int firstGrey = -1;
    for (int y = 0; y < 64; ++y) {
        int grey = 0;
        for (int x = 0; x < 128; ++x) {
            const QRgb c = picture.pixel(x, y);
            if (c == missingPixelColor) {
                ++grey;
                continue;
            }
            const bool red = qRed(c) >= 128 && qBlue(c) == 0;
            QVERIFY2(y < 32 ? red : (!red && qBlue(c) >= 128),
                qPrintable(QStringLiteral("row %1: %2").arg(y).arg(c, 0, 16)));
        }
        QVERIFY2(grey == 0 || grey == 128, qPrintable(QStringLiteral("row %1 partly grey").arg(y)));
        if (grey && firstGrey < 0)
            firstGrey = y;
        QVERIFY2(!(firstGrey >= 0 && grey == 0), qPrintable(QStringLiteral("row %1 shown below grey").arg(y)));
    }
    if (greyFrom == -1)
        QCOMPARE(firstGrey, -1);
    else
        QVERIFY2(firstGrey > 0 && firstGrey < 64, qPrintable(QString::number(firstGrey)));
    if (interlaced && greyFrom == -1) // a row not yet decoded shows the one above it
        QCOMPARE(picture.copy(0, 1, 128, 1), picture.copy(0, 0, 128, 1));
}

void GifDecoderTest::refusesWhatItCannotShow_data()
{
    QTest::addColumn<QByteArray>("gif");
    QTest::addColumn<bool>("measures");
    QTest::addColumn<QString>("reason");

    GifSpec huge {QSize(65535, 65535), fourColors, -1, {}};
    QByteArray hugeCanvas = encodeGifSpec(huge);
    QTest::newRow("canvas of 65535 x 65535") << hugeCanvas << false << reason::tooManyPixels(qint64(65535) * 65535);
    GifSpec bare {QSize(0, 0), fourColors, -1, {}};
    QTest::newRow("no size and no frame") << encodeGifSpec(bare) << false << reason::damaged();
    QByteArray noTable("GIF89a\x08\x00\x08\x00\x00\x00\x00" // no global table
                       ",\x00\x00\x00\x00\x08\x00\x08\x00\x00" // nor a local one
                       "\x02\x02\x44\x01\x00;",
        29);
    QTest::newRow("no colour table") << noTable << true << reason::damaged();
    // A frame declared 20000 x 20000 in a canvas of 100 x 100: its top 100 rows are all that
    // shows, but interlaced it would have to be decoded whole.
    GifImageSpec wide = gifImage(QRect(0, 0, 20000, 100), stripes);
    QByteArray tall = encodeGifSpec({QSize(100, 100), fourColors, -1, {wide}});
    const qsizetype descriptor = tall.indexOf(QByteArray::fromHex("2c00000000204e"));
    QVERIFY(descriptor > 0);
    tall[descriptor + 7] = char(20000 & 0xff);
    tall[descriptor + 8] = char(20000 >> 8);
    tall[descriptor + 9] = char(tall[descriptor + 9] | 0x40);
    QTest::newRow("interlaced frame of 20000 x 20000") << tall << true << reason::tooMuchWork();
    // giflib resets its whole code table at every clear code.
    QTest::newRow("6 million clear codes before one pixel")
        << gifWithClearCodes(6'000'000) << true << reason::tooMuchWork();
}

void GifDecoderTest::refusesWhatItCannotShow()
{
    QFETCH(QByteArray, gif);
    QFETCH(bool, measures);
    QFETCH(QString, reason);

    const QString path = m_files.write(QStringLiteral("refused.gif"), gif);
    const auto size = measurePicture(path);
    QCOMPARE(size.ok(), measures);
    if (!measures)
        QCOMPARE(size.error(), reason);
    const auto image = renderPicture(path, {100, 100}, {0, 0, 100, 100});
    QVERIFY(!image.ok());
    QCOMPARE(image.error(), reason);
}

void GifDecoderTest::clearCodesCountAsWork()
{
    // The clear codes the reader counts as giflib reads the data are those giflib decodes:
    // a picture of noise, whose codes grow to 12 bits and are cleared every 4093.
    QRandomGenerator random(7);
    QList<QRgb> colors;
    for (int i = 0; i < 256; ++i)
        colors << qRgb(i, 255 - i, i / 2);
    const QByteArray noise
        = encodeGifSpec({QSize(300, 300), colors, -1, {gifImage(QRect(0, 0, 300, 300), [&](int, int) {
                             return int(random.bounded(256));
                         })}});
    QByteArray copy = noise;
    QBuffer direct(&copy);
    QVERIFY(direct.open(QIODevice::ReadOnly));
    const auto input = [](GifFileType *gif, GifByteType *out, int size) {
        return int(static_cast<QBuffer *>(gif->UserData)->read(reinterpret_cast<char *>(out), size));
    };
    int error = 0;
    GifFileType *gif = DGifOpen(&direct, input, &error);
    QVERIFY(gif);
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    while (DGifGetRecordType(gif, &type) == GIF_OK && type == EXTENSION_RECORD_TYPE) {
        int function = 0;
        GifByteType *block = nullptr;
        QVERIFY(DGifGetExtension(gif, &function, &block) == GIF_OK);
        while (block)
            QVERIFY(DGifGetExtensionNext(gif, &block) == GIF_OK);
    }
    QVERIFY(type == IMAGE_DESC_RECORD_TYPE && DGifGetImageHeader(gif) == GIF_OK);
    const int clearCode = 256;
    qint64 expected = 0;
    for (int code = 0; code >= 0;) {
        QVERIFY(DGifGetLZCodes(gif, &code) == GIF_OK);
        expected += code == clearCode;
    }
    DGifCloseFile(gif, &error);
    QVERIFY(expected > 10);

    QBuffer file(&copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    GifReader reader(file);
    QVERIFY(reader.open().ok());
    GifFrame frame;
    QVERIFY(reader.nextFrame(frame));
    reader.startWork(maxGifFrameWork);
    QVERIFY(reader.skipPixels());
    QCOMPARE(reader.work(), expected * gifClearCodeWork);

    // And a budget that the clear codes alone exceed stops the decoding before its pixel.
    for (const qint64 spare : {-1, +1}) {
        QByteArray cleared = gifWithClearCodes(10'000);
        QBuffer device(&cleared);
        QVERIFY(device.open(QIODevice::ReadOnly));
        GifReader bomb(device);
        QVERIFY(bomb.open().ok() && bomb.nextFrame(frame));
        bomb.startWork(10'000 * gifClearCodeWork + 1 + spare);
        const GifLines lines = bomb.readLines(1, [](int, const uchar *) {});
        QCOMPARE(lines.failed, spare < 0);
        if (spare < 0)
            QCOMPARE(bomb.failure(), reason::tooMuchWork());
    }
}

QTEST_GUILESS_MAIN(GifDecoderTest)
#include "tst_gif_decoder.moc"

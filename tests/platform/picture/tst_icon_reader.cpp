/*
 * Tests icon and cursor files through measurePicture and renderPicture: which directory entry is
 * shown, how transparency comes from a mask or an alpha channel, and which reason a broken
 * directory gives. Each test builds entries with solid, encodes them with encodeIcon, writes the
 * bytes to a FixtureFolder, then checks the size measurePicture reports in HiMetric and the pixels
 * renderPicture draws. Each entry in a row has its own colour, so the colour shown tells which
 * entry was chosen.
 */
#include "platform/picture/decoding.h"
#include "platform/picture_service.h"

#include <QTemporaryDir>
#include <QTest>

#include "picture_fixtures.h"

using namespace lumbrix;
using namespace lumbrix::test;

/// Icons and cursors: which of their images is shown, and with what transparency.
class IconReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void picksLargestThenDeepest_data();
    void picksLargestThenDeepest();
    void transparencyFromMaskOrAlpha_data();
    void transparencyFromMaskOrAlpha();
    void brokenDirectories_data();
    void brokenDirectories();

private:
    QString write(const QString &name, const QByteArray &bytes) const { return m_files.write(name, bytes); }
    FixtureFolder m_files;
};

namespace {

constexpr QRgb red = 0xffff0000;
constexpr QRgb green = 0xff00ff00;
constexpr QRgb blue = 0xff0000ff;

// Builds a square entry of one colour. Non-PNG entries of 8 bits or fewer get a two-entry palette
// of black and the colour, so every pixel uses index 1.
IconImage solid(int size, QRgb color, int bitCount, bool png = false)
{
    IconImage entry;
    entry.image = QImage(size, size, QImage::Format_ARGB32);
    entry.image.fill(color);
    entry.bitCount = bitCount;
    entry.png = png;
    if (bitCount <= 8 && !png)
        entry.palette = {0xff000000, color};
    return entry;
}

} // namespace

void IconReaderTest::picksLargestThenDeepest_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("size");
    QTest::addColumn<QRgb>("color");

    QTest::newRow("largest wins over first and deepest")
        << encodeIcon({solid(16, red, 32), solid(48, green, 8), solid(32, blue, 32)}) << 48 << green;
    QTest::newRow("deepest among equal sizes")
        << encodeIcon({solid(32, red, 4), solid(32, blue, 32), solid(32, green, 24)}) << 32 << blue;
    QTest::newRow("first of equals") << encodeIcon({solid(32, red, 24), solid(32, green, 24)}) << 32 << red;
    QTest::newRow("PNG image") << encodeIcon({solid(16, red, 32), solid(64, green, 32, true)}) << 64 << green;
    QTest::newRow("256 pixels, stored as 0") << encodeIcon({solid(48, red, 32), solid(256, blue, 32)}) << 256 << blue;
    QTest::newRow("cursor") << encodeIcon({solid(16, red, 32), solid(32, green, 24)}, 2) << 32 << green;
    // Over 16 MiB the headers are read from the file rather than from a copy in memory.
    QTest::newRow("file of 16.5 MiB") << encodeIcon({solid(16, red, 32), solid(2048, blue, 32)}) << 2048 << blue;

    // The directory entry of the large image points past the end of the file.
    QByteArray broken = encodeIcon({solid(16, red, 32), solid(48, blue, 32)});
    // The header takes 6 bytes and each directory entry 16, and the image offset sits 12 bytes
    // into an entry. This sets the second entry's offset to 0x00ffffff (little-endian), so the
    // 48-pixel image must be passed over and the 16-pixel one shown.
    broken.replace(6 + 16 + 12, 4, QByteArray("\xff\xff\xff\x00", 4));
    QTest::newRow("unreadable image passed over") << broken << 16 << red;
}

void IconReaderTest::picksLargestThenDeepest()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, size);
    QFETCH(QRgb, color);

    const QString path = write(QStringLiteral("choice.ico"), bytes);
    const auto measured = measurePicture(path);
    QVERIFY2(measured.ok(), qPrintable(measured.error()));
    // measurePicture reports HiMetric, so the expected pixel size goes through the same
    // conversion.
    QCOMPARE(*measured, QSize(pixelsToHiMetric(size), pixelsToHiMetric(size)));
    const auto image = renderPicture(path, {size, size}, {0, 0, size, size});
    QVERIFY2(image.ok(), qPrintable(image.error()));
    QCOMPARE(image->size(), QSize(size, size));
    // The centre pixel and the bottom-left pixel must both carry the chosen entry's colour.
    QCOMPARE(image->pixel(size / 2, size / 2), color);
    QCOMPARE(image->pixel(0, size - 1), color);
}

void IconReaderTest::transparencyFromMaskOrAlpha_data()
{
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<bool>("png");

    QTest::newRow("4 bits, mask") << 4 << false;
    QTest::newRow("8 bits, mask") << 8 << false;
    QTest::newRow("24 bits, mask") << 24 << false;
    QTest::newRow("32 bits, alpha") << 32 << false;
    QTest::newRow("PNG") << 32 << true;
}

void IconReaderTest::transparencyFromMaskOrAlpha()
{
    QFETCH(int, bitCount);
    QFETCH(bool, png);

    // Left half transparent, right half green.
    IconImage entry = solid(16, green, bitCount, png);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x)
            entry.image.setPixel(x, y, 0);
    }
    // Only paletted entries have a palette: index 0 becomes the transparent value 0 that the left
    // half now holds.
    if (!entry.palette.isEmpty())
        entry.palette = {0, green};
    const QString path = write(QStringLiteral("mask.ico"), encodeIcon({entry}));
    const auto image = renderPicture(path, {16, 16}, {0, 0, 16, 16});
    QVERIFY2(image.ok(), qPrintable(image.error()));
    const QImage argb = image->convertToFormat(QImage::Format_ARGB32);
    // Columns 7 and 8 are checked, so the transparent half must end exactly at x = 8.
    QCOMPARE(qAlpha(argb.pixel(2, 3)), 0);
    QCOMPARE(qAlpha(argb.pixel(7, 15)), 0);
    QCOMPARE(argb.pixel(8, 0), green);
    QCOMPARE(argb.pixel(15, 12), green);
}

void IconReaderTest::brokenDirectories_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    const QByteArray good = encodeIcon({solid(16, red, 32)});
    // Twelve bytes keep the 6-byte header but only 6 bytes of the 16-byte entry.
    QTest::newRow("directory cut short") << good.left(12) << reason::truncated();
    // The header and the whole entry are kept, but only the first 20 bytes of the image.
    QTest::newRow("image cut short") << good.left(6 + 16 + 20) << reason::truncated();
    QByteArray nowhere = good;
    // Offset 6 + 12 is the only entry's image offset, set here to 0x10000000, far past the end of
    // the file.
    nowhere.replace(6 + 12, 4, QByteArray("\x00\x00\x00\x10", 4));
    QTest::newRow("only image past the end") << nowhere << reason::truncated();
    QByteArray garbage = good;
    // Offset 6 + 16 is where the image starts. Its first four bytes become the value 7, which must
    // be reported as damaged rather than truncated.
    garbage.replace(6 + 16, 4, QByteArray("\x07\x00\x00\x00", 4));
    QTest::newRow("only image has no valid header") << garbage << reason::damaged();
}

void IconReaderTest::brokenDirectories()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    const QString path = write(QStringLiteral("broken.ico"), bytes);
    // Measuring and rendering must fail with the same reason.
    QCOMPARE(measurePicture(path).error(), reason);
    QCOMPARE(renderPicture(path, {16, 16}, {0, 0, 16, 16}).error(), reason);
}

QTEST_GUILESS_MAIN(IconReaderTest)
#include "tst_icon_reader.moc"

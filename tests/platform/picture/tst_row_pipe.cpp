// Rows scaled on a second thread beside the decoding: every row arrives, in order, and the
// picture comes out exactly as when one thread does both.
#include "platform/picture/jpeg_decoder.h"
#include "platform/picture/row_pipe.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTest>

#include <chrono>
#include <thread>

#include "picture_fixtures.h"
#include "profile_fixtures.h"

using namespace lumbrix;
using namespace lumbrix::test;

class TstRowPipe : public QObject
{
    Q_OBJECT

private slots:
    void everyRowArrivesInOrder();
    void scalingBesideDecodingChangesNothing_data();
    void scalingBesideDecodingChangesNothing();
};

namespace {

/// Keeps what it is given, slowly at first, so that the sender fills every buffer and waits.
class SlowSink : public RowSink
{
public:
    QRect wantedArea() const override { return QRect(0, 0, 8, 1000); }
    void addRow(int y, const QRgb *pixels, int x0) override
    {
        if (y < 40)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rows.push_back(y);
        firstPixels.push_back(pixels[0]);
        lastPixels.push_back(pixels[7]);
        columns.push_back(x0);
    }
    std::vector<int> rows;
    std::vector<QRgb> firstPixels, lastPixels;
    std::vector<int> columns;
};

} // namespace

void TstRowPipe::everyRowArrivesInOrder()
{
    SlowSink sink;
    {
        RowPipe pipe(sink, 8, 3);
        for (int y = 0; y < 1000;) {
            const int count = std::min(3, 1000 - y);
            QRgb *pixels = pipe.take();
            for (int i = 0; i < count; ++i)
                std::fill(pixels + i * 8, pixels + i * 8 + 8, QRgb(y + i));
            pipe.send(y, count, 5);
            y += count;
        }
        pipe.finish();
    }
    QCOMPARE(int(sink.rows.size()), 1000);
    for (int y = 0; y < 1000; ++y) {
        QCOMPARE(sink.rows[size_t(y)], y);
        QCOMPARE(sink.firstPixels[size_t(y)], QRgb(y));
        QCOMPARE(sink.lastPixels[size_t(y)], QRgb(y));
        QCOMPARE(sink.columns[size_t(y)], 5);
    }
}

void TstRowPipe::scalingBesideDecodingChangesNothing_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<QSize>("drawSize");
    QTest::addColumn<QRect>("visible");

    // Noise, so that every row differs: 1600 x 1200 decoded whole for 700 x 525.
    QImage noise(1600, 1200, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xff000000);
    }
    const QByteArray jpeg = encodeJpeg(noise, 0, 90);
    QTest::newRow("whole") << jpeg << QSize(700, 525) << QRect(0, 0, 700, 525);
    QTest::newRow("a part") << jpeg << QSize(1400, 1050) << QRect(100, 300, 1000, 700);
    QTest::newRow("cut off half way: the rest grey")
        << jpeg.left(jpeg.size() / 2) << QSize(700, 525) << QRect(0, 0, 700, 525);
    QTest::newRow("turned by its EXIF orientation")
        << encodeJpeg(noise, 6, 90) << QSize(525, 700) << QRect(0, 0, 525, 700);
    QTest::newRow("progressive") << encodeJpeg(noise, 0, 90, true) << QSize(700, 525) << QRect(0, 0, 700, 525);
    QTest::newRow("CMYK") << encodeCmykJpeg(1600, 1200, QByteArray("\x20\x60\x10\x08", 4), CmykKind::Inverted)
                          << QSize(700, 525) << QRect(0, 0, 700, 525);
}

void TstRowPipe::scalingBesideDecodingChangesNothing()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(QSize, drawSize);
    QFETCH(QRect, visible);
    QBuffer file(&jpeg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto info = readJpegInfo(file);
    QVERIFY2(info.ok(), qPrintable(info.error()));
    const auto beside = renderJpeg(file, *info, drawSize, visible, minFinalReduction, JpegScaling::Beside);
    const auto inline_ = renderJpeg(file, *info, drawSize, visible, minFinalReduction, JpegScaling::Inline);
    QVERIFY2(beside.ok(), qPrintable(beside.error()));
    QVERIFY2(inline_.ok(), qPrintable(inline_.error()));
    QVERIFY(!beside->isNull());
    QVERIFY(*beside == *inline_);
}

QTEST_MAIN(TstRowPipe)
#include "tst_row_pipe.moc"

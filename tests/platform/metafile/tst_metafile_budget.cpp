#include "platform/metafile/metafile.h"
#include "platform/metafile/metafile_player.h"
#include "platform/picture_service.h"

#include <QElapsedTimer>
#include <QTest>

#include "crafted_metafiles.h"
#include "support/temp_folder.h"

using namespace lumbrix;
using namespace lumbrix::metafile;
using namespace lumbrix::test;

/// What a display of a metafile may cost, whatever its records ask for: files of a few
/// kilobytes or megabytes whose records declare minutes of work or gigabytes of memory,
/// written at test time. Time is checked against a generous wall clock (the display's own
/// limit is about a second) and memory through the playback budget's own accounting.
class MetafileBudgetTest : public QObject
{
    Q_OBJECT

private slots:
    void plainWmfSize_data();
    void plainWmfSize();
    void plainWmfIsMeasuredFromItsRecords();
};

namespace {

/// Far above what a display is allowed, far below what the unbounded work takes.
constexpr qint64 generousMs = 5000;

QString took(const QElapsedTimer &timer)
{
    return QStringLiteral("%1 ms").arg(timer.elapsed());
}

} // namespace

void MetafileBudgetTest::plainWmfSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("hiMetric"); // the box the records draw in, as twips

    QTest::newRow("squares") << plainWmf(100 * 14) << QSize(1760, 14); // 998 x 8 units
    QTest::newRow("polyline, viewport twice the window") << WmfWriter()
                                                                .record(wmf::SetMapMode, {gdi::MmAnisotropic})
                                                                .record(wmf::SetViewportExt, {2, 2})
                                                                .record(wmf::Polyline, {3, 0, 0, 720, 0, 360, 360})
                                                                .finish()
                                                         << QSize(2540, 1270);
    // Without the fonts: a box as high as the font, about half as wide a character.
    QTest::newRow("text") << WmfWriter()
                                 .record(wmf::CreateFontIndirect,
                                     Fields().i16({-720, 0, 0, 0, 400}).u8({0, 0, 0, 0, 0, 0, 0, 0}))
                                 .record(wmf::SelectObject, {0})
                                 .record(wmf::TextOut, Fields().i16({2}).bytes("HH").i16({0, 0}))
                                 .finish()
                          << QSize(1524, 1270);
    QTest::newRow("bitmap")
        << WmfWriter()
               .record(wmf::StretchDib,
                   Fields().i32({0xcc0020}).i16({0, 2, 2, 0, 0, 720, 1440, 0, 0}).bytes(dib2x2(24, false)))
               .finish()
        << QSize(2540, 1270);
    const QByteArray region = Fields().i16({0, 6}).i32({0}).i16({34, 1, 2, 0, 0, 1440, 720, 2, 0, 720, 0, 1440, 2});
    QTest::newRow("region") << WmfWriter().record(wmf::CreateRegion, region).record(wmf::PaintRegion, {0}).finish()
                            << QSize(2540, 1270);
}

void MetafileBudgetTest::plainWmfSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, hiMetric);
    const auto parsed = parseMetafile(bytes);
    QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
    QCOMPARE(parsed->hiMetric, hiMetric);
}

void MetafileBudgetTest::plainWmfIsMeasuredFromItsRecords()
{
    // 128 MB of squares in a WMF that records no size: its size comes from the squares'
    // coordinates (998 units, as twips), without drawing them, once for a measure and a render.
    const TempFolder folder;
    const QString path = folder.write(QStringLiteral("plain.wmf"), plainWmf(qint64(128) << 20));
    QElapsedTimer timer;
    timer.start();
    const auto size = measurePicture(path);
    QVERIFY2(size.ok(), qPrintable(size.error()));
    QCOMPARE(*size, QSize(1760, 1760));
    QVERIFY2(timer.elapsed() < generousMs / 2, qPrintable(took(timer)));
}

QTEST_MAIN(MetafileBudgetTest)
#include "tst_metafile_budget.moc"

#include "platform/metafile/metafile.h"
#include "platform/metafile/metafile_player.h"
#include "platform/picture_service.h"

#include <QTest>

#include <stop_token>

#include "crafted_metafiles.h"
#include "support/temp_folder.h"
#include "support/thread_cpu_timer.h"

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
    void craftedFiles_data();
    void craftedFiles();
    void widePenOutlinesOutOfView();
    void leftOutBetweenWhatIsDrawn();
    void clockStopsLongLoops();
    void clockStopsRunLengthBitmaps();
    void stopTokenStopsPlaying();
    void regionsCombineAsRectangles_data();
    void regionsCombineAsRectangles();
    void savedClipsAreKept();
    void plainWmfSize_data();
    void plainWmfSize();
    void plainWmfIsMeasuredFromItsRecords();
};

namespace {

/// Far above what a display is allowed, far below what the unbounded work takes.
constexpr qint64 generousMs = 5000;

/// Gives `budget` a clock that never runs out: the estimates alone must keep the work in
/// bounds.
void stopClock(PlaybackBudget &budget)
{
    budget.setClock([] {
        return qint64(0);
    });
}

constexpr QRgb white = 0xffffffff;
constexpr QRgb red = 0xffff0000;
constexpr QRgb blue = 0xff0000ff;

QString took(const ThreadCpuTimer &timer)
{
    return QStringLiteral("%1 ms of processor time").arg(timer.elapsed());
}

/// The process's resident memory at its peak since start(), over what it was then (Linux: the
/// kernel's peak counter, reset). Not under AddressSanitizer, which holds freed memory back.
class ResidentPeak
{
public:
    static bool available()
    {
#ifdef __SANITIZE_ADDRESS__
        return false;
#else
        return QFile::exists(QStringLiteral("/proc/self/clear_refs"));
#endif
    }
    void start()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        m_idle = kib("VmRSS:");
    }
    qint64 bytesOverIdle() const
    {
        return (kib("VmHWM:") - m_idle) * 1024;
    }

private:
    static qint64 kib(const char *field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
        }
        return 0;
    }
    qint64 m_idle = 0;
};

/// Whether anything but white was drawn.
bool inked(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != white)
                return true;
        }
    }
    return false;
}

/// A red square at the top left, `middle`, then a blue square at the bottom right.
QByteArray between(const QByteArray &middle)
{
    EmfWriter w;
    w.noPen().brush(1, Qt::red).rect({0, 0, 300, 300});
    QByteArray bytes = w.finish();
    EmfWriter after;
    after.noPen().brush(2, Qt::blue).rect({700, 700, 300, 300});
    // the records of `middle` and of the blue square, without their headers and end records
    bytes.insert(bytes.size() - 20, middle.mid(108).chopped(20) + after.finish().mid(108).chopped(20));
    return bytes;
}

} // namespace

void MetafileBudgetTest::craftedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("peakMiB"); // the most memory the budget may have accounted
    QTest::addColumn<bool>("drawn"); // whether any of it shows

    // A path bracket holds at most a million elements; past that the path is dropped.
    QTest::newRow("path of 10M points, widened and stroked")
        << pathFile(10'000'000, PathEnd::WidenAndStroke) << 8 << false;
    QTest::newRow("path of 10M points, made the clip") << pathFile(10'000'000, PathEnd::Clip) << 8 << false;
    QTest::newRow("path of 10M points, stroked and filled")
        << pathFile(10'000'000, PathEnd::StrokeAndFill) << 8 << false;
    QTest::newRow("path of 10M points in curves, stroked and filled")
        << pathFile(10'000'000, PathEnd::StrokeAndFill, true) << 8 << false;
    // Within the bracket's limit, widening and the stroke of thousands of crossing edges are
    // left out for their cost; the zigzag's pen is then not drawn either.
    QTest::newRow("path of 999,000 points, widened and stroked")
        << pathFile(999'000, PathEnd::WidenAndStroke) << 64 << false;
    QTest::newRow("path of 100,000 points, widened and stroked")
        << pathFile(100'000, PathEnd::WidenAndStroke) << 64 << false;
    // Simplifying and rasterizing a clip of crossing edges costs more than linear time: such
    // a clip stands in by its bounding box, and the square filled through it shows.
    QTest::newRow("path of 20,000 points, made the clip") << pathFile(20'000, PathEnd::Clip) << 8 << true;
    QTest::newRow("40 WMF pattern brushes of 8000 x 8000 pixels, 64 bytes of them")
        << patternBrushes(false, 40, 8000, 64) << 8 << false;
    QTest::newRow("40 EMF pattern brushes of 8000 x 8000 pixels, 64 bytes of them")
        << patternBrushes(true, 40, 8000, 64) << 8 << false;
    // Too costly to make, the region stands in by its bounding box as a clip, and paints
    // nothing: the square filled through it shows.
    QTest::newRow("WMF region of 1M rectangles, the clip and framed") << wmfRegion(1'000'000) << 8 << false;
    QTest::newRow("EMF clip of 1M rectangles") << emfRegion(emf::ExtSelectClipRgn, 1'000'000) << 8 << true;
    QTest::newRow("EMF region of 1M rectangles filled") << emfRegion(emf::FillRgn, 1'000'000) << 8 << false;
    QTest::newRow("EMF region of 1M rectangles framed") << emfRegion(emf::FrameRgn, 1'000'000) << 8 << false;
    QTest::newRow("polyline of 10M points, dashed") << dashedPolyline(10'000'000) << 8 << false;
    // Only the glyphs that show are outlined (none here: the first H stands right of the
    // picture; hugeCharacterNoFaceHas sees such glyphs drawn).
    QTest::newRow("1M characters at the largest height") << hugeText(1'000'000) << 8 << false;
    QTest::newRow("1M characters at the largest height, the first one's stem in view")
        << hugeText(1'000'000, -4500) << 8 << true;
    QTest::newRow("50 bitmaps of 8000 x 8000 pixels, 64 bytes of them") << emptyBitmaps(50, 8000) << 8 << false;
    // Each new size of a font is a font engine with a glyph cache: past the budget, text in a
    // new size is left out, and the early ones show.
    QTest::newRow("100,000 fonts of as many sizes") << textSizes(100'000) << 256 << true;
    QTest::newRow("a string of 10M characters") << longText(10'000'000) << 8 << false;
    QTest::newRow("30M shapes without a point") << emptyShapes(30'000'000) << 8 << false;
    // Qt's rasterizer walks every pixel of an edge, shown or not: shapes are cut to the view
    // first. What lies in view is drawn.
    QTest::newRow("polygon of 32,767 edges reaching far out") << farReachingShape(32767) << 8 << true;
    QTest::newRow("wide polyline of 32,767 edges reaching far out") << farReachingShape(32767, 2) << 8 << true;
    // Its million dashes in view are left out for their cost.
    QTest::newRow("wide dashed polyline of 32,767 edges reaching far out")
        << farReachingShape(32767, 1, true) << 8 << false;
    // Widening flattens the curves at the size they are magnified to, thousands of lines
    // each: paid for as such, it is left out.
    QTest::newRow("30,000 curves magnified 100,000 times, widened and stroked")
        << magnifiedCurves(30'000, 1e5f) << 8 << false;
    QTest::newRow("a million hatched rectangles") << hatchedRectangles(1'000'000) << 8 << true;
}

void MetafileBudgetTest::craftedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, peakMiB);
    QFETCH(bool, drawn);

    const auto parsed = parseMetafile(bytes);
    QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
    PlaybackBudget budget;
    stopClock(budget);
    ResidentPeak resident;
    resident.start();
    ThreadCpuTimer timer;
    timer.start();
    const auto image = renderMetafile(*parsed, {378, 378}, {0, 0, 378, 378}, budget);
    QVERIFY2(timer.elapsed() < generousMs, qPrintable(took(timer)));
    QVERIFY(image.ok());
    QVERIFY2(budget.peakBytes() <= qint64(peakMiB) << 20, qPrintable(QString::number(budget.peakBytes())));
    // What the budget does not count shows here: Qt's own caches and buffers have 64 MB.
    if (ResidentPeak::available())
        QVERIFY2(resident.bytesOverIdle() <= (qint64(peakMiB) + 64) << 20,
            qPrintable(QStringLiteral("%1 MB resident").arg(resident.bytesOverIdle() >> 20)));
    QVERIFY(budget.workSpent() <= maxPlaybackWork);
    QCOMPARE(inked(*image), drawn);
}

void MetafileBudgetTest::widePenOutlinesOutOfView()
{
    // All the path lies in the one pixel drawn, but its pen is 10,000 pixels wide there: the
    // joins of its outline reach far out all round, and Qt's rasterizer walks them.
    const auto parsed = parseMetafile(pathFile(200'000, PathEnd::StrokeAndFill, false, 10'000'000));
    QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
    PlaybackBudget budget;
    stopClock(budget);
    ThreadCpuTimer timer;
    timer.start();
    QVERIFY(renderMetafile(*parsed, {1, 1}, {0, 0, 1, 1}, budget).ok());
    QVERIFY2(timer.elapsed() < generousMs, qPrintable(took(timer)));
}

void MetafileBudgetTest::leftOutBetweenWhatIsDrawn()
{
    // What does not fit the budget is left out; what comes before and after it is drawn.
    EmfWriter squares;
    for (int i = 0; i < 300; ++i)
        squares.rect({400, 400, 10, 10});
    const QByteArray costly[]
        = {dashedPolyline(2'000'000), pathFile(999'000, PathEnd::WidenAndStroke), emfRegion(emf::FillRgn, 1'000'000)};
    for (const QByteArray &middle : costly) {
        const auto parsed = parseMetafile(between(middle));
        QVERIFY(parsed.ok());
        PlaybackBudget budget;
        const auto image = renderMetafile(*parsed, {100, 100}, {0, 0, 100, 100}, budget);
        QVERIFY(image.ok());
        QCOMPARE(image->pixel(10, 10), red);
        QCOMPARE(image->pixel(90, 90), blue);
        QCOMPARE(image->pixel(50, 50), white);
        QVERIFY(budget.refusals() > 0);
        QVERIFY(!budget.stopped());
    }

    // Once not even a record's reading fits, drawing stops with what it has drawn.
    const auto parsed = parseMetafile(between(squares.finish()));
    QVERIFY(parsed.ok());
    PlaybackBudget budget(maxPlaybackMilliseconds, 40'000);
    const auto image = renderMetafile(*parsed, {100, 100}, {0, 0, 100, 100}, budget);
    QCOMPARE(image->pixel(10, 10), red);
    QCOMPARE(image->pixel(90, 90), white);
    QVERIFY(budget.stopped());
}

void MetafileBudgetTest::clockStopsLongLoops()
{
    // One record of a 4000 x 4000 bitmap whose rows are all in the file: decoding it is one
    // long loop. A clock that runs out after its first reading stops the loop itself, which
    // keeps the rows it decoded (the bottom ones, stored first); they are drawn.
    const int side = 4000;
    QByteArray dib = Fields().i32({40, side, side}).i16({1, 24}).i32({0, 0, 0, 0, 0, 0});
    dib += QByteArray(qsizetype(side) * side * 3, '\0'); // black
    Fields f;
    f.i32({0, 0, 1000, 1000, 0, 0, 0, 0, side, side, 80, 40, 120, qint64(side) * side * 3, 0, 0xcc0020, 1000, 1000});
    const auto parsed = parseMetafile(EmfWriter().record(emf::StretchDiBits, QByteArray(f) + dib).finish());
    QVERIFY(parsed.ok());
    int readings = 0;
    PlaybackBudget budget(1000);
    budget.setClock([&readings] {
        return qint64(readings++ == 0 ? 0 : 1000);
    });
    const auto image = renderMetafile(*parsed, {100, 100}, {0, 0, 100, 100}, budget);
    QVERIFY(image.ok());
    QVERIFY(budget.stopped());
    QVERIFY2(readings <= 3, qPrintable(QString::number(readings)));
    QCOMPARE(image->pixel(50, 99), 0xff000000);
    QCOMPARE(image->pixel(50, 10), white);
}

void MetafileBudgetTest::clockStopsRunLengthBitmaps()
{
    // A run-length bitmap of 4000 x 4000: expanding it is a long loop, which a clock run out
    // after its first reading stops; the bitmap is then left out.
    const auto parsed = parseMetafile(rleBitmaps(1, 4000));
    QVERIFY(parsed.ok());
    int readings = 0;
    PlaybackBudget budget(1000);
    budget.setClock([&readings] {
        return qint64(readings++ == 0 ? 0 : 1000);
    });
    const auto image = renderMetafile(*parsed, {100, 100}, {0, 0, 100, 100}, budget);
    QVERIFY(image.ok());
    QVERIFY(budget.stopped());
    QVERIFY2(readings <= 3, qPrintable(QString::number(readings)));
    QVERIFY(!inked(*image));
}

void MetafileBudgetTest::stopTokenStopsPlaying()
{
    // A display no longer wanted stops at the next check, however much budget is left.
    const auto parsed = parseMetafile(hatchedRectangles(200'000));
    QVERIFY(parsed.ok());
    std::stop_source stop;
    PlaybackBudget budget;
    budget.setStopToken(stop.get_token());
    QVERIFY(!budget.expired());
    stop.request_stop();
    QVERIFY(renderMetafile(*parsed, {100, 100}, {0, 0, 100, 100}, budget).ok());
    QVERIFY(budget.stopped());
    QVERIFY2(budget.workSpent() < 1'000'000, qPrintable(QString::number(budget.workSpent())));
}

void MetafileBudgetTest::regionsCombineAsRectangles_data()
{
    QTest::addColumn<int>("stripes");
    QTest::addColumn<int>("mode");

    // Each of these held a display for seconds to minutes in Qt's path clipper.
    QTest::newRow("300 XOR 300: a checkerboard") << 300 << int(gdi::RgnXor);
    QTest::newRow("200 AND 200") << 200 << int(gdi::RgnAnd);
    QTest::newRow("200 OR 200") << 200 << int(gdi::RgnOr);
    QTest::newRow("200 DIFF 200") << 200 << int(gdi::RgnDiff);
}

void MetafileBudgetTest::regionsCombineAsRectangles()
{
    QFETCH(int, stripes);
    QFETCH(int, mode);

    // Horizontal stripes combined with vertical ones, then a blue square filled through them,
    // drawn at the device's own size: every pixel is in the clip or not as the rule says.
    const auto parsed = parseMetafile(stripedClip(stripes, mode));
    QVERIFY(parsed.ok());
    PlaybackBudget budget;
    stopClock(budget);
    ThreadCpuTimer timer;
    timer.start();
    const auto image = renderMetafile(*parsed, {1000, 1000}, {0, 0, 1000, 1000}, budget);
    QVERIFY2(timer.elapsed() < generousMs * 2 / 5, qPrintable(took(timer)));
    QVERIFY(image.ok());
    QCOMPARE(budget.refusals(), 0);
    const int period = std::max(2, 900 / stripes), side = stripes * period;
    for (int y = 0; y < side; y += 7) {
        for (int x = 0; x < side; x += 5) {
            const bool across = y % period < period / 2, down = x % period < period / 2;
            const bool in = mode == gdi::RgnXor ? across != down
                : mode == gdi::RgnAnd           ? across && down
                : mode == gdi::RgnOr            ? across || down
                                                : across && !down;
            QVERIFY2(image->pixel(x, y) == (in ? blue : white), qPrintable(QStringLiteral("at %1, %2").arg(x).arg(y)));
        }
    }
}

void MetafileBudgetTest::savedClipsAreKept()
{
    // Each saved state holds a clip of its own, 100,000 squares of a pixel each (1.6 MB as
    // rectangles): the budget counts what they keep.
    const auto parsed = parseMetafile(savedClips(100'000, 60));
    QVERIFY(parsed.ok());
    PlaybackBudget budget;
    stopClock(budget);
    ThreadCpuTimer timer;
    timer.start();
    QVERIFY(renderMetafile(*parsed, {2000, 2000}, {0, 0, 2000, 2000}, budget).ok());
    QVERIFY2(timer.elapsed() < generousMs, qPrintable(took(timer)));
    QVERIFY2(budget.peakBytes() > qint64(64) << 20, qPrintable(QString::number(budget.peakBytes())));
    QVERIFY(budget.peakBytes() <= maxPlaybackBytes);
}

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
    ThreadCpuTimer timer;
    timer.start();
    const auto size = measurePicture(path);
    QVERIFY2(size.ok(), qPrintable(size.error()));
    QCOMPARE(*size, QSize(1760, 1760));
    QVERIFY2(timer.elapsed() < generousMs, qPrintable(took(timer)));
    const auto image = renderPicture(path, {100, 100}, {0, 0, 100, 100});
    QVERIFY(image.ok());
    QVERIFY2(timer.elapsed() < 2 * generousMs, qPrintable(took(timer)));
}

QTEST_MAIN(MetafileBudgetTest)
#include "tst_metafile_budget.moc"

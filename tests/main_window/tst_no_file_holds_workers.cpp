#include "app/look.h"
#include "widgets/picture_area.h"

#include <QElapsedTimer>

#include <time.h>

#include "support/canvas.h"
#include "support/main_fixture.h"
#include "tests/platform/metafile/metafile_writer.h"

using namespace lumbrix;
using namespace lumbrix::test;

namespace {

/// A drawing that plays until its budget runs out: 40,000 stars of 64 points over the page.
QByteArray stars()
{
    EmfWriter chart;
    chart.noPen().brush(1, Qt::blue);
    Fields star;
    star.i32({0, 0, 1000, 1000, 64});
    for (int k = 0; k < 64; ++k)
        star.i32({k * 397 % 1000, k * 211 % 1000});
    for (int i = 0; i < 40'000; ++i)
        chart.record(metafile::emf::Polygon, star);
    return chart.finish();
}

/// The processor time the whole program has used, in ms: every thread's, the workers' too.
qint64 processCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

} // namespace

/// Drawings that cost the workers all they may spend, clicked one after the other, hold back
/// no picture clicked after them: given up, they stop, and until they have, the picture is
/// decoded beside them.
class NoFileHoldsWorkersTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void plainPictureAfterTwoHostileDrawings();
};

void NoFileHoldsWorkersTest::initTestCase()
{
    applyClassicLook(*qApp);
}

void NoFileHoldsWorkersTest::plainPictureAfterTwoHostileDrawings()
{
    MainFixture f(false);
    // Two drawings that play until their budget runs out.
    f.dir.write(QStringLiteral("a-stars.emf"), stars());
    f.dir.write(QStringLiteral("b-stars.emf"), stars());
    f.dir.writePicture(QStringLiteral("c-plain.bmp"), {200, 150}, Qt::red, "BMP");
    f.dir.writePicture(QStringLiteral("d-alone.bmp"), {200, 150}, Qt::green, "BMP");
    f.fakes.clock.stoppedAt = 1; // no file ever settles: nothing is decoded ahead
    f.open();
    f.tick("chkFormatWmfEmf");
    f.click("cmdFormatSet");
    QCOMPARE(f.listed(), (QStringList {"a-stars.emf", "b-stars.emf", "c-plain.bmp", "d-alone.bmp"}));
    auto *area = f.get<PictureArea>("picBoxMain");

    QElapsedTimer alone;
    alone.start();
    f.clickFile(3);
    QTRY_COMPARE(middleColour(area->canvas()), QColor(Qt::green));
    const qint64 aloneMs = alone.elapsed();
    QVERIFY(f.waitForPictures());

    // Each drawing is clicked once a worker is well into playing the one before: the program
    // has spent 100 ms more of processor time.
    qint64 before = processCpuMs();
    f.clickFile(0);
    QTRY_VERIFY(processCpuMs() - before >= 100);
    before = processCpuMs();
    f.clickFile(1);
    QTRY_VERIFY(processCpuMs() - before >= 100);
    const qint64 cpuAtClick = processCpuMs();
    QElapsedTimer took;
    took.start();
    f.clickFile(2);
    QCOMPARE(f.panel(2), QStringLiteral("c-plain.bmp"));
    QTRY_COMPARE(middleColour(area->canvas()), QColor(Qt::red));
    const qint64 cpuMs = processCpuMs() - cpuAtClick;
    qInfo("the plain picture came after %lld ms and %lld ms of processor time (alone: %lld ms)",
        took.elapsed(),
        cpuMs,
        aloneMs);
    // Had it waited for a drawing to end, the program would have spent the drawing's budget
    // meanwhile; the drawings given up stop within milliseconds.
    QVERIFY2(cpuMs < 400, qPrintable(QStringLiteral("%1 ms of processor time").arg(cpuMs)));
    QVERIFY(f.waitForPictures());
    QCOMPARE(middleColour(area->canvas()), QColor(Qt::red));
    QCOMPARE(f.panel(2), QStringLiteral("c-plain.bmp"));
}

QTEST_MAIN(NoFileHoldsWorkersTest)
#include "tst_no_file_holds_workers.moc"

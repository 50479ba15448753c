#include "platform/picture_service.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <stop_token>
#include <thread>
#include <time.h>

#include "crafted_pictures.h"
#include "support/temp_folder.h"
#include "support/thread_cpu_timer.h"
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

/// The processor time `clock` (a thread's) has counted, in ms.
qint64 cpuMs(clockid_t clock)
{
    timespec t {};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

/// What decoding `path` took on a thread of its own, asked to stop once that thread had spent
/// `afterMs` of processor time.
struct Stopped {
    qint64 renderMs = -1; ///< the processor time render() took, in all
    bool finishedFirst = false; ///< it was done before it could be asked
};

Stopped renderStoppedAfter(const QString &path, QSize drawSize, int afterMs)
{
    Stopped result;
    std::stop_source stop;
    std::atomic_bool started {false}, done {false};
    std::thread decoding([&] {
        PictureFile file;
        if (!file.open(path))
            return;
        ThreadCpuTimer timer;
        timer.start();
        started = true;
        (void)file.render(drawSize, QRect(QPoint(0, 0), drawSize), stop.get_token());
        result.renderMs = timer.elapsed();
        done = true;
    });
    clockid_t clock {};
    pthread_getcpuclockid(decoding.native_handle(), &clock);
    // Waits on the decoding thread's own processor time, not the clock.
    while (!done && !(started && cpuMs(clock) >= afterMs))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    result.finishedFirst = done;
    stop.request_stop();
    decoding.join();
    return result;
}

} // namespace

/// A picture no longer wanted stops decoding within milliseconds of processor time, wherever
/// its decoder is: the file of each row costs a second or more to decode in full.
class DecodingStopsTest : public QObject
{
    Q_OBJECT
private slots:
    void stopsWhereItIs_data();
    void stopsWhereItIs();
};

void DecodingStopsTest::stopsWhereItIs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("drawSize");

    QTest::newRow("drawing played to its budget") << stars() << QSize(600, 600);
    // 140 scans over 8000 x 8000, at the decoder's budget.
    QTest::newRow("progressive JPEG of 140 scans") << progressiveEobJpeg(8000, 8000, false, 140) << QSize(600, 600);
    QTest::newRow("GIF of 150 MP") << oneColourGif(12'000, 1) << QSize(600, 600);
}

void DecodingStopsTest::stopsWhereItIs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, drawSize);

    TempFolder dir;
    const QString path = dir.write("picture", bytes);
    const Stopped stopped = renderStoppedAfter(path, drawSize, 30);
    QVERIFY2(!stopped.finishedFirst, "decoded whole before it could be stopped");
    QVERIFY(stopped.renderMs >= 0);
    // Asked at 30 ms, it stops at its next check: far short of the whole decode.
    QVERIFY2(stopped.renderMs < 250, qPrintable(QStringLiteral("%1 ms of processor time").arg(stopped.renderMs)));
}

QTEST_GUILESS_MAIN(DecodingStopsTest)
#include "tst_decoding_stops.moc"

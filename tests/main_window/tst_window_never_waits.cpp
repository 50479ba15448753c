#include "app/look.h"
#include "platform/metafile/metafile_player.h"
#include "platform/metafile/record_types.h"
#include "widgets/picture_area.h"

#include <QElapsedTimer>
#include <QTimer>

#include <ctime>

#include "support/canvas.h"
#include "support/large_pictures.h"
#include "support/main_fixture.h"
#include "tests/platform/metafile/metafile_writer.h"

using namespace lumbrix;
using namespace lumbrix::test;

namespace {

/// How long the window may go without answering.
constexpr qint64 longestAllowedBlockMs = 50;

const QColor photoColour(40, 90, 200);
const QColor gifColour(Qt::green);
const QColor chartColour(Qt::blue);

/// A drawing of 250 x 180 mm that takes longer to play than playback may: forty thousand
/// stars of 64 points over the whole page, in `chartColour`, each costing half a millisecond or
/// more to fill.
QByteArray slowChart()
{
    EmfWriter chart(QRect(0, 0, 25000, 18000));
    chart.noPen().brush(1, chartColour);
    Fields star;
    star.i32({0, 0, 2500, 1800, 64});
    for (int k = 0; k < 64; ++k)
        star.i32({k * 397 % 2500, k * 211 % 1800});
    for (int i = 0; i < 40'000; ++i)
        chart.record(metafile::emf::Polygon, star);
    return chart.finish();
}

/// How long this thread has waited for a processor while it could have run, in ns (the
/// kernel's scheduler statistics); 0 where the kernel does not tell.
qint64 waitedForProcessorNs()
{
    QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stats.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stats.readAll().split(' ');
    return fields.size() >= 2 ? fields[1].toLongLong() : 0;
}

/// How many pixels of `canvas` are `colour`, give or take the grain of the photos.
int pixelsNear(const QImage &canvas, QColor colour)
{
    const QImage image = canvas.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qAbs(qRed(p) - colour.red()) < 24 && qAbs(qGreen(p) - colour.green()) < 24
                && qAbs(qBlue(p) - colour.blue()) < 24;
        }
    }
    return count;
}

/// The processor time this thread has used, in ns.
qint64 threadCpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

/// The longest time the event loop went without running a 5 ms timer: how long the window
/// could not have answered a click. Time the thread spent waiting for a processor while
/// other programs had them all is not the window's doing and is left out (and shown apart).
class BlockRecorder
{
public:
    BlockRecorder()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 waited = waitedForProcessorNs();
            const qint64 busy = threadCpuNs();
            const qint64 gap = now - m_last;
            const qint64 stood = gap - (waited - m_waited);
            if (stood > m_longest) {
                m_longest = stood;
                m_longestGap = gap;
                m_longestBusy = busy - m_busy;
                m_longestDuring = m_doing;
            }
            m_last = now;
            m_waited = waited;
            m_busy = busy;
        });
        m_clock.start();
        m_waited = waitedForProcessorNs();
        m_busy = threadCpuNs();
        m_timer.start();
    }
    /// Names what the window is doing, for the report.
    void doing(const QString &what) { m_doing = what; }
    qint64 longestMs() const { return m_longest / 1'000'000; }
    QString report() const
    {
        return QStringLiteral("the event loop stood still for %1 ms (%2 ms with the waits for a processor, %3 ms "
                              "of them at work) while %4")
            .arg(m_longest / 1'000'000)
            .arg(m_longestGap / 1'000'000)
            .arg(m_longestBusy / 1'000'000)
            .arg(m_longestDuring);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_waited = 0;
    qint64 m_busy = 0;
    qint64 m_longest = 0;
    qint64 m_longestGap = 0;
    qint64 m_longestBusy = 0;
    QString m_doing = QStringLiteral("starting");
    QString m_longestDuring;
};

} // namespace

/// The main window keeps answering while large pictures are read, decoded and drawn.
class WindowNeverWaitsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void eventLoopNeverStands();
    void clickDuringSlowDecodeShowsItsOwn();

private:
    /// A main window on links to the large pictures, and `extra` small ones.
    void linkLargePictures(MainFixture &f) const;
    PictureArea *area(const MainFixture &f) const { return f.get<PictureArea>("picBoxMain"); }

    TempFolder m_large;
};

void WindowNeverWaitsTest::initTestCase()
{
    applyClassicLook(*qApp);
    // Made once for both tests; they are linked into each test's folder.
    m_large.write(QStringLiteral("photo.jpg"), grainyJpeg({8000, 6000}, photoColour));
    m_large.write(QStringLiteral("huge.gif"), codeByCodeGif(5600, gifColour));
    m_large.write(QStringLiteral("chart.emf"), slowChart());
}

void WindowNeverWaitsTest::linkLargePictures(MainFixture &f) const
{
    for (const auto &[file, name] : {std::pair {"photo.jpg", "a-photo.jpg"},
             std::pair {"huge.gif", "b-huge.gif"},
             std::pair {"chart.emf", "c-chart.emf"}})
        QVERIFY(QFile::link(m_large.filePath(QString::fromLatin1(file)), f.dir.filePath(QString::fromLatin1(name))));
}

void WindowNeverWaitsTest::eventLoopNeverStands()
{
    MainFixture f(false);
    linkLargePictures(f);
    f.fakes.clock.stoppedAt = 1; // no file ever settles: each is decoded when shown, none ahead
    f.open();
    f.tick("chkFormatWmfEmf");
    f.click("cmdFormatSet");
    f.tick("chkViewScale1"); // SET left it unticked for the drawing: reduce the photos to fit
    QCOMPARE(f.listed(), (QStringList {"a-photo.jpg", "b-huge.gif", "c-chart.emf"}));

    BlockRecorder recorder;
    // The drawing is played until playback's time limit stops it.
    const struct {
        int row;
        QColor colour;
    } shows[] = {{0, photoColour}, {1, gifColour}, {2, chartColour}};
    QList<QImage> shown;
    for (const auto &show : shows) {
        const QString name = f.listed().at(show.row);
        recorder.doing(QStringLiteral("showing ") + name);
        QElapsedTimer took;
        took.start();
        f.clickFile(show.row);
        QCOMPARE(f.panel(2), name); // at once
        QVERIFY(f.waitForPictures());
        qInfo("%s shown after %lld ms", qPrintable(name), took.elapsed());
        shown.append(area(f)->canvas());
    }
    qInfo("%s", qPrintable(recorder.report()));
    for (int i = 0; i < shown.size(); ++i)
        QVERIFY2(pixelsNear(shown[i], shows[i].colour) > 10'000, qPrintable(f.listed().at(shows[i].row)));
    QVERIFY2(recorder.longestMs() <= longestAllowedBlockMs, qPrintable(recorder.report()));
}

void WindowNeverWaitsTest::clickDuringSlowDecodeShowsItsOwn()
{
    MainFixture f(false);
    linkLargePictures(f);
    f.dir.writePicture(QStringLiteral("d-quick.bmp"), {40, 30}, Qt::red, "BMP");
    f.fakes.clock.stoppedAt = 1;
    f.open();
    f.tick("chkFormatWmfEmf");
    f.click("cmdFormatSet");
    QCOMPARE(f.listed().at(2), QStringLiteral("c-chart.emf"));

    BlockRecorder recorder;
    recorder.doing(QStringLiteral("a slow drawing was decoded"));
    f.clickFile(2);
    // Long enough to be told: well into its playback, which runs to its time limit.
    QTRY_COMPARE(area(f)->notice(), QStringLiteral("Loading c-chart.emf ..."));
    const QImage before = area(f)->canvas();
    QElapsedTimer took;
    took.start();
    f.clickFile(3);
    QCOMPARE(f.panel(2), QStringLiteral("d-quick.bmp"));
    QTRY_COMPARE(middleColour(area(f)->canvas()), QColor(Qt::red));
    qInfo("the quick picture came after %lld ms", took.elapsed());
    QVERIFY(took.elapsed() < metafile::maxPlaybackMilliseconds / 2);
    QVERIFY(area(f)->notice().isEmpty());

    // The slow one stops where it was and is never shown.
    QVERIFY(f.waitForPictures());
    QCOMPARE(middleColour(area(f)->canvas()), QColor(Qt::red));
    QCOMPARE(f.panel(2), QStringLiteral("d-quick.bmp"));
    QCOMPARE(f.state.PicWidth, 1058); // the quick one's fit
    QVERIFY(before != area(f)->canvas());
    QVERIFY2(recorder.longestMs() <= longestAllowedBlockMs, qPrintable(recorder.report()));
}

QTEST_MAIN(WindowNeverWaitsTest)
#include "tst_window_never_waits.moc"

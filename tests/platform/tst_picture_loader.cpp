#include "platform/picture/decoding.h"
#include "platform/picture_loader.h"

#include <QtTest>

#include <array>
#include <atomic>
#include <memory>

#include "support/platform_fakes.h"
#include "support/temp_folder.h"
#include "support/wait_for_pictures.h"
#include "tests/platform/metafile/metafile_writer.h"

using namespace lumbrix;
using namespace lumbrix::test;

namespace {

constexpr qint64 anHour = qint64(3600) * 1'000'000'000;

/// How often the placer of each of ten pictures ran: once for every time a worker opened the
/// picture, and once for every kept picture looked at.
using Counts = std::array<std::atomic_int, 10>;

/// Draws a picture at its pixel size, all of it visible, and counts the calls for picture `i`.
PicturePlacer countingPlacer(const std::shared_ptr<Counts> &counts, int i)
{
    return [counts, i](QSize hiMetric) {
        ++(*counts)[size_t(i)];
        const QSize pixels(hiMetric.width() * 96 / 2540, hiMetric.height() * 96 / 2540);
        return PicturePlace {pixels, QRect(QPoint(0, 0), pixels)};
    };
}

PicturePlacer wholeAt(QSize drawSize)
{
    return [drawSize](QSize) {
        return PicturePlace {drawSize, QRect(QPoint(0, 0), drawSize)};
    };
}

/// What a load handed over, and how often.
struct Received {
    QList<LoadedPicture> pictures;
    std::function<void(const LoadedPicture &)> sink()
    {
        return [this](const LoadedPicture &loaded) {
            pictures.append(loaded);
        };
    }
};

} // namespace

/// The workers that open, measure and decode pictures for the displays.
class PictureLoaderTest : public QObject
{
    Q_OBJECT
private slots:
    void handsOverThePlacedPicture();
    void failuresSayWhy_data();
    void failuresSayWhy();
    void burstDecodesOnlyTheLast();
    void ownersAreApart();
    void abandonedWorkHoldsNoLoadBack();
    void aheadComesAfterTheLoadsAndIsUsed();
    void loadWaitsForItsPictureOnItsWayAhead();
    void synchronousHandsOverAtOnce();
};

void PictureLoaderTest::handsOverThePlacedPicture()
{
    TempFolder dir;
    const QString path = dir.writePicture("a.bmp", {40, 30}, Qt::red, "BMP");
    FakeClock clock;
    PictureLoader loader(clock);
    QObject owner;
    Received got;
    // Drawn at 80 x 60, of which the part from (70, 50) on shows.
    loader.load(
        &owner,
        path,
        [](QSize) {
            return PicturePlace {QSize(80, 60), QRect(70, 50, 100, 100)};
        },
        got.sink());
    QVERIFY(got.pictures.isEmpty()); // never before the event loop runs
    QVERIFY(!loader.isIdle());
    QVERIFY(waitForPictures(loader));

    QCOMPARE(got.pictures.size(), 1);
    const LoadedPicture &loaded = got.pictures.first();
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.path, path);
    QVERIFY(loaded.natural);
    QCOMPARE(*loaded.natural, QSize(1058, 794));
    QCOMPARE(loaded.place.drawSize, QSize(80, 60));
    QCOMPARE(loaded.image.size(), QSize(10, 10));
    QCOMPARE(loaded.image.pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(loader.running(), 0);
}

void PictureLoaderTest::failuresSayWhy_data()
{
    QTest::addColumn<QByteArray>("bytes"); ///< none: no file at all
    QTest::addColumn<QString>("why");
    QTest::newRow("missing") << QByteArray() << reason::fileMissing();
    QTest::newRow("empty") << QByteArray("") << reason::emptyFile();
    QTest::newRow("not a picture") << QByteArray("plain words") << reason::unknownFormat();
}

void PictureLoaderTest::failuresSayWhy()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    TempFolder dir;
    const QString path = dir.filePath("x.jpg");
    if (!bytes.isNull())
        dir.write("x.jpg", bytes);
    FakeClock clock;
    PictureLoader loader(clock);
    QObject owner;
    Received got;
    loader.load(&owner, path, wholeAt({10, 10}), got.sink());
    QVERIFY(waitForPictures(loader));
    QCOMPARE(got.pictures.size(), 1);
    QCOMPARE(got.pictures.first().error, why);
    QVERIFY(!got.pictures.first().natural);
}

void PictureLoaderTest::burstDecodesOnlyTheLast()
{
    TempFolder dir;
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths << dir.writePicture(
            QStringLiteral("p%1.bmp").arg(i), {400, 300}, QColor::fromHsv(i * 36, 255, 255), "BMP");
    FakeClock clock;
    PictureLoader loader(clock);
    QObject owner;
    Received got;
    auto counts = std::make_shared<Counts>();
    // Ten quick steps, as Next held down: each starts at once beside the one it stops, until
    // all four threads are busy (three of them stopping); each later one supersedes the one
    // before it while it still waits.
    for (int i = 0; i < 10; ++i)
        loader.load(&owner, paths[i], countingPlacer(counts, i), got.sink());
    QCOMPARE(loader.running(), 4);
    QVERIFY(waitForPictures(loader));

    QCOMPARE(got.pictures.size(), 1);
    QCOMPARE(got.pictures.first().path, paths[9]);
    QCOMPARE(got.pictures.first().image.pixelColor(200, 150), QColor::fromHsv(9 * 36, 255, 255).toRgb());
    for (int i = 4; i < 9; ++i)
        QVERIFY2((*counts)[size_t(i)] == 0, qPrintable(QStringLiteral("p%1 was opened").arg(i)));
    QCOMPARE((*counts)[9].load(), 1);
}

void PictureLoaderTest::ownersAreApart()
{
    TempFolder dir;
    const QString a = dir.writePicture("a.bmp", {20, 20}, Qt::red, "BMP");
    const QString b = dir.writePicture("b.bmp", {20, 20}, Qt::blue, "BMP");
    FakeClock clock;
    PictureLoader loader(clock);
    QObject main, slides, cancelled;
    auto gone = std::make_unique<QObject>();
    Received toMain, toSlides, toCancelled, toGone;
    loader.load(&main, a, wholeAt({20, 20}), toMain.sink());
    loader.load(&slides, b, wholeAt({20, 20}), toSlides.sink());
    loader.load(&cancelled, a, wholeAt({20, 20}), toCancelled.sink());
    loader.load(gone.get(), b, wholeAt({20, 20}), toGone.sink());
    loader.cancel(&cancelled);
    gone.reset();
    QVERIFY(waitForPictures(loader));

    QCOMPARE(toMain.pictures.size(), 1);
    QCOMPARE(toMain.pictures.first().path, a);
    QCOMPARE(toSlides.pictures.size(), 1);
    QCOMPARE(toSlides.pictures.first().path, b);
    QVERIFY(toCancelled.pictures.isEmpty());
    QVERIFY(toGone.pictures.isEmpty());
}

void PictureLoaderTest::abandonedWorkHoldsNoLoadBack()
{
    // Two drawings that each play until their budget runs out keep both workers busy, one of
    // them no longer wanted: a newer load starts at once beside them, and its picture comes
    // while the wanted drawing is still being played.
    TempFolder dir;
    EmfWriter chart;
    chart.noPen().brush(1, Qt::blue);
    Fields star;
    star.i32({0, 0, 1000, 1000, 64});
    for (int k = 0; k < 64; ++k)
        star.i32({k * 397 % 1000, k * 211 % 1000});
    for (int i = 0; i < 40'000; ++i)
        chart.record(metafile::emf::Polygon, star);
    const QString slow = dir.write("slow.emf", chart.finish());
    const QString slow2 = dir.write("slow2.emf", chart.finish());
    const QString quick = dir.writePicture("quick.bmp", {20, 20}, Qt::red, "BMP");
    FakeClock clock;
    PictureLoader loader(clock);
    QObject main, slides;
    Received toMain, toSlides;
    loader.load(&main, slow, wholeAt({500, 500}), toMain.sink());
    loader.load(&slides, slow2, wholeAt({400, 400}), toSlides.sink());
    QCOMPARE(loader.running(), 2);
    loader.load(&main, quick, wholeAt({20, 20}), toMain.sink());
    QCOMPARE(loader.running(), 3);
    QTRY_COMPARE(toMain.pictures.size(), 1);
    QCOMPARE(toMain.pictures.first().path, quick);
    QVERIFY2(toSlides.pictures.isEmpty(), "the quick picture waited for a slow one");
    QVERIFY(waitForPictures(loader));
    QCOMPARE(toSlides.pictures.size(), 1);
    QCOMPARE(toMain.pictures.size(), 1);
}

void PictureLoaderTest::aheadComesAfterTheLoadsAndIsUsed()
{
    TempFolder dir;
    const QString a = dir.writePicture("a.bmp", {300, 200}, Qt::red, "BMP");
    const QString b = dir.writePicture("b.bmp", {300, 200}, Qt::blue, "BMP");
    FakeClock clock;
    clock.ahead = anHour; // long settled
    PictureLoader loader(clock);
    QObject owner;
    Received got;
    loader.load(&owner, a, wholeAt({150, 100}), got.sink());
    loader.decodeAhead({{b, wholeAt({150, 100})}});
    QCOMPARE(loader.running(), 1); // the load alone: the work ahead waits for it
    QVERIFY(waitForPictures(loader));
    QCOMPARE(loader.hits(), 0);

    loader.load(&owner, b, wholeAt({150, 100}), got.sink());
    QVERIFY(waitForPictures(loader));
    QCOMPARE(loader.hits(), 1);
    QCOMPARE(got.pictures.last().image.pixelColor(75, 50), QColor(Qt::blue));
    // Drawn at another size, what was decoded ahead is no use.
    loader.load(&owner, b, wholeAt({300, 200}), got.sink());
    QVERIFY(waitForPictures(loader));
    QCOMPARE(loader.hits(), 1);
    QCOMPARE(got.pictures.last().image.size(), QSize(300, 200));
}

void PictureLoaderTest::loadWaitsForItsPictureOnItsWayAhead()
{
    TempFolder dir;
    const QString b = dir.writePicture("b.bmp", {2000, 1500}, Qt::blue, "BMP");
    FakeClock clock;
    clock.ahead = anHour;
    PictureLoader loader(clock);
    QObject owner;
    Received got;
    loader.decodeAhead({{b, wholeAt({400, 300})}});
    QCOMPARE(loader.running(), 1);
    // Asked for while it is decoded ahead: it is not decoded a second time beside it.
    loader.load(&owner, b, wholeAt({400, 300}), got.sink());
    QCOMPARE(loader.running(), 1);
    QVERIFY(waitForPictures(loader));
    QCOMPARE(got.pictures.size(), 1);
    QCOMPARE(loader.hits(), 1);
}

void PictureLoaderTest::synchronousHandsOverAtOnce()
{
    TempFolder dir;
    const QString a = dir.writePicture("a.bmp", {20, 20}, Qt::red, "BMP");
    FakeClock clock;
    PictureLoader loader(clock);
    loader.setSynchronous(true);
    QObject owner;
    Received got;
    loader.load(&owner, a, wholeAt({20, 20}), got.sink());
    QCOMPARE(got.pictures.size(), 1);
    QCOMPARE(got.pictures.first().image.pixelColor(10, 10), QColor(Qt::red));
    QVERIFY(loader.isIdle());
}

QTEST_GUILESS_MAIN(PictureLoaderTest)
#include "tst_picture_loader.moc"

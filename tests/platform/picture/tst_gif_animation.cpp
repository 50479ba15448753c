#include "platform/picture/decoding.h"
#include "platform/picture/gif_animation.h"
#include "platform/picture/gif_reader.h"
#include "platform/picture_service.h"

#include <QRandomGenerator>
#include <QTest>

#include "gif_fixtures.h"
#include "picture_fixtures.h"

using namespace lumbrix;
using namespace lumbrix::test;

/// Animated GIFs frame by frame: order and delays, the three disposals, loop counts, what is
/// transparent, files cut short, and the animations that are refused.
class GifAnimationTest : public QObject
{
    Q_OBJECT

private slots:
    void playsTheFramesInOrderForTheirDelays();
    void disposalDecidesWhatStays_data();
    void disposalDecidesWhatStays();
    void loopCountDecidesThePlays_data();
    void loopCountDecidesThePlays();
    void transparencyShowsWhatLiesBeneath();
    void truncatedAnimationPlaysWhatItHolds();
    void firstFrameIsTheStillPicture_data();
    void firstFrameIsTheStillPicture();
    void refusesWhatItCannotPlay_data();
    void refusesWhatItCannotPlay();

private:
    /// Opens `gif`, written to a file, for drawing at `drawSize` (all of it shown).
    GifAnimation open(const QByteArray &gif, QSize drawSize)
    {
        auto opened = GifAnimation::open(m_files.write(QStringLiteral("anim.gif"), gif), drawSize, {{0, 0}, drawSize});
        if (!opened)
            qFatal("cannot open the animation: %s", qPrintable(opened.error()));
        return std::move(opened.value());
    }
    FixtureFolder m_files;
};

namespace {

constexpr QRgb red = 0xffff0000;
constexpr QRgb green = 0xff00ff00;
constexpr QRgb blue = 0xff0000ff;
constexpr QRgb white = 0xffffffff;
constexpr QRgb black = 0xff000000;
const QList<QRgb> fourColors = {red, green, blue, white};

/// The colour every pixel of `image` has, or 0 when they differ.
QRgb solid(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return 0;
        }
    }
    return first;
}

AnimationFrame next(GifAnimation &animation)
{
    const auto frame = animation.nextFrame();
    if (!frame)
        qFatal("no frame: %s", qPrintable(frame.error()));
    return frame.value();
}

/// A GIF of `frames` frames of `size` declared in a canvas of `canvas`, with one byte of pixel
/// data each: what the frames ask for counts, not what they hold.
QByteArray declaredFrames(QSize canvas, QSize size, int frames)
{
    QByteArray gif("GIF89a");
    putLe16(gif, canvas.width());
    putLe16(gif, canvas.height());
    gif.append(QByteArray::fromHex("800000"
                                   "000000"
                                   "ffffff"));
    for (int i = 0; i < frames; ++i) {
        gif.append(char(0x2c));
        putLe32(gif, 0);
        putLe16(gif, size.width());
        putLe16(gif, size.height());
        gif.append(QByteArray::fromHex("00"
                                       "02"
                                       "0144"
                                       "00"));
    }
    gif.append(char(0x3b));
    return gif;
}

} // namespace

void GifAnimationTest::playsTheFramesInOrderForTheirDelays()
{
    const QRect all(0, 0, 6, 4);
    GifSpec spec {all.size(), fourColors, 0, {}};
    const int delays[] = {0, 1, 2, 50};
    for (int i = 0; i < 4; ++i)
        spec.images.append(gifImage(all, i, 1, delays[i]));
    GifAnimation animation = open(encodeGifSpec(spec), all.size());
    QCOMPARE(animation.frameCount(), 4);
    QCOMPARE(animation.plays(), 0);
    QVERIFY(animation.animated());

    // Delays of 0 and 1 hundredths stay 100 ms, as in browsers; it plays for ever.
    const int shownMs[] = {100, 100, 20, 500};
    for (int i = 0; i < 10; ++i) {
        const AnimationFrame frame = next(animation);
        QCOMPARE(frame.index, i % 4);
        QCOMPARE(frame.delayMs, shownMs[i % 4]);
        QCOMPARE(solid(frame.image), fourColors[i % 4]);
        QVERIFY(!frame.last);
    }
    animation.restart();
    QCOMPARE(next(animation).index, 0);
}

void GifAnimationTest::disposalDecidesWhatStays_data()
{
    QTest::addColumn<int>("disposal");
    QTest::addColumn<QSize>("drawSize");
    QTest::addColumn<QRgb>("middle"); // after the frame that follows it

    for (const QSize size : {QSize(24, 24), QSize(12, 12), QSize(53, 53)}) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s, drawn %dx%d", name, size.width(), size.height());
        };
        row("unspecified: kept") << 0 << size << green;
        row("kept") << 1 << size << green;
        row("cleared") << 2 << size << black;
        row("what was beneath restored") << 3 << size << red;
        row("undefined 5: kept") << 5 << size << green;
    }
}

void GifAnimationTest::disposalDecidesWhatStays()
{
    QFETCH(int, disposal);
    QFETCH(QSize, drawSize);
    QFETCH(QRgb, middle);

    // Red all over, then a green square in the middle that goes as `disposal` says, then a
    // blue corner.
    const GifSpec spec {QSize(24, 24),
        fourColors,
        -1,
        {gifImage(QRect(0, 0, 24, 24), 0), gifImage(QRect(8, 8, 8, 8), 1, disposal), gifImage(QRect(0, 0, 4, 4), 2)}};
    GifAnimation animation = open(encodeGifSpec(spec), drawSize);
    const QPoint centre(drawSize.width() / 2, drawSize.height() / 2);
    const QPoint corner(drawSize.width() / 24, drawSize.height() / 24);
    const QPoint edge(drawSize.width() - 1, drawSize.height() / 2);

    QCOMPARE(solid(next(animation).image), red);
    const QImage withSquare = next(animation).image;
    QCOMPARE(withSquare.pixel(centre), green);
    QCOMPARE(withSquare.pixel(edge), red);
    const AnimationFrame after = next(animation);
    QVERIFY(after.last);
    QCOMPARE(after.image.pixel(centre), middle);
    QCOMPARE(after.image.pixel(corner), blue);
    QCOMPARE(after.image.pixel(edge), red);
}

void GifAnimationTest::loopCountDecidesThePlays_data()
{
    QTest::addColumn<int>("loops");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("plays");
    QTest::addColumn<int>("lastAt"); // the call that gives the last frame; -1: none

    QTest::newRow("no loop count: plays once") << -1 << 3 << 1 << 3;
    QTest::newRow("0: for ever") << 0 << 3 << 0 << -1;
    QTest::newRow("2: plays three times") << 2 << 3 << 3 << 9;
    QTest::newRow("a single frame is last at once, looping or not") << 0 << 1 << 0 << 1;
}

void GifAnimationTest::loopCountDecidesThePlays()
{
    QFETCH(int, loops);
    QFETCH(int, frames);
    QFETCH(int, plays);
    QFETCH(int, lastAt);

    GifSpec spec {QSize(4, 4), fourColors, loops, {}};
    for (int i = 0; i < frames; ++i)
        spec.images.append(gifImage(QRect(0, 0, 4, 4), i));
    GifAnimation animation = open(encodeGifSpec(spec), {4, 4});
    QCOMPARE(animation.plays(), plays);
    for (int round = 0; round < 2; ++round) { // and again after a restart
        for (int call = 1; call <= 12; ++call) {
            const AnimationFrame frame = next(animation);
            const int index = lastAt > 0 && call > lastAt ? (lastAt - 1) % frames : (call - 1) % frames;
            QCOMPARE(frame.index, index);
            QCOMPARE(solid(frame.image), fourColors[index]);
            // Once the last frame is given it stays: the animation stops on it.
            QCOMPARE(frame.last, lastAt > 0 && call >= lastAt);
        }
        animation.restart();
    }
}

void GifAnimationTest::transparencyShowsWhatLiesBeneath()
{
    // Left half transparent over the black area, right half red; then a frame transparent
    // but for a blue pixel, through which the first shows; then the first again, on the
    // empty canvas every play starts from.
    GifImageSpec first = gifImage(QRect(0, 0, 8, 8), [](int x, int) {
        return x < 4 ? 3 : 0;
    });
    first.transparent = 3;
    GifImageSpec second = gifImage(QRect(0, 0, 8, 8), [](int x, int y) {
        return x == 2 && y == 2 ? 2 : 1;
    });
    second.transparent = 1;
    GifAnimation animation = open(encodeGifSpec({QSize(8, 8), fourColors, 0, {first, second}}), {8, 8});
    const QImage one = next(animation).image;
    QCOMPARE(solid(one.copy(0, 0, 4, 8)), black);
    QCOMPARE(solid(one.copy(4, 0, 4, 8)), red);
    const QImage two = next(animation).image;
    QCOMPARE(two.pixel(2, 2), blue);
    QCOMPARE(two.pixel(3, 2), black);
    QCOMPARE(solid(two.copy(4, 0, 4, 8)), red);
    QCOMPARE(next(animation).image, one);
}

void GifAnimationTest::truncatedAnimationPlaysWhatItHolds()
{
    // Red, green, then noise, looping for ever.
    QRandomGenerator random(3);
    const QList<QRgb> noiseColors = {red, green, blue, white, 0xffffff00, 0xff00ffff, 0xffff00ff, 0xff404040};
    GifSpec spec {
        QSize(128, 64), noiseColors, 0, {gifImage(QRect(0, 0, 128, 64), 0), gifImage(QRect(0, 0, 128, 64), 1)}};
    spec.images.append(gifImage(QRect(0, 0, 128, 64), [&](int, int) {
        return int(random.bounded(8));
    }));
    const QByteArray whole = encodeGifSpec(spec);
    const qsizetype third = whole.lastIndexOf(QByteArray::fromHex("21f904")); // its control extension

    // Cut half way through the third frame's data: its top rows show, the rest is grey.
    GifAnimation cut = open(whole.left(third + (whole.size() - third) / 2), {128, 64});
    QCOMPARE(cut.frameCount(), 3);
    QCOMPARE(solid(next(cut).image), red);
    QCOMPARE(solid(next(cut).image), green);
    const QImage partly = next(cut).image;
    QVERIFY(solid(partly.copy(0, 0, 128, 1)) == 0); // noise
    QCOMPARE(solid(partly.copy(0, 63, 128, 1)), missingPixelColor);
    const AnimationFrame again = next(cut);
    QCOMPARE(again.index, 0);
    QCOMPARE(solid(again.image), red);

    // Cut before the third frame: two frames.
    GifAnimation two = open(whole.left(third + 3), {128, 64});
    QCOMPARE(two.frameCount(), 2);
    QCOMPARE(solid(next(two).image), red);
    QCOMPARE(solid(next(two).image), green);
    QCOMPARE(next(two).index, 0);
}

void GifAnimationTest::firstFrameIsTheStillPicture_data()
{
    QTest::addColumn<QSize>("drawSize");
    QTest::addColumn<QRect>("visible");

    QTest::newRow("natural size") << QSize(40, 30) << QRect(0, 0, 40, 30);
    QTest::newRow("shrunk") << QSize(13, 10) << QRect(0, 0, 13, 10);
    QTest::newRow("grown, a part") << QSize(170, 128) << QRect(30, 20, 100, 90);
}

void GifAnimationTest::firstFrameIsTheStillPicture()
{
    QFETCH(QSize, drawSize);
    QFETCH(QRect, visible);

    // A frame short of the canvas on every side, with transparent pixels: the animation
    // starts on what the still picture shows, so nothing jumps when it starts to play.
    QRandomGenerator random(11);
    GifImageSpec first = gifImage(QRect(3, 5, 33, 22), [&](int, int) {
        return int(random.bounded(4));
    });
    first.transparent = 3;
    const GifSpec spec {QSize(40, 30), fourColors, 0, {first, gifImage(QRect(0, 0, 40, 30), 1)}};
    const QString path = m_files.write(QStringLiteral("still.gif"), encodeGifSpec(spec));
    const auto still = renderPicture(path, drawSize, visible);
    QVERIFY2(still.ok(), qPrintable(still.error()));
    auto opened = GifAnimation::open(path, drawSize, visible);
    QVERIFY2(opened.ok(), qPrintable(opened.error()));
    const QImage frame = next(opened.value()).image;
    const QImage expected = still->convertToFormat(QImage::Format_RGB32);
    QCOMPARE(frame.size(), expected.size());
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb a = frame.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            const int difference
                = std::max({qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
            QVERIFY2(difference <= 1,
                qPrintable(QStringLiteral("(%1, %2): %3 vs %4").arg(x).arg(y).arg(a, 0, 16).arg(b, 0, 16)));
        }
    }
}

void GifAnimationTest::refusesWhatItCannotPlay_data()
{
    QTest::addColumn<QByteArray>("gif");
    QTest::addColumn<QString>("reason"); // empty: it plays

    GifSpec many {QSize(1, 1), fourColors, 0, {}};
    for (int i = 0; i < maxGifFrames; ++i)
        many.images.append(gifImage(QRect(0, 0, 1, 1), i % 4));
    QTest::newRow("as many frames as allowed") << encodeGifSpec(many) << QString();
    many.images.append(gifImage(QRect(0, 0, 1, 1), 0));
    QTest::newRow("a frame more") << encodeGifSpec(many) << reason::tooManyFrames(maxGifFrames);
    // A play of 39 or 41 frames of 100 megapixels.
    QTest::newRow("39 frames of 10000 x 10000") << declaredFrames({10000, 10000}, {10000, 10000}, 39) << QString();
    QTest::newRow("41 frames of 10000 x 10000")
        << declaredFrames({10000, 10000}, {10000, 10000}, 41) << reason::tooMuchWork();
    QByteArray interlaced = declaredFrames({100, 100}, {20000, 20000}, 1);
    interlaced[13 + 6 + 9] = char(0x40);
    QTest::newRow("an interlaced frame of 20000 x 20000") << interlaced << reason::tooMuchWork();
    QTest::newRow("header cut short") << QByteArray("GIF89a\x10\x00", 8) << reason::truncated();
    QTest::newRow("not a GIF") << QByteArray("BM and so on") << reason::unknownFormat();
}

void GifAnimationTest::refusesWhatItCannotPlay()
{
    QFETCH(QByteArray, gif);
    QFETCH(QString, reason);

    const auto opened = GifAnimation::open(m_files.write(QStringLiteral("refused.gif"), gif), {10, 10}, {0, 0, 10, 10});
    QCOMPARE(opened.error(), reason);
}

QTEST_GUILESS_MAIN(GifAnimationTest)
#include "tst_gif_animation.moc"

// Animated GIFs played in the real windows, their time kept by the fake clock: frames in order
// and for their time, play counts, stopping for another picture, pausing while not seen.

#include "display/animation_player.h"
#include "platform/picture/crafted_pictures.h"
#include "platform/picture/gif_fixtures.h"
#include "widgets/picture_area.h"

#include <QSignalSpy>
#include <QtTest>

#include "support/canvas.h"
#include "support/main_fixture.h"
#include "support/slide_show_fixture.h"

using namespace lumbrix;
using namespace lumbrix::test;

namespace {

const QList<QRgb> frameColors {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};

/// A 40 x 30 GIF whose frame i is wholly colour i of frameColors, shown for `delaysCs[i]`
/// hundredths, played as `loops` says (-1: no loop extension, so once).
QByteArray animatedGif(const QList<int> &delaysCs, int loops)
{
    GifSpec spec {QSize(40, 30), frameColors, loops, {}};
    for (int i = 0; i < delaysCs.size(); ++i)
        spec.images.append(gifImage(QRect(0, 0, 40, 30), i, 1, delaysCs[i]));
    return encodeGifSpec(spec);
}

QColor colour(int frame)
{
    return QColor(frameColors.at(frame));
}

/// The main window on a folder of `anim.gif` (`gif`) and `still.bmp` (white), the GIF shown.
struct AnimatedMain : MainFixture {
    explicit AnimatedMain(const QByteArray &gif)
        : MainFixture(false)
    {
        dir.write(QStringLiteral("anim.gif"), gif);
        dir.writePicture(QStringLiteral("still.bmp"), {40, 30}, Qt::white, "BMP");
        open();
        clickFile(0);
    }
    AnimationPlayer *player() const { return get<AnimationPlayer>("animationPlayer"); }
    QColor shown() const { return middleColour(get<PictureArea>("picBoxMain")->canvas()); }
    /// Waits until the frame after the one shown is composed.
    [[nodiscard]] bool waitForFrame(int timeoutMs = 5000) const
    {
        return QTest::qWaitFor(
            [this] {
                return player()->frameWaiting();
            },
            timeoutMs);
    }
};

} // namespace

class AnimationOnScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void framesInOrderForTheirTime_data();
    void framesInOrderForTheirTime();
    void costlyFramesSlowItDown();
    void playsAsOftenAsTheFileSays_data();
    void playsAsOftenAsTheFileSays();
    void stopsForAnotherPicture();
    void pausesWhileNotSeen();
    void transparencyShowsTheBlackArea();
    void slidePlaysWhileOnScreen();
};

void AnimationOnScreenTest::framesInOrderForTheirTime_data()
{
    QTest::addColumn<QList<int>>("delaysCs");
    QTest::addColumn<QList<int>>("shownMs");
    QTest::newRow("as stored") << QList<int> {10, 30, 5} << QList<int> {100, 300, 50};
    // Delays of 0 and 1 hundredths are stretched, as browsers do; 2 is meant.
    QTest::newRow("too short to mean") << QList<int> {0, 1, 2} << QList<int> {100, 100, 20};
}

void AnimationOnScreenTest::framesInOrderForTheirTime()
{
    QFETCH(QList<int>, delaysCs);
    QFETCH(QList<int>, shownMs);
    AnimatedMain f(animatedGif(delaysCs, 0));
    QVERIFY(f.waitForPictures());
    QCOMPARE(f.shown(), colour(0));
    // Twice round, back to the first frame each time: it plays for ever.
    for (int step = 1; step <= 6; ++step) {
        const int before = (step - 1) % 3;
        QVERIFY(f.waitForFrame());
        f.fakes.clock.advance(shownMs[before] - 1);
        QCOMPARE(f.shown(), colour(before));
        f.fakes.clock.advance(1);
        QCOMPARE(f.shown(), colour(step % 3));
    }
}

void AnimationOnScreenTest::costlyFramesSlowItDown()
{
    // Frames of 6144 x 6144 (red and blue by turns) at a delay of 0, taken as 0.1 s: composing
    // one costs far more than a quarter of that, so each stays four times as long as it took.
    AnimatedMain f(oneColourGif(6144, 3, 0));
    QVERIFY(f.waitForPictures());
    QCOMPARE(f.shown(), QColor(Qt::red));
    QVERIFY(f.waitForFrame(120'000));
    f.fakes.clock.advance(100); // the first frame's time, as the file gives it
    QCOMPARE(f.shown(), QColor(Qt::blue));
    QVERIFY(f.waitForFrame(120'000));
    f.fakes.clock.advance(100);
    QCOMPARE(f.shown(), QColor(Qt::blue));
    f.fakes.clock.advance(60'000);
    QCOMPARE(f.shown(), QColor(Qt::red));
}

void AnimationOnScreenTest::playsAsOftenAsTheFileSays_data()
{
    QTest::addColumn<int>("loops");
    QTest::addColumn<QList<int>>("frames");
    QTest::newRow("no loop count: once") << -1 << QList<int> {1, 2};
    QTest::newRow("once more") << 1 << QList<int> {1, 2, 0, 1, 2};
}

void AnimationOnScreenTest::playsAsOftenAsTheFileSays()
{
    QFETCH(int, loops);
    QFETCH(QList<int>, frames);
    AnimatedMain f(animatedGif({10, 10, 10}, loops));
    QVERIFY(f.waitForPictures());
    QSignalSpy shown(f.player(), &AnimationPlayer::frameShown);
    for (int i = 0; i < frames.size(); ++i) {
        QVERIFY(f.waitForFrame());
        f.fakes.clock.advance(100);
    }
    QCOMPARE(shown.size(), frames.size());
    for (int i = 0; i < frames.size(); ++i)
        QCOMPARE(shown.at(i).at(0).toInt(), frames[i]);
    // It stays on its last frame, with nothing more to come.
    QVERIFY(!f.player()->isPlaying());
    QCOMPARE(f.fakes.clock.activeTimers(), 0);
    f.fakes.clock.advance(10'000);
    QCOMPARE(f.shown(), colour(2));
    QCOMPARE(shown.size(), frames.size());
}

void AnimationOnScreenTest::stopsForAnotherPicture()
{
    AnimatedMain f(animatedGif({10, 10, 10}, 0));
    // Long settled, so that the GIF is kept when it is left, and found kept on the way back.
    f.fakes.clock.ahead = 3600'000'000'000;
    QVERIFY(f.waitForPictures());
    QVERIFY(f.waitForFrame());
    f.fakes.clock.advance(100);
    QCOMPARE(f.shown(), colour(1));

    // Asked for, the still picture ends the animation at once, before it is drawn.
    f.click("cmdNext");
    QVERIFY(!f.player()->isPlaying());
    f.fakes.clock.advance(1000);
    QCOMPARE(f.shown(), colour(1));
    QVERIFY(f.waitForPictures());
    QCOMPARE(f.shown(), QColor(Qt::white));
    f.fakes.clock.advance(1000);
    QTest::qWait(50); // time for a frame composed before the change to come, were it handed over
    QCOMPARE(f.shown(), QColor(Qt::white));

    // Back to it: it plays again from its first frame, though found ready this time.
    const int hits = f.pictures.hits();
    f.click("cmdPrevious");
    QVERIFY(f.waitForPictures());
    QCOMPARE(f.pictures.hits(), hits + 1);
    QCOMPARE(f.shown(), colour(0));
    QVERIFY(f.waitForFrame());
    f.fakes.clock.advance(100);
    QCOMPARE(f.shown(), colour(1));
}

void AnimationOnScreenTest::pausesWhileNotSeen()
{
    AnimatedMain f(animatedGif({10, 10, 10}, 0));
    QVERIFY(f.waitForPictures());
    QVERIFY(f.waitForFrame());
    f.fakes.clock.advance(40);

    // Minimised, it waits with the time its frame has left.
    f.window->showMinimized();
    f.fakes.clock.advance(1000);
    QCOMPARE(f.shown(), colour(0));
    QCOMPARE(f.fakes.clock.activeTimers(), 0);
    f.window->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.fakes.clock.advance(59);
    QCOMPARE(f.shown(), colour(0));
    f.fakes.clock.advance(1);
    QCOMPARE(f.shown(), colour(1));

    // Under the slideshow, which covers the window, it waits too, and goes on after it.
    QVERIFY(f.waitForFrame());
    f.fakes.windows.inside = [&f](QDialog &) {
        f.fakes.clock.advance(1000);
    };
    f.click("cmdSlideShow");
    QCOMPARE(f.fakes.windows.names(), QStringList {QStringLiteral("frmSlideShow")});
    QCOMPARE(f.shown(), colour(1));
    f.fakes.clock.advance(100);
    QCOMPARE(f.shown(), colour(2));
}

void AnimationOnScreenTest::transparencyShowsTheBlackArea()
{
    // Red all over, then cleared to the background; a green left half follows, its right half
    // transparent.
    GifSpec spec {QSize(40, 30), frameColors, 0, {}};
    spec.images.append(gifImage(QRect(0, 0, 40, 30), 0, 2, 10));
    GifImageSpec second = gifImage(QRect(0, 0, 40, 30), [](int x, int) {
        return x < 20 ? 1 : 3;
    });
    second.transparent = 3;
    spec.images.append(second);
    AnimatedMain f(encodeGifSpec(spec));
    QVERIFY(f.waitForPictures());
    const QImage &canvas = f.get<PictureArea>("picBoxMain")->canvas();
    const QRect picture = litBox(canvas);
    QVERIFY(!picture.isEmpty());
    QVERIFY(f.waitForFrame());
    f.fakes.clock.advance(100);
    // The green half where the picture lies, the black of the area through the rest (the
    // column between them may blend the two).
    const QRect green = litBox(canvas);
    QCOMPARE(green.topLeft(), picture.topLeft());
    QCOMPARE(green.height(), picture.height());
    QVERIFY2(qAbs(green.width() - picture.width() / 2) <= 1, qPrintable(QString::number(green.width())));
    QCOMPARE(canvas.pixelColor(picture.center() - QPoint(picture.width() / 4, 0)), colour(1));
}

void AnimationOnScreenTest::slidePlaysWhileOnScreen()
{
    SlideShowFixture f;
    f.dir.write(QStringLiteral("anim.gif"), animatedGif({10, 10, 10}, 0));
    f.dir.writePicture(QStringLiteral("still.bmp"), {40, 30}, Qt::white, "BMP");
    f.state.ImageNames = {QStringLiteral("anim.gif"), QStringLiteral("still.bmp")};
    f.state.ImageCount = 2;
    f.state.SlideDelay = 10;
    f.source.path = f.dir.path();
    f.source.repeat = true;
    f.open();
    f.slideTimer()->stop(); // the test ticks
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.tick();
    auto *player = f.get<AnimationPlayer>("animationPlayer");
    QCOMPARE(middleColour(f.canvas()), colour(0));

    // It plays while the slide stays, paused show or not.
    for (int frame = 1; frame <= 4; ++frame) {
        if (frame == 3)
            f.click("cmdSlidePause");
        QVERIFY(QTest::qWaitFor([player] {
            return player->frameWaiting();
        }));
        f.fakes.clock.advance(100);
        QCOMPARE(middleColour(f.canvas()), colour(frame % 3));
    }
    f.click("cmdSlidePause"); // runs again

    // The next slide ends it.
    f.tick();
    QCOMPARE(middleColour(f.canvas()), QColor(Qt::white));
    QVERIFY(!player->isPlaying());
    f.fakes.clock.advance(1000);
    QCOMPARE(middleColour(f.canvas()), QColor(Qt::white));

    // Back at the animated slide, Stop ends it with the window.
    f.tick();
    QVERIFY(player->isPlaying());
    f.click("cmdSlideViewEnd");
    QVERIFY(!player->isPlaying());
    QCOMPARE(f.fakes.clock.activeTimers(), 0);
}

QTEST_MAIN(AnimationOnScreenTest)
#include "tst_animation_on_screen.moc"

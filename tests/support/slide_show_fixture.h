#pragma once

#include "core/app_state.h"
#include "platform/picture_loader.h"
#include "slideshow/frm_slide_show.h"
#include "slideshow/slide_show_source.h"
#include "widgets/picture_area.h"
#include "widgets/status_bar.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "support/control.h"
#include "support/fakes.h"
#include "support/temp_folder.h"
#include "support/wait_for_pictures.h"

namespace lumbrix::test {

/// One tick of the slide timer of `window`, without waiting for the timer.
inline void tickSlideTimer(FrmSlideShow &window)
{
    QVERIFY(QMetaObject::invokeMethod(&window, "tmrSlideShowTimer", Qt::DirectConnection));
}

/// One tick of the countdown timer of `window`, without waiting for the timer.
inline void tickCountdownTimer(FrmSlideShow &window)
{
    QVERIFY(QMetaObject::invokeMethod(&window, "tmrSlideTimeProgressBarTimer", Qt::DirectConnection));
}

/// The main window's options as a test sets them.
class FakeSlideShowSource final : public SlideShowSource
{
public:
    bool first = false;
    bool random = false;
    bool repeat = false;
    QString path;

    bool startAtFirst() const override { return first; }
    bool randomOrder() const override { return random; }
    bool loop() const override { return repeat; }
    QString folder() const override { return path; }
};

/// A slideshow window built directly on a folder of small pictures, with fakes for every side
/// effect. The test sets `state` and `source`, then calls open(), which runs the window's Load.
struct SlideShowFixture {
    TempFolder dir;
    FakeServices fakes;
    AppState state;
    FakeSlideShowSource source;
    PictureLoader pictures {fakes.clock};
    std::unique_ptr<FrmSlideShow> window;

    /// The colour of picture `i` of the fixture.
    static QColor colourOf(int i) { return QColor::fromHsv((i * 36) % 360, 255, 255).toRgb(); }

    /// Writes `count` pictures p0.bmp, p1.bmp, ... each in its own colour, and makes them the
    /// names and count the show works on, starting at `current`.
    void writePictures(int count, int current = 0)
    {
        state.ImageNames.clear();
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("p%1.bmp").arg(i);
            dir.writePicture(name, {40, 30}, colourOf(i), "BMP");
            state.ImageNames << name;
        }
        state.ImageCount = count;
        state.CurrentIndex = current;
        state.SlideDelay = 10;
        source.path = dir.path();
    }

    void open() { window = std::make_unique<FrmSlideShow>(state, fakes.services, source, pictures); }

    /// The control named `name`; a name the window does not have stops the test program.
    template<typename W = QWidget> W *get(const char *name) const { return control<W>(window.get(), name); }
    QString panel(int i) const { return get<StatusBar>("sbrSlideShow")->panelText(i); }
    QString slidesLeft() const { return get<QLabel>("lblSlidesLeft")->text(); }
    QTimer *slideTimer() const { return get<QTimer>("tmrSlideShow"); }
    QTimer *countdownTimer() const { return get<QTimer>("tmrSlideTimeProgressBar"); }
    QProgressBar *bar() const { return get<QProgressBar>("progressbarSlideView"); }
    QPushButton *pause() const { return get<QPushButton>("cmdSlidePause"); }
    const QImage &canvas() const { return get<PictureArea>("picBoxSlide")->canvas(); }
    void click(const char *name) const { QTest::mouseClick(get<QPushButton>(name), Qt::LeftButton); }
    /// Waits until the slides asked for are drawn and the next is decoded ahead.
    [[nodiscard]] bool waitForPictures() { return test::waitForPictures(pictures); }
    /// Runs the slide tick `times` times, each time until its slide is drawn.
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            tickSlideTimer(*window);
            QVERIFY(waitForPictures());
        }
    }
};

} // namespace lumbrix::test

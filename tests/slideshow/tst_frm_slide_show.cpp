#include "app/look.h"
#include "core/twip_layout.h"
#include "display/fit_picture.h"
#include "display/show_image.h"
#include "slideshow/slide_numbers.h"
#include "slideshow/slide_show_layout.h"
#include "widgets/wrapping_button.h"

#include <QApplication>

#include "support/canvas.h"
#include "support/large_pictures.h"
#include "support/slide_show_fixture.h"

using namespace lumbrix;
using namespace lumbrix::test;

class FrmSlideShowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { applyClassicLook(*qApp); }
    void controlsAsLaidOut();
    void captionsFitTheirButtons();
    void focusOrder();
    void loadPreparesTheShow_data();
    void loadPreparesTheShow();
    void slidesInTheirOrder_data();
    void slidesInTheirOrder();
    void intervalsFollowTheDelay_data();
    void intervalsFollowTheDelay();
    void countdownEmptiesInFiftySteps();
    void pauseAndRun();
    void speedButtonsAtTheirBounds_data();
    void speedButtonsAtTheirBounds();
    void restartFromEachState_data();
    void restartFromEachState();
    void closingRestoresTheMainWindow_data();
    void closingRestoresTheMainWindow();
    void slideFitsTheSlideArea();
    void layoutScalesWithTheWindow_data();
    void layoutScalesWithTheWindow();
    void unreadableSlideKeepsTheShowGoing();
    void slideStaysWhenUncovered();
    void slidesAreDecodedAhead_data();
    void slidesAreDecodedAhead();
    void runsOnItsOwn();
    void answersWhileASlideIsOnItsWay_data();
    void answersWhileASlideIsOnItsWay();
    void slowSlideDelaysTheNext();
};

void FrmSlideShowTest::controlsAsLaidOut()
{
    SlideShowFixture f;
    f.writePictures(3);
    f.open();
    QCOMPARE(f.window->objectName(), QStringLiteral("frmSlideShow"));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Lumbrix - SlideShow"));
    QVERIFY(f.window->windowState() & Qt::WindowMaximized);
    QVERIFY(!f.window->windowIcon().isNull());
    QCOMPARE(f.window->size(), QSize(1018, 701)); // restored

    // The slides are fitted to exactly the area of the layout.
    auto *area = f.get<PictureArea>("picBoxSlide");
    QCOMPARE(area->canvasSize(), QSize(936, 670));
    QCOMPARE(area->geometry(), toPixels(TwipRect {75, 60, 14040, 10050}));

    const QStringList captions = {"cmdSlideSlowDown",
        " Slow Down",
        "cmdSlideSpeedUp",
        "Speed    Up",
        "cmdSlidePause",
        "Pause",
        "cmdSlideShowRestart",
        " Re- Start",
        "cmdSlideViewEnd",
        "Stop"};
    for (int i = 0; i < captions.size(); i += 2)
        QCOMPARE(f.get<QPushButton>(qPrintable(captions[i]))->text(), captions[i + 1]);
    QCOMPARE(f.get<QLabel>("lblSlidesLeftTxt")->text(), QStringLiteral("Slides left in show"));
    QCOMPARE(f.get<QLabel>("lblSlidesLeft")->font().pointSizeF(), 9.75);
    QCOMPARE(f.bar()->orientation(), Qt::Vertical);
    QCOMPARE(f.bar()->maximum(), 100);

    // The column from top to bottom; Speed Up directly beneath Slow Down.
    const auto top = [&](const char *name) {
        return f.get(name)->mapTo(f.window.get(), QPoint(0, 0)).y();
    };
    QVERIFY(top("progressbarSlideView") < top("fraSlidesLeft"));
    QVERIFY(top("fraSlidesLeft") < top("cmdSlideSlowDown"));
    QCOMPARE(top("cmdSlideSpeedUp"), top("cmdSlideSlowDown") + f.get("cmdSlideSlowDown")->height());
    QVERIFY(top("cmdSlideSpeedUp") < top("cmdSlidePause"));
    QVERIFY(top("cmdSlidePause") < top("cmdSlideShowRestart"));
    QVERIFY(top("cmdSlideShowRestart") < top("cmdSlideViewEnd"));

    // Both timers, where the layout puts them.
    QCOMPARE(f.slideTimer()->parent(), f.window.get());
    QCOMPARE(f.countdownTimer()->parent(), f.get("fraSlideViewControls"));

    // Five panels of the given widths along the bottom edge.
    auto *bar = f.get<StatusBar>("sbrSlideShow");
    QCOMPARE(bar->geometry(), QRect(0, 701 - 21, 1018, 21));
    const QList<QLabel *> panels = bar->findChildren<QLabel *>();
    QCOMPARE(panels.size(), 5);
    int right = 0;
    for (int i = 0; i < 5; ++i) {
        right += SlideShowPanelWidths[i];
        QVERIFY2(qAbs(panels[i]->geometry().right() + 2 - toPixels(right)) <= 1, qPrintable(QString::number(i)));
    }
}

void FrmSlideShowTest::captionsFitTheirButtons()
{
    SlideShowFixture f;
    f.writePictures(1);
    f.open();
    // The narrow buttons break their captions at the blanks between the words.
    const QList<QPair<const char *, QStringList>> expected = {{"cmdSlideSlowDown", {" Slow", "Down"}},
        {"cmdSlideSpeedUp", {"Speed", "Up"}},
        {"cmdSlidePause", {"Pause"}},
        {"cmdSlideShowRestart", {" Re-", "Start"}},
        {"cmdSlideViewEnd", {"Stop"}}};
    for (const auto &[name, lines] : expected) {
        auto *button = f.get<WrappingButton>(name);
        QCOMPARE(button->captionLines(), lines);
        const QRect room = button->captionRect();
        const QFontMetrics metrics = button->fontMetrics();
        for (const QString &line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= room.width(), name);
        QVERIFY2(metrics.lineSpacing() * lines.size() <= room.height(), name);
    }
    // "Run" fits where "Pause" did.
    f.click("cmdSlidePause");
    QVERIFY(f.pause()->fontMetrics().horizontalAdvance(f.pause()->text())
        <= f.get<WrappingButton>("cmdSlidePause")->captionRect().width());

    auto *caption = f.get<QLabel>("lblSlidesLeftTxt");
    QVERIFY(caption->heightForWidth(caption->width()) <= caption->height());
    auto *count = f.get<QLabel>("lblSlidesLeft");
    count->setText(QStringLiteral("-999"));
    QVERIFY(count->sizeHint().width() <= count->width());
    QVERIFY(count->sizeHint().height() <= count->height());
}

void FrmSlideShowTest::focusOrder()
{
    SlideShowFixture f;
    f.writePictures(2);
    f.open();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // Stop has the focus, and shows it.
    auto *stop = f.get("cmdSlideViewEnd");
    QTRY_VERIFY(stop->hasFocus());
    const QImage focused = stop->grab().toImage();
    f.get("picBoxSlide")->setFocus();
    QVERIFY2(stop->grab().toImage() != focused, "Stop looks the same with and without the focus");
    stop->setFocus();
    const QStringList expected = {"cmdSlideViewEnd",
        "cmdSlidePause",
        "cmdSlideSpeedUp",
        "cmdSlideSlowDown",
        "picBoxSlide",
        "cmdSlideShowRestart"};
    QStringList seen;
    for (int i = 0; i <= expected.size(); ++i) {
        seen << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(seen, expected + QStringList {"cmdSlideViewEnd"});

    // A disabled button is passed over.
    f.state.SlideDelay = 2;
    f.click("cmdSlideSpeedUp");
    QVERIFY(!f.get("cmdSlideSpeedUp")->isEnabled());
    f.get("cmdSlidePause")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdSlideSlowDown"));
}

void FrmSlideShowTest::loadPreparesTheShow_data()
{
    QTest::addColumn<bool>("first");
    QTest::addColumn<double>("delay");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("slides");
    QTest::addColumn<double>("delayAfter");

    // Ten pictures, the fifth (index 4) selected.
    QTest::newRow("at the selected") << false << 10.0 << 4 << 6 << 10.0;
    QTest::newRow("at the first") << true << 10.0 << 0 << 10 << 10.0;
    QTest::newRow("a delay of 0 runs at 0.1") << false << 0.0 << 4 << 6 << 0.1;
}

void FrmSlideShowTest::loadPreparesTheShow()
{
    QFETCH(bool, first);
    QFETCH(double, delay);
    QFETCH(int, current);
    QFETCH(int, slides);
    QFETCH(double, delayAfter);

    SlideShowFixture f;
    f.writePictures(10, 4);
    f.state.SlideDelay = delay;
    f.state.IsPaused = 1; // as an earlier show may have left it
    f.source.first = first;
    f.fakes.clock.ahead = 12345;
    const qint64 before = f.fakes.clock.nowNanoseconds();
    f.open();

    QCOMPARE(f.state.ViewMode, 1);
    QCOMPARE(f.state.SavedIndex, 4);
    QCOMPARE(f.state.CurrentIndex, current);
    QCOMPARE(f.state.SlidesLeft, slides);
    QCOMPARE(f.state.IsPaused, 0);
    QCOMPARE(f.state.SlideDelay, delayAfter);
    // Seeded from the clock, once per opening.
    QCOMPARE(f.fakes.random.seeds.size(), 1);
    QVERIFY(qint64(f.fakes.random.seeds[0]) >= before);

    QVERIFY(f.slideTimer()->isActive());
    QCOMPARE(f.slideTimer()->interval(), 100);
    QVERIFY(!f.countdownTimer()->isActive());

    QCOMPARE(QDir(f.panel(1)), QDir(f.dir.path()));
    QCOMPARE(f.panel(2), QString());
    QCOMPARE(f.panel(3), QStringLiteral("Total images in show: %1").arg(slides));
    QCOMPARE(f.panel(4), QString());
    QCOMPARE(f.panel(5), QStringLiteral("SlideShow Running"));
    QCOMPARE(f.slidesLeft(), QString());
    for (const char *name : {"cmdSlideSlowDown", "cmdSlideSpeedUp", "cmdSlidePause"})
        QVERIFY2(f.get(name)->isEnabled(), name);
}

void FrmSlideShowTest::slidesInTheirOrder_data()
{
    QTest::addColumn<int>("count"); ///< pictures in the list
    QTest::addColumn<int>("names"); ///< of them held as names (fewer after SET)
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("options"); ///< f: start at the first, r: random, l: loop
    QTest::addColumn<QList<float>>("draws");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<bool>("ended");

    using Ints = QList<int>;
    QTest::newRow("in order from the selected") << 10 << 10 << 4 << "" << QList<float>() << Ints {4, 5, 6, 7, 8, 9}
                                                << QStringList {"5", "4", "3", "2", "1", "0"} << true;
    QTest::newRow("in order from the first")
        << 10 << 10 << 4 << "f" << QList<float>() << Ints {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}
        << QStringList {"9", "8", "7", "6", "5", "4", "3", "2", "1", "0"} << true;
    QTest::newRow("from the last") << 5 << 5 << 4 << "" << QList<float>() << Ints {4} << QStringList {"0"} << true;
    QTest::newRow("one picture") << 1 << 1 << 0 << "" << QList<float>() << Ints {0} << QStringList {"0"} << true;
    QTest::newRow("looping wraps") << 3 << 3 << 1 << "l" << QList<float>() << Ints {1, 2, 0, 1, 2, 0, 1}
                                   << QStringList {"1", "0", "2", "1", "0", "2", "1"} << false;
    QTest::newRow("one picture, looping")
        << 1 << 1 << 0 << "l" << QList<float>() << Ints {0, 0, 0} << QStringList {"0", "0", "0"} << false;
    // Each draw r shows the whole part of 10 x r; drawing the last picture starts the count again.
    QTest::newRow("random") << 10 << 10 << 4 << "rl" << QList<float> {0.05f, 0.95f, 0.5f, 0.999f, 0.1f, 0.25f}
                            << Ints {0, 9, 5, 9, 1, 2} << QStringList {"5", "4", "9", "8", "9", "8"} << false;
    QTest::newRow("random, below zero") << 10 << 10 << 4 << "rl" << QList<float> {0.3f} << Ints {3, 3, 3, 3, 3, 3, 3, 3}
                                        << QStringList {"5", "4", "3", "2", "1", "0", "-1", "-2"} << false;
    QTest::newRow("one picture, random") << 1 << 1 << 0 << "rl" << QList<float> {0.7f, 0.2f} << Ints {0, 0, 0}
                                         << QStringList {"0", "0", "0"} << false;
    // After SET the count describes the new list while the names held are the old ones: the
    // show keeps to the names.
    QTest::newRow("more counted than held")
        << 6 << 4 << 2 << "" << QList<float>() << Ints {2, 3} << QStringList {"1", "0"} << true;
    QTest::newRow("fewer counted than held")
        << 1 << 4 << 2 << "" << QList<float>() << Ints {2, 3} << QStringList {"1", "0"} << true;
    QTest::newRow("more counted than held, random")
        << 6 << 4 << 2 << "rl" << QList<float> {0.999f, 0.5f} << Ints {3, 2} << QStringList {"1", "3"} << false;
}

void FrmSlideShowTest::slidesInTheirOrder()
{
    QFETCH(int, count);
    QFETCH(int, names);
    QFETCH(int, start);
    QFETCH(QString, options);
    QFETCH(QList<float>, draws);
    QFETCH(QList<int>, shown);
    QFETCH(QStringList, labels);
    QFETCH(bool, ended);

    SlideShowFixture f;
    f.writePictures(names, start);
    f.state.ImageCount = count;
    f.source.first = options.contains(QLatin1Char('f'));
    f.source.random = options.contains(QLatin1Char('r'));
    f.source.repeat = options.contains(QLatin1Char('l'));
    if (!draws.isEmpty())
        f.fakes.random.sequence = draws;
    f.open();

    for (int i = 0; i < shown.size(); ++i) {
        QVERIFY2(f.slideTimer()->isActive(), qPrintable(QStringLiteral("slide %1").arg(i)));
        f.tick();
        QCOMPARE(f.panel(2), QStringLiteral("p%1.bmp").arg(shown[i]));
        QCOMPARE(middleColour(f.canvas()), SlideShowFixture::colourOf(shown[i]));
        QCOMPARE(f.slidesLeft(), labels[i]);
        QCOMPARE(f.panel(4), QStringLiteral("Delay = 10 sec."));
    }
    // Ended: the last slide stays, the slide timer and Pause are off, the countdown runs out.
    QCOMPARE(f.panel(5), ended ? QStringLiteral("SlideShow End") : QStringLiteral("SlideShow Running"));
    QCOMPARE(f.slideTimer()->isActive(), !ended);
    QCOMPARE(f.pause()->isEnabled(), !ended);
    QCOMPARE(f.pause()->text(), QStringLiteral("Pause"));
    QCOMPARE(f.state.IsPaused, 0);
    QVERIFY(f.countdownTimer()->isActive());
    QCOMPARE(f.bar()->value(), 100);
    QVERIFY(f.state.CurrentIndex >= 0 && f.state.CurrentIndex <= names);
}

void FrmSlideShowTest::intervalsFollowTheDelay_data()
{
    QTest::addColumn<double>("delay");
    QTest::addColumn<int>("slideMs");
    QTest::addColumn<int>("countdownMs");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0, raised to 0.1") << 0.0 << 100 << 2 << "Delay = 0.1 sec.";
    QTest::newRow("1.1") << 1.1 << 1100 << 22 << "Delay = 1.1 sec.";
    QTest::newRow("10") << 10.0 << 10000 << 200 << "Delay = 10 sec.";
    QTest::newRow("60") << 60.0 << 60000 << 1200 << "Delay = 60 sec.";
}

void FrmSlideShowTest::intervalsFollowTheDelay()
{
    QFETCH(double, delay);
    QFETCH(int, slideMs);
    QFETCH(int, countdownMs);
    QFETCH(QString, shown);
    SlideShowFixture f;
    f.writePictures(3);
    f.state.SlideDelay = delay;
    f.open();
    f.tick();
    QCOMPARE(f.slideTimer()->interval(), slideMs);
    QCOMPARE(f.countdownTimer()->interval(), countdownMs);
    QCOMPARE(f.panel(4), shown);
}

void FrmSlideShowTest::countdownEmptiesInFiftySteps()
{
    SlideShowFixture f;
    f.writePictures(3);
    f.open();
    f.tick();
    QVERIFY(f.countdownTimer()->isActive());
    for (int step = 1; step <= 50; ++step) {
        test::tickCountdownTimer(*f.window);
        QCOMPARE(f.bar()->value(), 100 - 2 * step);
    }
    QVERIFY(f.countdownTimer()->isActive());
    test::tickCountdownTimer(*f.window); // finds the bar empty and stops
    QCOMPARE(f.bar()->value(), 0);
    QVERIFY(!f.countdownTimer()->isActive());
    f.tick(); // the next slide fills it again
    QCOMPARE(f.bar()->value(), 100);
    QVERIFY(f.countdownTimer()->isActive());
}

void FrmSlideShowTest::pauseAndRun()
{
    SlideShowFixture f;
    f.writePictures(3);
    f.open();
    f.tick();
    for (int i = 0; i < 5; ++i)
        test::tickCountdownTimer(*f.window);
    const QColor face = f.pause()->palette().color(QPalette::Button);
    QCOMPARE(face, QApplication::palette().color(QPalette::Button));

    f.click("cmdSlidePause");
    QVERIFY(!f.slideTimer()->isActive());
    QVERIFY(!f.countdownTimer()->isActive());
    QVERIFY(!f.bar()->isEnabled());
    QCOMPARE(f.bar()->value(), 90);
    QCOMPARE(f.pause()->text(), QStringLiteral("Run"));
    QCOMPARE(f.pause()->palette().color(QPalette::Button), QColor(0xe0, 0xe0, 0xe0));
    QCOMPARE(f.panel(5), QStringLiteral("SlideShow Paused"));
    QCOMPARE(f.state.IsPaused, 1);

    // Slow Down while paused: nothing to see until the next slide.
    f.click("cmdSlideSlowDown");
    QCOMPARE(f.state.SlideDelay, 11.0);
    QCOMPARE(f.panel(4), QStringLiteral("Delay = 10 sec."));

    f.click("cmdSlidePause");
    QVERIFY(f.slideTimer()->isActive());
    QVERIFY(f.slideTimer()->remainingTime() > 9000); // a full interval from now
    QVERIFY(f.countdownTimer()->isActive());
    QVERIFY(f.bar()->isEnabled());
    QCOMPARE(f.bar()->value(), 90); // the bar goes on from where it stopped
    QCOMPARE(f.pause()->text(), QStringLiteral("Pause"));
    QCOMPARE(f.pause()->palette().color(QPalette::Button), face);
    QCOMPARE(f.panel(5), QStringLiteral("SlideShow Running"));
    QCOMPARE(f.state.IsPaused, 0);
    f.tick();
    QCOMPARE(f.panel(4), QStringLiteral("Delay = 11 sec."));
}

void FrmSlideShowTest::speedButtonsAtTheirBounds_data()
{
    QTest::addColumn<double>("delay"); ///< as the show starts
    QTest::addColumn<QString>("presses"); ///< s: Slow Down, u: Speed Up
    QTest::addColumn<double>("after");
    QTest::addColumn<bool>("slowDownOn");
    QTest::addColumn<bool>("speedUpOn");
    QTest::newRow("0.1, faster") << 0.0 << "u" << 1.0 << true << false;
    QTest::newRow("0.1, slower") << 0.0 << "s" << 1.1 << true << true;
    QTest::newRow("60, slower") << 60.0 << "s" << 60.0 << false << true;
    QTest::newRow("59, slower") << 59.0 << "s" << 60.0 << false << true;
    QTest::newRow("59, slower, faster") << 59.0 << "su" << 59.0 << true << true;
    QTest::newRow("2, faster") << 2.0 << "u" << 1.0 << true << false;
    QTest::newRow("2, faster, slower") << 2.0 << "us" << 2.0 << true << true;
}

void FrmSlideShowTest::speedButtonsAtTheirBounds()
{
    QFETCH(double, delay);
    QFETCH(QString, presses);
    QFETCH(double, after);
    QFETCH(bool, slowDownOn);
    QFETCH(bool, speedUpOn);
    SlideShowFixture f;
    f.writePictures(3);
    f.state.SlideDelay = delay;
    f.open();
    f.tick();
    const int interval = f.slideTimer()->interval();
    const QString panel4 = f.panel(4);
    for (const QChar press : presses)
        f.click(press == QLatin1Char('s') ? "cmdSlideSlowDown" : "cmdSlideSpeedUp");
    QCOMPARE(f.state.SlideDelay, after);
    QCOMPARE(f.get("cmdSlideSlowDown")->isEnabled(), slowDownOn);
    QCOMPARE(f.get("cmdSlideSpeedUp")->isEnabled(), speedUpOn);
    // The slide on screen keeps its time; the next one takes the new delay.
    QCOMPARE(f.slideTimer()->interval(), interval);
    QCOMPARE(f.panel(4), panel4);
    f.tick();
    QCOMPARE(f.slideTimer()->interval(), slideIntervalMs(after));
}

void FrmSlideShowTest::restartFromEachState_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("first");
    for (const char *from : {"before the first slide", "running", "paused", "ended"}) {
        QTest::addRow("%s, at the selected", from) << from << false;
        QTest::addRow("%s, at the first", from) << from << true;
    }
}

void FrmSlideShowTest::restartFromEachState()
{
    QFETCH(QString, from);
    QFETCH(bool, first);
    SlideShowFixture f;
    f.writePictures(5, 2);
    f.source.first = first;
    f.open();
    if (from != QLatin1String("before the first slide"))
        f.tick(from == QLatin1String("ended") ? (first ? 5 : 3) : 1);
    if (from == QLatin1String("paused")) {
        test::tickCountdownTimer(*f.window);
        f.click("cmdSlidePause");
    }
    QCOMPARE(f.panel(5) == QLatin1String("SlideShow End"), from == QLatin1String("ended"));
    const bool countdown = f.countdownTimer()->isActive();
    const int bar = f.bar()->value();
    const bool barOn = f.bar()->isEnabled();
    const QString panel3 = f.panel(3);
    const QString panel4 = f.panel(4);
    const int interval = f.slideTimer()->interval();

    f.click("cmdSlideShowRestart");
    const int start = first ? 0 : 2;
    QCOMPARE(f.state.CurrentIndex, start);
    QCOMPARE(f.state.SlidesLeft, 5 - start);
    QVERIFY(f.slideTimer()->isActive());
    QCOMPARE(f.slideTimer()->interval(), interval); // 100 ms before any slide, else the last slide's
    QVERIFY(f.pause()->isEnabled());
    QCOMPARE(f.pause()->text(), QStringLiteral("Pause"));
    QCOMPARE(f.pause()->palette().color(QPalette::Button), QApplication::palette().color(QPalette::Button));
    QCOMPARE(f.panel(5), QStringLiteral("SlideShow Running"));
    QCOMPARE(f.state.IsPaused, 0);
    // The countdown, the bar and panels 3 and 4 are left as they were.
    QCOMPARE(f.countdownTimer()->isActive(), countdown);
    QCOMPARE(f.bar()->value(), bar);
    QCOMPARE(f.bar()->isEnabled(), barOn);
    QCOMPARE(f.panel(3), panel3);
    QCOMPARE(f.panel(4), panel4);

    f.tick();
    QCOMPARE(f.panel(2), QStringLiteral("p%1.bmp").arg(start));
    QCOMPARE(f.slidesLeft(), QString::number(5 - start - 1));
}

void FrmSlideShowTest::closingRestoresTheMainWindow_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop") << "Stop";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("close box") << "close box";
}

void FrmSlideShowTest::closingRestoresTheMainWindow()
{
    QFETCH(QString, how);
    SlideShowFixture f;
    f.writePictures(5, 3);
    f.source.first = true;
    f.open();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.tick(2);
    QCOMPARE(f.state.CurrentIndex, 2);
    QSignalSpy finished(f.window.get(), &QDialog::finished);

    // Enter presses the button that has the focus, and nothing elsewhere: no default button.
    f.get("picBoxSlide")->setFocus();
    QTest::keyClick(f.get("picBoxSlide"), Qt::Key_Return);
    QVERIFY(f.window->isVisible());
    QCOMPARE(f.panel(5), QStringLiteral("SlideShow Running"));
    f.pause()->setFocus();
    QTest::keyClick(f.pause(), Qt::Key_Return);
    QCOMPARE(f.panel(5), QStringLiteral("SlideShow Paused"));

    if (how == QLatin1String("Stop"))
        f.click("cmdSlideViewEnd");
    else if (how == QLatin1String("Esc"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        QVERIFY(f.window->close());
    QCOMPARE(finished.count(), 1);
    QVERIFY(!f.window->isVisible());
    QCOMPARE(f.state.ViewMode, 0);
    QCOMPARE(f.state.CurrentIndex, 3);
    QVERIFY(!f.slideTimer()->isActive());
    QVERIFY(!f.countdownTimer()->isActive());

    // Destroying it afterwards changes nothing more.
    f.state.CurrentIndex = 1;
    f.window.reset();
    QCOMPARE(f.state.CurrentIndex, 1);
}

void FrmSlideShowTest::slideFitsTheSlideArea()
{
    SlideShowFixture f;
    // 640 x 480 px is 16933 x 12700 HiMetric: 13399 x 10050 at (320.5, 0) twips, which is
    // (21, 0) to (914, 669) on the 936 x 670 canvas.
    f.dir.writePicture(QStringLiteral("large.bmp"), {640, 480}, Qt::white, "BMP");
    // 32 x 32 px is 847 x 847: not enlarged, at (6596.5, 4601.5).
    f.dir.writePicture(QStringLiteral("small.bmp"), {32, 32}, Qt::white, "BMP");
    f.state.ImageNames = {"large.bmp", "small.bmp"};
    f.state.ImageCount = 2;
    f.state.SlideDelay = 10;
    f.source.path = f.dir.path();
    f.open();
    f.tick();
    QCOMPARE(QSize(f.state.PicWidth, f.state.PicHeight), QSize(13399, 10050));
    QCOMPARE(QPointF(f.state.OffsetX, f.state.OffsetY), QPointF(320.5, 0));
    QCOMPARE(litBox(f.canvas()), QRect(QPoint(21, 0), QPoint(914, 669)));
    f.tick();
    QCOMPARE(QSize(f.state.PicWidth, f.state.PicHeight), QSize(847, 847));
    QCOMPARE(litBox(f.canvas()), QRect(QPoint(440, 307), QPoint(495, 362)));
}

void FrmSlideShowTest::layoutScalesWithTheWindow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("laid out") << QSize(1018, 701);
    QTest::newRow("maximised on 1280 x 1024") << QSize(1280, 994);
    QTest::newRow("a wide screen") << QSize(1920, 1050);
    QTest::newRow("tall") << QSize(1100, 1000);
    QTest::newRow("smaller") << QSize(800, 560);
}

void FrmSlideShowTest::layoutScalesWithTheWindow()
{
    QFETCH(QSize, size);
    SlideShowFixture f;
    f.dir.writePicture(QStringLiteral("large.bmp"), {640, 480}, Qt::white, "BMP");
    f.dir.writePicture(QStringLiteral("small.bmp"), {32, 32}, Qt::white, "BMP");
    f.state.ImageNames = {"large.bmp", "small.bmp"};
    f.state.ImageCount = 2;
    f.state.SlideDelay = 10;
    f.source.path = f.dir.path();
    f.source.repeat = true;
    f.open();
    f.tick(); // a slide on screen before the size changes: it is drawn again for the new one
    f.window->show();
    f.window->showNormal();
    const QColor grey = f.window->palette().color(QPalette::Window);
    for (const QSize now : {size, QSize(1018, 701)}) {
        f.window->resize(now);
        QTRY_COMPARE(f.window->size(), now);
        QVERIFY(f.waitForPictures());
        const double scale = std::min(now.width() * 15.0 / 15270, now.height() * 15.0 / 10515);
        const QPoint origin((now.width() - toPixels(15270, scale)) / 2, (now.height() - toPixels(10515, scale)) / 2);
        const QString at = QStringLiteral(" at %1 x %2").arg(now.width()).arg(now.height());
        for (const ControlLayout &row : slideShowLayout()) {
            QRect expected = toPixels(row.rect, scale);
            if (!row.parent)
                expected.translate(origin);
            // The column keeps its margin from the right edge, the status bar runs along the
            // bottom one.
            if (row.name == QLatin1String("fraSlideViewControls"))
                expected.moveRight(now.width() - toPixels(15270 - 15150, scale) - 1);
            if (row.name == QLatin1String("sbrSlideShow")) {
                const int bar = toPixels(315, scale);
                expected = QRect(0, now.height() - bar, now.width(), bar);
            }
            QVERIFY2(f.get(row.name)->geometry() == expected, qPrintable(row.name + at));
        }
        QCOMPARE(f.get("lblSlidesLeft")->font().pointSizeF(), 9.75 * scale);

        // The fit as before, drawn at the scale. The canvas holds the slide on screen, drawn
        // again for this size; then the next slide.
        auto *area = f.get<PictureArea>("picBoxSlide");
        QCOMPARE(area->canvasSize(), toPixels(TwipRect {75, 60, 14040, 10050}, scale).size());
        for (const QSize natural : {QSize(16933, 12700), QSize(847, 847)}) {
            const bool large = natural.width() > 847;
            QCOMPARE(f.panel(2), large ? QStringLiteral("large.bmp") : QStringLiteral("small.bmp"));
            const CanvasPlacement place
                = placeOnCanvas(FitPicture(natural.width(), natural.height(), 1, true), scale, area->canvasSize());
            QVERIFY2(litBox(f.canvas()) == QRect(place.topLeft, place.drawSize), qPrintable(f.panel(2) + at));
            f.tick(); // the next slide; after the small one, the large one again
        }

        // Larger than laid out, the slide sits on black up to the window's edges.
        const QImage window = f.window->grab().toImage();
        QCOMPARE(window.pixelColor(1, 1), now == QSize(1018, 701) ? grey : QColor(Qt::black));
        QCOMPARE(window.pixelColor(1, f.get("sbrSlideShow")->y() - 2), window.pixelColor(1, 1));
    }
}

void FrmSlideShowTest::unreadableSlideKeepsTheShowGoing()
{
    SlideShowFixture f;
    f.writePictures(3);
    f.dir.write(QStringLiteral("p1.bmp"), "BM this is no bitmap");
    f.source.repeat = true;
    f.open();
    f.tick(2);
    QCOMPARE(f.panel(2), QStringLiteral("p1.bmp"));
    QVERIFY(!litBox(f.canvas()).isEmpty()); // the name and the reason
    QVERIFY(middleColour(f.canvas()) != SlideShowFixture::colourOf(0)); // nothing left of the slide before
    QCOMPARE(f.slidesLeft(), QStringLiteral("1"));
    QVERIFY(f.slideTimer()->isActive());

    f.click("cmdSlidePause");
    QCOMPARE(f.panel(5), QStringLiteral("SlideShow Paused"));
    f.click("cmdSlideShowRestart");
    QVERIFY(f.slideTimer()->isActive());
    f.tick();
    QCOMPARE(middleColour(f.canvas()), SlideShowFixture::colourOf(0));
    f.click("cmdSlideViewEnd");
    QCOMPARE(f.state.ViewMode, 0);
}

void FrmSlideShowTest::slideStaysWhenUncovered()
{
    SlideShowFixture f;
    f.writePictures(2);
    f.open();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.tick();
    f.window->showMinimized();
    f.window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const QImage shown = f.get("picBoxSlide")->grab().toImage();
    QCOMPARE(middleColour(shown), SlideShowFixture::colourOf(0));
}

void FrmSlideShowTest::slidesAreDecodedAhead_data()
{
    QTest::addColumn<bool>("random");
    QTest::addColumn<QList<int>>("shown");
    QTest::newRow("in order") << false << QList<int> {1, 2, 3, 0, 1};
    // The numbers drawn ahead are the ones the slides use: the order is the sequence's.
    QTest::newRow("random") << true << QList<int> {7, 2, 2, 9, 0};
}

void FrmSlideShowTest::slidesAreDecodedAhead()
{
    QFETCH(bool, random);
    QFETCH(QList<int>, shown);
    SlideShowFixture f;
    f.writePictures(random ? 10 : 4, 1);
    f.fakes.clock.ahead = qint64(3600) * 1'000'000'000; // the pictures are long settled
    f.fakes.random.sequence = {0.75f, 0.2f, 0.25f, 0.95f, 0.0f};
    f.source.random = random;
    f.source.repeat = true;
    f.open();
    for (int i = 0; i < shown.size(); ++i) {
        QVERIFY(f.waitForPictures());
        f.tick();
        QCOMPARE(f.panel(2), QStringLiteral("p%1.bmp").arg(shown[i]));
        QCOMPARE(middleColour(f.canvas()), SlideShowFixture::colourOf(shown[i]));
        QCOMPARE(f.pictures.hits(), i + 1);
    }
    QCOMPARE(f.fakes.random.drawn, random ? shown.size() + 1 : 0); // the next one, drawn ahead
}

void FrmSlideShowTest::runsOnItsOwn()
{
    SlideShowFixture f;
    f.writePictures(3);
    f.state.SlideDelay = 0; // 0.1 s a slide, 2 ms a countdown step
    f.open();
    f.window->show();
    QTRY_COMPARE(f.panel(5), QStringLiteral("SlideShow End"));
    QCOMPARE(f.panel(2), QStringLiteral("p2.bmp"));
    QCOMPARE(f.slidesLeft(), QStringLiteral("0"));
    QTRY_VERIFY(!f.countdownTimer()->isActive());
    QCOMPARE(f.bar()->value(), 0);

    f.click("cmdSlideShowRestart");
    QCOMPARE(f.panel(5), QStringLiteral("SlideShow Running"));
    QTRY_COMPARE(f.panel(5), QStringLiteral("SlideShow End"));
    QCOMPARE(f.slidesLeft(), QStringLiteral("0"));
}

void FrmSlideShowTest::answersWhileASlideIsOnItsWay_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Pause") << "Pause";
    QTest::newRow("Stop") << "Stop";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("close box") << "close box";
}

void FrmSlideShowTest::answersWhileASlideIsOnItsWay()
{
    QFETCH(QString, how);
    SlideShowFixture f;
    f.writePictures(3);
    f.open();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QSignalSpy finished(f.window.get(), &QDialog::finished);

    // The tick asks for its slide and ends; the slide comes when a worker has it.
    test::tickSlideTimer(*f.window);
    QCOMPARE(f.panel(2), QStringLiteral("p0.bmp"));
    QCOMPARE(f.slidesLeft(), QStringLiteral("2"));
    QVERIFY(middleColour(f.canvas()) != SlideShowFixture::colourOf(0));
    QVERIFY(!f.slideTimer()->isActive()); // no slide tick before this slide is drawn
    QVERIFY(f.countdownTimer()->isActive());

    if (how == QLatin1String("Pause")) {
        f.click("cmdSlidePause");
        QCOMPARE(f.panel(5), QStringLiteral("SlideShow Paused"));
        QVERIFY(f.waitForPictures());
        QCOMPARE(middleColour(f.canvas()), SlideShowFixture::colourOf(0));
        QVERIFY(!f.slideTimer()->isActive()); // drawn while paused: the show stays paused
        QCOMPARE(f.panel(4), QStringLiteral("Delay = 10 sec."));
        f.click("cmdSlidePause");
        QVERIFY(f.slideTimer()->isActive());
        QVERIFY(f.slideTimer()->remainingTime() > 9000);
        return;
    }
    if (how == QLatin1String("Stop"))
        f.click("cmdSlideViewEnd");
    else if (how == QLatin1String("Esc"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        QVERIFY(f.window->close());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(f.state.ViewMode, 0);
    QVERIFY(f.waitForPictures());
    // The slide on its way was never drawn, and nothing started the slide timer again.
    QVERIFY(middleColour(f.canvas()) != SlideShowFixture::colourOf(0));
    QVERIFY(!f.slideTimer()->isActive());
    QCOMPARE(f.panel(4), QString());
}

void FrmSlideShowTest::slowSlideDelaysTheNext()
{
    SlideShowFixture f;
    f.writePictures(2);
    // A slide that takes a while to decode: a 24-megapixel progressive photo.
    f.dir.write(QStringLiteral("p0.bmp"), grainyJpeg({6000, 4000}, Qt::darkCyan));
    f.state.SlideDelay = 0; // 0.1 s a slide, a countdown step every 2 ms
    f.fakes.clock.stoppedAt = 1; // decoded when due, not ahead
    f.open();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));

    int barWhenDrawn = -1;
    bool tickedMeanwhile = true;
    int remainingAfter = -1;
    connect(f.get<PictureArea>("picBoxSlide"), &PictureArea::canvasChanged, this, [&] {
        if (barWhenDrawn >= 0)
            return;
        barWhenDrawn = f.bar()->value();
        tickedMeanwhile = f.slideTimer()->isActive();
        // Once the slide is drawn: the next slide interval has started.
        QTimer::singleShot(0, this, [&] {
            remainingAfter = f.slideTimer()->isActive() ? f.slideTimer()->remainingTime() : 0;
        });
    });
    test::tickSlideTimer(*f.window);
    QCOMPARE(f.bar()->value(), 100);
    QTRY_VERIFY_WITH_TIMEOUT(remainingAfter >= 0, 60'000);
    // The countdown went on while the slide was decoded, and no slide tick came meanwhile.
    QVERIFY2(barWhenDrawn < 100, qPrintable(QString::number(barWhenDrawn)));
    QVERIFY(!tickedMeanwhile);
    QCOMPARE(f.panel(2), QStringLiteral("p0.bmp"));
    // The next slide a full interval after this one was drawn.
    QVERIFY2(remainingAfter > 50, qPrintable(QString::number(remainingAfter)));
    QCOMPARE(f.slideTimer()->interval(), 100);
}

QTEST_MAIN(FrmSlideShowTest)
#include "tst_frm_slide_show.moc"

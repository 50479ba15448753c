#include "app/look.h"
#include "slideshow/frm_slide_show.h"
#include "widgets/status_bar.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTimer>

#include "support/main_fixture.h"

using namespace lumbrix;
using namespace lumbrix::test;

namespace {

/// Where the slider's thumb is now.
QRect thumbOf(const QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.state |= QStyle::State_Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

} // namespace

/// The "SlideShow Options" frame of the main window: the delay text and slider, the option
/// buttons and the loop box, and Start SlideShow.
class SlideOptionsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { applyClassicLook(*qApp); }
    void delayText_data();
    void delayText();
    void sliderClick_data();
    void sliderClick();
    void optionButtonsGovernTheLoopBox();
    void startTakesTheSliderAndStartsFresh();
    void showIsModalAndEscEndsIt();

private:
    QLineEdit *text(const MainFixture &f) const { return f.get<QLineEdit>("txtSlideDelay"); }
    QSlider *slider(const MainFixture &f) const { return f.get<QSlider>("sliderSlideDelay"); }
};

void SlideOptionsTest::delayText_data()
{
    QTest::addColumn<QString>("how"); ///< typed key by key, or pasted over the whole text
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("delay");

    QTest::newRow("75 is capped") << "typed"
                                  << "75"
                                  << "60" << 60 << 60.0;
    QTest::newRow("emptied reads 0") << "typed"
                                     << ""
                                     << "0" << 0 << 0.0;
    QTest::newRow(".5 keeps all three characters") << "pasted"
                                                   << ".5"
                                                   << "0.5" << 0 << 0.5;
    QTest::newRow("7x") << "typed"
                        << "7x"
                        << "7" << 7 << 7.0;
    QTest::newRow("05") << "typed"
                        << "05"
                        << "5" << 5 << 5.0;
    QTest::newRow("-5 stops the slider at 0") << "pasted"
                                              << "-5"
                                              << "-5" << 0 << -5.0;
    QTest::newRow("60") << "typed"
                        << "60"
                        << "60" << 60 << 60.0;
    QTest::newRow("0") << "typed"
                       << "0"
                       << "0" << 0 << 0.0;
    QTest::newRow("a third key is refused") << "typed"
                                            << "123"
                                            << "12" << 12 << 12.0;
    QTest::newRow("2.5 rounds to even") << "pasted"
                                        << "2.5"
                                        << "2.5" << 2 << 2.5;
    QTest::newRow("1.5 rounds to even") << "pasted"
                                        << "1.5"
                                        << "1.5" << 2 << 1.5;
    QTest::newRow("pasting is not limited") << "pasted"
                                            << " 4 2 sec"
                                            << "42" << 42 << 42.0;
}

void SlideOptionsTest::delayText()
{
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    QFETCH(int, position);
    QFETCH(double, delay);

    MainFixture f;
    auto *box = text(f);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (how == QLatin1String("pasted")) {
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    } else if (input.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Backspace);
    } else {
        QTest::keyClicks(box, input);
    }
    QCOMPARE(box->text(), shown);
    QCOMPARE(slider(f)->value(), position);
    QCOMPARE(f.state.SlideDelay, delay);
}

void SlideOptionsTest::sliderClick_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("position"); ///< -1: any, as long as the thumb moved right
    QTest::newRow("Right key") << "Right" << 11;
    QTest::newRow("Page Up key") << "PageUp" << 15;
    QTest::newRow("End key") << "End" << 60;
    QTest::newRow("Home key") << "Home" << 0;
    QTest::newRow("wheel") << "wheel" << -1;
    QTest::newRow("click on the track") << "track" << -1;
    QTest::newRow("drag the thumb") << "drag" << -1;
    QTest::newRow("click on the thumb") << "thumb" << 10;
}

void SlideOptionsTest::sliderClick()
{
    QFETCH(QString, action);
    QFETCH(int, position);
    MainFixture f;
    auto *s = slider(f);
    // The text need not show the slider's position: a Click makes it so.
    text(f)->setText(QStringLiteral("10.4"));
    QCOMPARE(s->value(), 10);

    const QPoint thumb = thumbOf(s).center();
    if (action == QLatin1String("wheel")) {
        QWheelEvent wheel(thumb, s->mapToGlobal(thumb), {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(s, &wheel);
    } else if (action == QLatin1String("track")) {
        QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() - 3, thumb.y()));
    } else if (action == QLatin1String("drag")) {
        QTest::mousePress(s, Qt::LeftButton, {}, thumb);
        QTest::mouseMove(s, QPoint(s->width() * 3 / 4, thumb.y()));
        // The text follows the thumb while it is dragged.
        QVERIFY(s->value() > 10);
        QCOMPARE(text(f)->text(), QString::number(s->value()));
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(s->width() * 3 / 4, thumb.y()));
    } else if (action == QLatin1String("thumb")) {
        QTest::mouseClick(s, Qt::LeftButton, {}, thumb);
    } else {
        s->setFocus();
        const QHash<QString, Qt::Key> keys
            = {{"Right", Qt::Key_Right}, {"PageUp", Qt::Key_PageUp}, {"End", Qt::Key_End}, {"Home", Qt::Key_Home}};
        QTest::keyClick(s, keys.value(action));
    }

    if (position >= 0)
        QCOMPARE(s->value(), position);
    else
        QVERIFY(s->value() > 10);
    QCOMPARE(text(f)->text(), QString::number(s->value()));
    QCOMPARE(f.state.SlideDelay, double(s->value()));
}

void SlideOptionsTest::optionButtonsGovernTheLoopBox()
{
    MainFixture f;
    auto *loop = f.get<QCheckBox>("chkSlideRepeat");
    f.tick("chkSlideRepeat");
    QVERIFY(!loop->isChecked());

    f.click("optSlideRandom");
    QVERIFY(loop->isChecked() && !loop->isEnabled());
    f.click("optSlideFirst");
    QVERIFY(loop->isChecked() && loop->isEnabled());
    f.tick("chkSlideRepeat");
    f.click("optSlideSelected");
    QVERIFY(!loop->isChecked() && loop->isEnabled()); // enabled, its tick left as it was
    f.click("optSlideRandom");
    f.click("optSlideRandom"); // chosen again: still ticked and disabled
    QVERIFY(loop->isChecked() && !loop->isEnabled());
    f.click("optSlideSelected");
    QVERIFY(loop->isChecked() && loop->isEnabled());
}

void SlideOptionsTest::startTakesTheSliderAndStartsFresh()
{
    MainFixture f;
    f.clickFile(2);
    text(f)->setText(QStringLiteral("45"));
    slider(f)->setValue(40); // a move that raises no Click
    QCOMPARE(text(f)->text(), QStringLiteral("45"));

    int shows = 0;
    f.fakes.windows.inside = [&](QDialog &window) {
        auto &show = static_cast<FrmSlideShow &>(window);
        const auto child = [&](const char *name) {
            return show.findChild<QWidget *>(QString::fromLatin1(name));
        };
        auto *status = show.findChild<StatusBar *>(QStringLiteral("sbrSlideShow"));
        ++shows;
        QCOMPARE(show.parentWidget(), f.window.get());
        QVERIFY(show.windowState() & Qt::WindowMaximized);
        QCOMPARE(f.state.ViewMode, 1);
        QCOMPARE(f.state.SlideDelay, 40.0); // the slider's, not the text's
        // Every show starts afresh, whatever the one before left.
        QCOMPARE(status->panelText(2), QString());
        QCOMPARE(status->panelText(4), QString());
        QCOMPARE(show.findChild<QLabel *>(QStringLiteral("lblSlidesLeft"))->text(), QString());
        QCOMPARE(show.findChild<QPushButton *>(QStringLiteral("cmdSlidePause"))->text(), QStringLiteral("Pause"));
        for (const char *name : {"cmdSlideSlowDown", "cmdSlideSpeedUp", "cmdSlidePause"})
            QVERIFY2(child(name)->isEnabled(), name);

        QVERIFY(QMetaObject::invokeMethod(&show, "tmrSlideShowTimer", Qt::DirectConnection));
        QCOMPARE(status->panelText(2), QStringLiteral("b.bmp"));
        QCOMPARE(f.state.CurrentIndex, 3);
        for (int i = 0; i < 20; ++i)
            QTest::mouseClick(child("cmdSlideSlowDown"), Qt::LeftButton);
        QTest::mouseClick(child("cmdSlidePause"), Qt::LeftButton);
    };
    f.click("cmdSlideShow");
    f.click("cmdSlideShow");
    QCOMPARE(shows, 2);
    QCOMPARE(f.fakes.windows.names(), (QStringList {"frmSlideShow", "frmSlideShow"}));

    // Back in the main window: as before the show, and the delay controls untouched.
    QCOMPARE(f.state.ViewMode, 0);
    QCOMPARE(f.state.CurrentIndex, 2);
    QCOMPARE(text(f)->text(), QStringLiteral("45"));
    QCOMPARE(slider(f)->value(), 40);
    QTest::mouseClick(f.get<QPushButton>("cmdNext"), Qt::LeftButton);
    QCOMPARE(f.panel(2), QStringLiteral("c.gif"));
}

void SlideOptionsTest::showIsModalAndEscEndsIt()
{
    MainFixture f;
    f.clickFile(1);
    // Run the show as the program does, modal with its own event loop.
    f.fakes.windows.inside = [](QDialog &window) {
        ModalWindowOpener().runModal(window);
    };
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto *show = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(show);
        QCOMPARE(show->objectName(), QStringLiteral("frmSlideShow"));
        QCOMPARE(show->windowModality(), Qt::ApplicationModal);
        auto *status = show->findChild<StatusBar *>(QStringLiteral("sbrSlideShow"));
        QTRY_COMPARE(status->panelText(2), QStringLiteral("a10.JPG")); // the first slide, on its own
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdSlideViewEnd"));
        checked = true;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    f.click("cmdSlideShow");
    QVERIFY(checked);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(f.state.ViewMode, 0);
    QCOMPARE(f.state.CurrentIndex, 1);
}

QTEST_MAIN(SlideOptionsTest)
#include "tst_slide_options.moc"

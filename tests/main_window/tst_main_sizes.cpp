#include "app/look.h"
#include "core/twip_layout.h"
#include "display/fit_picture.h"
#include "display/show_image.h"
#include "main_window/full_screen_view.h"
#include "main_window/main_layout.h"
#include "widgets/file_list_box.h"
#include "widgets/picture_area.h"

#include <QCheckBox>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QtTest>

#include <algorithm>

#include "support/canvas.h"
#include "support/main_fixture.h"

using namespace lumbrix;
using namespace lumbrix::test;

/// The main window at other sizes than its layout's, and the full-screen view.
class MainSizesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { applyClassicLook(*qApp); }
    void layoutScalesWithTheWindow_data();
    void layoutScalesWithTheWindow();
    void maximiseAndRestore();
    void opensWholeOnTheScreen();
    void fullScreenViewSteps_data();
    void fullScreenViewSteps();
    void fullScreenNeedsAPicture();

private:
    /// Four pictures in four colours, 1000 x 800 pixels: reduced in every area.
    static void writePictures(MainFixture &f);
    static QColor colourOf(int i)
    {
        const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        return colours.at(i);
    }
    /// Where `name`'s picture of natural size `hiMetric` lies on `area`'s canvas when fitted
    /// to `box` at `scale` logical pixels per 15 twips.
    static QRect placed(const PictureArea *area, QSize hiMetric, const FitBox &box, double scale)
    {
        const Fit fit = FitPicture(hiMetric.width(), hiMetric.height(), box);
        const CanvasPlacement place = placeOnCanvas(fit, scale * area->canvasScale(), area->canvasSize());
        return QRect(place.topLeft, place.drawSize);
    }
};

void MainSizesTest::writePictures(MainFixture &f)
{
    for (int i = 0; i < 4; ++i)
        f.dir.writePicture(QStringLiteral("p%1.bmp").arg(i), {1000, 800}, colourOf(i), "BMP");
    f.dir.writePicture(QStringLiteral("small.bmp"), {40, 30}, Qt::white, "BMP");
}

void MainSizesTest::layoutScalesWithTheWindow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("laid out") << QSize(981, 701);
    QTest::newRow("maximised on 1280 x 1024") << QSize(1280, 994);
    QTest::newRow("a wide screen") << QSize(1920, 1050);
    QTest::newRow("tall") << QSize(1100, 1000);
    QTest::newRow("smaller") << QSize(700, 520);
}

void MainSizesTest::layoutScalesWithTheWindow()
{
    QFETCH(QSize, size);
    MainFixture f(false);
    writePictures(f);
    f.open();
    // Enlarged or made smaller, and then back to the laid-out size: exactly as before.
    for (const QSize now : {size, QSize(981, 701)}) {
        f.window->resize(now);
        QTRY_COMPARE(f.window->size(), now);
        const double scale = std::min(now.width() * 15.0 / 14715, now.height() * 15.0 / 10515);
        const int bar = toPixels(MainStatusBarHeight, scale);
        const QPoint origin((now.width() - toPixels(14715, scale)) / 2,
            (now.height() - bar - toPixels(10515 - MainStatusBarHeight, scale)) / 2);

        for (const ControlLayout &row : mainLayout()) {
            QWidget *control = f.get(row.name);
            QRect expected = toPixels(row.rect, scale);
            if (!row.parent)
                expected.translate(origin);
            // The picture area's border lies outside its row: its inside is the row.
            QRect actual = control->geometry();
            if (auto *area = qobject_cast<PictureArea *>(control))
                actual = QRect(area->pos() + area->contentsRect().topLeft(), area->contentsRect().size());
            QVERIFY2(actual == expected,
                qPrintable(QStringLiteral("%1 at %2 x %3").arg(row.name).arg(now.width()).arg(now.height())));
        }
        auto *status = f.get<StatusBar>("sbrMain");
        QCOMPARE(status->geometry(), QRect(0, now.height() - bar, now.width(), bar));
        const QList<QLabel *> panels = status->findChildren<QLabel *>();
        QCOMPARE(panels.size(), 3);
        // The panels end where their twips do, less the gap between them, which grows too.
        QCOMPARE(panels[2]->geometry().right() + 1, toPixels(14500, scale) - std::max(1, qRound(2 * scale)));

        // Fonts, lines and marks grow alike.
        QCOMPARE(f.window->font().pointSizeF(), 8.25 * scale);
        QCOMPARE(f.get<QCheckBox>("chkViewScale1")->font().pointSizeF(), 8.25 * scale);
        auto *box = f.get("chkFormatBmp");
        QCOMPARE(box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box), qRound(13 * scale));
        QCOMPARE(f.get<QFrame>("fraSelect")->lineWidth(), std::max(1, qRound(scale)));

        // The fit is the one of the layout's area, drawn at the scale: a reduced picture and one
        // at its natural size.
        for (const auto &[row, natural] : {std::pair {0, QSize(26458, 21167)}, std::pair {4, QSize(1058, 794)}}) {
            f.clickFile(row);
            QVERIFY(f.waitForPictures());
            const Fit fit = FitPicture(natural.width(), natural.height(), 0, true);
            QCOMPARE(f.state.PicWidth, fit.width);
            QCOMPARE(f.state.OffsetY, fit.y);
            auto *area = f.get<PictureArea>("picBoxMain");
            QCOMPARE(area->canvasSize(), toPixels(TwipRect {2625, 120, 9570, 9345}, scale).size());
            QCOMPARE(litBox(area->canvas()), placed(area, natural, fitBoxFor(0, true), scale));
        }
    }
}

void MainSizesTest::maximiseAndRestore()
{
    MainFixture f(false);
    writePictures(f);
    f.open();
    f.clickFile(0);
    QVERIFY(f.waitForPictures());
    auto *area = f.get<PictureArea>("picBoxMain");
    const QRect before = litBox(area->canvas());

    f.window->showMaximized();
    QTRY_VERIFY(f.window->width() > 981);
    QVERIFY(f.window->screen()->availableGeometry().contains(f.window->frameGeometry()));
    // The picture is drawn again for the larger area, decoded on a worker.
    QVERIFY(f.waitForPictures());
    QVERIFY(litBox(area->canvas()).width() > before.width());

    f.window->showNormal();
    QTRY_COMPARE(f.window->size(), QSize(981, 701));
    QVERIFY(f.waitForPictures());
    QCOMPARE(litBox(area->canvas()), before);
    QCOMPARE(f.window->font().pointSizeF(), 8.25);
}

void MainSizesTest::opensWholeOnTheScreen()
{
    // Run on a desktop screen, where the window opens at its laid-out size, and on a laptop's
    // 1280 x 680 (1920 x 1020 at 150 %), where it must be made smaller to fit.
    MainFixture f;
    const QScreen *screen = f.window->screen();
    const QRect available = screen->availableGeometry();
    const QRect frame = f.window->frameGeometry();
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1 x %2").arg(frame.width()).arg(frame.height())));
    // Centred.
    QVERIFY(qAbs(frame.center().x() - available.center().x()) <= 1);
    QVERIFY(qAbs(frame.center().y() - available.center().y()) <= 1);
    const QMargins margins = f.window->windowHandle()->frameMargins();
    if (available.height() >= 701 + margins.top() + margins.bottom()) {
        QCOMPARE(f.window->size(), QSize(981, 701));
    } else {
        QVERIFY(f.window->height() >= available.height() - margins.top() - margins.bottom() - 1);
        // Smaller, the layout still fits whole and the pictures are decoded for the device's
        // pixels.
        auto *exit = f.get("cmdExit");
        QVERIFY(f.window->rect().contains(QRect(exit->mapTo(f.window.get(), QPoint(0, 0)), exit->size())));
        f.clickFile(2);
        QVERIFY(f.waitForPictures());
        auto *area = f.get<PictureArea>("picBoxMain");
        QCOMPARE(area->canvasScale(), screen->devicePixelRatio());
        const double scale = std::min(f.window->width() * 15.0 / 14715, f.window->height() * 15.0 / 10515);
        QCOMPARE(litBox(area->canvas()), placed(area, QSize(1058, 794), fitBoxFor(0, true), scale));
    }
}

void MainSizesTest::fullScreenViewSteps_data()
{
    QTest::addColumn<bool>("byDoubleClick");
    QTest::addColumn<int>("closeBy");
    QTest::newRow("F11, Esc") << false << int(Qt::Key_Escape);
    QTest::newRow("F11, F11") << false << int(Qt::Key_F11);
    QTest::newRow("double-click, double-click") << true << 0;
}

void MainSizesTest::fullScreenViewSteps()
{
    QFETCH(bool, byDoubleClick);
    QFETCH(int, closeBy);
    MainFixture f(false);
    writePictures(f);
    f.open();
    f.clickFile(1);
    QVERIFY(f.waitForPictures());

    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    if (byDoubleClick)
        QTest::mouseDClick(f.get("picBoxMain"), Qt::LeftButton);
    else
        QTest::keyClick(f.get("filSelect"), Qt::Key_F11);
    FullScreenView *view = f.window->fullScreenView();
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QVERIFY(view->windowState() & Qt::WindowFullScreen);
    QCOMPARE(view->geometry(), f.window->screen()->geometry());

    // Fitted as a slide is, with the screen as the area.
    PictureArea *area = view->area();
    QVERIFY(f.waitForPictures());
    QCOMPARE(middleColour(area->canvas()), colourOf(1));
    const FitBox screenBox {view->width() * 15, view->height() * 15, true};
    QCOMPARE(litBox(area->canvas()), placed(area, QSize(26458, 21167), screenBox, 1.0));

    // The picture area's keys step through the folder, and the main window follows.
    const QList<std::pair<int, int>> steps
        = {{Qt::Key_Right, 2}, {Qt::Key_End, 4}, {Qt::Key_Space, 4}, {Qt::Key_PageUp, 3}, {Qt::Key_Home, 0}};
    for (const auto &[key, index] : steps) {
        QTest::keyClick(area, Qt::Key(key));
        QVERIFY(f.waitForPictures());
        QCOMPARE(f.state.CurrentIndex, index);
        QCOMPARE(f.get<FileListBox>("filSelect")->listIndex(), index);
    }
    QTest::keyClick(area, Qt::Key_Right);
    QVERIFY(f.waitForPictures());
    QCOMPARE(f.panel(2), QStringLiteral("p1.bmp"));
    QCOMPARE(middleColour(area->canvas()), colourOf(1));
    QTest::keyClick(area, Qt::Key_Right);
    QVERIFY(f.waitForPictures());
    QCOMPARE(middleColour(area->canvas()), colourOf(2));

    if (closeBy)
        QTest::keyClick(area, Qt::Key(closeBy));
    else
        QTest::mouseDClick(area, Qt::LeftButton);
    QTRY_VERIFY(!f.window->fullScreenView());
    // Back in the main window, on the picture the view ended on.
    QVERIFY(f.waitForPictures());
    QCOMPARE(f.state.CurrentIndex, 2);
    auto *main = f.get<PictureArea>("picBoxMain");
    QCOMPARE(middleColour(main->canvas()), colourOf(2));
    QCOMPARE(litBox(main->canvas()), placed(main, QSize(26458, 21167), fitBoxFor(0, true), 1.0));
    QCOMPARE(f.state.PicWidth, 9570);
}

void MainSizesTest::fullScreenNeedsAPicture()
{
    MainFixture f;
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QTest::keyClick(f.get("filSelect"), Qt::Key_F11);
    QTest::mouseDClick(f.get("picBoxMain"), Qt::LeftButton);
    QVERIFY(!f.window->fullScreenView());
}

QTEST_MAIN(MainSizesTest)
#include "tst_main_sizes.moc"

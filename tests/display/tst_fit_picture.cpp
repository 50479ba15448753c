/*
 * Checks the pure layout helpers without building a window. FitPicture turns a picture's size into
 * a drawn size, a position and three ratios inside a fixed area. SetNavButtons decides Next and
 * Previous from an index and a count, and joinPath builds a file path. Each test pairs a _data
 * table with a body that fetches one row and compares one call's result against it. The rows show
 * a main area of 9570 x 9345 and a slideshow area of 14040 x 10050, and the picture sizes are
 * compared directly against those sides.
 */
#include "display/fit_picture.h"
#include "display/nav_buttons.h"
#include "display/show_image.h"

#include <QPointF>
#include <QSize>
#include <QtTest>

using namespace lumbrix;

class FitPictureTest : public QObject
{
    Q_OBJECT
private slots:
    void fitsAndCentres_data();
    void fitsAndCentres();
    void ratiosOfTheLastFit_data();
    void ratiosOfTheLastFit();
    void navButtons_data();
    void navButtons();
    void joinPath_data();
    void joinPath();
};

void FitPictureTest::fitsAndCentres_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("viewMode");
    QTest::addColumn<bool>("autoResize");
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<QPointF>("offset");

    // 650 x 650 pixels is 17198 x 17198 HiMetric.
    QTest::newRow("650px, main, ticked") << 17198 << 17198 << 0 << true << QSize(9345, 9345) << QPointF(112.5, 0);
    // Unticked, the size is kept and the offset is half the difference, negative when the picture
    // is larger: (9570 - 17198) / 2 = -3814 and (9345 - 17198) / 2 = -3926.5.
    QTest::newRow("650px, main, unticked")
        << 17198 << 17198 << 0 << false << QSize(17198, 17198) << QPointF(-3814, -3926.5);
    // The slideshow area is limited by the height ratio 17198 / 10050, which gives 10050 square,
    // centred at (14040 - 10050) / 2 = 1995.
    QTest::newRow("650px, slideshow") << 17198 << 17198 << 1 << true << QSize(10050, 10050) << QPointF(1995, 0);
    // The expected values match the row above, so in the slideshow the result does not depend on
    // autoResize.
    QTest::newRow("slideshow ignores the box")
        << 17198 << 17198 << 1 << false << QSize(10050, 10050) << QPointF(1995, 0);
    // 640 x 480 pixels is 16933 x 12700.
    QTest::newRow("640x480, main") << 16933 << 12700 << 0 << true << QSize(9570, 7177) << QPointF(0, 1084);
    // The height ratio 12700 / 10050 is the larger here, so the width becomes 16933 divided by it:
    // 13399.5, truncated to 13399, at (14040 - 13399) / 2 = 320.5.
    QTest::newRow("640x480, slideshow") << 16933 << 12700 << 1 << true << QSize(13399, 10050) << QPointF(320.5, 0);
    // A picture smaller than the area is not enlarged: 847 stays, centred at (9570 - 847) / 2 =
    // 4361.5 and (9345 - 847) / 2 = 4249.
    QTest::newRow("32px, main") << 847 << 847 << 0 << true << QSize(847, 847) << QPointF(4361.5, 4249);
    QTest::newRow("32px, slideshow") << 847 << 847 << 1 << true << QSize(847, 847) << QPointF(6596.5, 4601.5);
    // The width ratio is exactly 9570 / 9570 = 1 and the larger of the two, yet the picture is
    // left unreduced, so reduction needs a ratio above 1.
    QTest::newRow("ratio exactly 1 is kept") << 9570 << 9000 << 0 << true << QSize(9570, 9000) << QPointF(0, 172.5);
    // Both ratios are exactly 2, so either choice gives the whole area and a zero offset.
    QTest::newRow("equal ratios") << 19140 << 18690 << 0 << true << QSize(9570, 9345) << QPointF(0, 0);
    // 9606 divided by 9606 / 9570 lands just under 9570 in floating point, and truncation makes it
    // 9569, which leaves an x offset of 0.5.
    QTest::newRow("truncation, one short, main")
        << 9606 << 5000 << 0 << true << QSize(9569, 4981) << QPointF(0.5, 2182);
    // The same truncation on the slideshow's height gives 10049, one short of the area's 10050,
    // and a width of 4999.
    QTest::newRow("truncation, one short, slideshow")
        << 5000 << 10051 << 1 << true << QSize(4999, 10049) << QPointF(4520.5, 0.5);
    // A 0 x 0 picture gives a zero size placed at half of each area side.
    QTest::newRow("empty picture") << 0 << 0 << 0 << true << QSize(0, 0) << QPointF(4785, 4672.5);
}

void FitPictureTest::fitsAndCentres()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, viewMode);
    QFETCH(bool, autoResize);
    QFETCH(QSize, drawn);
    QFETCH(QPointF, offset);

    const Fit fit = FitPicture(width, height, viewMode, autoResize);
    QCOMPARE(QSize(fit.width, fit.height), drawn);
    QCOMPARE(fit.x, offset.x());
    QCOMPARE(fit.y, offset.y());
}

void FitPictureTest::ratiosOfTheLastFit_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("viewMode");
    QTest::addColumn<double>("widthRatio");
    QTest::addColumn<double>("heightRatio");
    QTest::addColumn<double>("fitRatio"); // the larger of the two

    // The ratios are the picture side over the main area side, 9570 or 9345, and fitRatio is the
    // one the size was divided by.
    QTest::newRow("square, main: height ratio larger")
        << 17198 << 17198 << 0 << 17198.0 / 9570 << 17198.0 / 9345 << 17198.0 / 9345;
    QTest::newRow("640x480, main: width ratio larger")
        << 16933 << 12700 << 0 << 16933.0 / 9570 << 12700.0 / 9345 << 16933.0 / 9570;
    // Against the slideshow's 14040 x 10050, the same 640 x 480 picture is limited by its height
    // instead.
    QTest::newRow("640x480, slideshow: height ratio larger")
        << 16933 << 12700 << 1 << 16933.0 / 14040 << 12700.0 / 10050 << 12700.0 / 10050;
}

void FitPictureTest::ratiosOfTheLastFit()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, viewMode);
    QFETCH(double, widthRatio);
    QFETCH(double, heightRatio);
    QFETCH(double, fitRatio);
    const Fit fit = FitPicture(width, height, viewMode, true);
    QCOMPARE(fit.widthRatio, widthRatio);
    QCOMPARE(fit.heightRatio, heightRatio);
    QCOMPARE(fit.fitRatio, fitRatio);
}

void FitPictureTest::navButtons_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("nextBefore");
    QTest::addColumn<bool>("previousBefore");
    QTest::addColumn<bool>("next");
    QTest::addColumn<bool>("previous");

    // The states before are the opposite of the result, wherever a rule decides.
    QTest::newRow("first of two") << 0 << 2 << false << true << true << false;
    QTest::newRow("last of two") << 1 << 2 << true << false << false << true;
    QTest::newRow("between") << 3 << 9 << false << false << true << true;
    QTest::newRow("last of many") << 8 << 9 << true << false << false << true;
    // A single picture disables both buttons, because index 0 is both the first and the last.
    QTest::newRow("the only one") << 0 << 1 << true << true << false << false;
    // Beyond the list no rule applies: each keeps its own state.
    QTest::newRow("beyond, Next on") << 5 << 3 << true << false << true << false;
    // With an index past the count, both buttons keep the states passed in.
    QTest::newRow("beyond, Previous on") << 5 << 3 << false << true << false << true;
}

void FitPictureTest::navButtons()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(bool, nextBefore);
    QFETCH(bool, previousBefore);
    QFETCH(bool, next);
    QFETCH(bool, previous);

    // The brace pair carries the states before, next first and then previous, in the order the
    // rows use.
    const NavButtons buttons = SetNavButtons(index, count, {nextBefore, previousBefore});
    QCOMPARE(buttons.next, next);
    QCOMPARE(buttons.previous, previous);
}

void FitPictureTest::joinPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");

    QTest::newRow("folder") << "/home/ann/pics"
                            << "a.jpg"
                            << "/home/ann/pics/a.jpg";
    // The root already ends in a separator, so none is added: "/" and "a.jpg" give "/a.jpg".
    QTest::newRow("root: one separator") << "/"
                                         << "a.jpg"
                                         << "/a.jpg";
    // Only the forward slash joins the parts; a backslash in the name is copied as it stands.
    QTest::newRow("backslash is part of the name") << "/pics"
                                                   << "a\\b.jpg"
                                                   << "/pics/a\\b.jpg";
}

void FitPictureTest::joinPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(lumbrix::joinPath(folder, name), path);
}

// No widget is built, so the tests run under an application without a GUI.
QTEST_GUILESS_MAIN(FitPictureTest)
#include "tst_fit_picture.moc"

/*
 * Tests the picture area's loading notice. awaitPicture starts a 300 ms timer, tmrLoadingNotice,
 * and only if no picture or failure has arrived when it fires is the notice drawn over the picture
 * still shown, leaving the canvas itself unchanged. The data-driven test runs once ending with a
 * picture and once with a failure; the second test has the picture arrive before the timer fires.
 */
#include "app/look.h"
#include "widgets/picture_area.h"

#include <QTimer>
#include <QtTest>

#include "support/canvas.h"

using namespace lumbrix;
using namespace lumbrix::test;

namespace {

QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

/// The picture area while a picture is on its way.
class PictureAreaTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { applyClassicLook(*qApp); }
    void waitKeepsThePictureAndIsToldLate_data();
    void waitKeepsThePictureAndIsToldLate();
    void quickPictureIsNotTold();
};

void PictureAreaTest::waitKeepsThePictureAndIsToldLate_data()
{
    QTest::addColumn<QString>("ending"); ///< what ends the wait
    QTest::newRow("the picture") << "picture";
    QTest::newRow("a failure") << "failure";
}

void PictureAreaTest::waitKeepsThePictureAndIsToldLate()
{
    QFETCH(QString, ending);
    PictureArea area;
    area.resize(200, 150);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // The area is filled red first so that middleColour can later prove the old picture stays
    // during the wait.
    area.drawImage(solid(area.canvasSize(), Qt::red), {0, 0});
    auto *timer = area.findChild<QTimer *>(QStringLiteral("tmrLoadingNotice"));
    QVERIFY(timer);

    const QString name = QStringLiteral("<b>slow</b>.jpg");
    area.awaitPicture(name);
    QVERIFY(area.notice().isEmpty()); // not at once
    QCOMPARE(timer->interval(), 300);
    QVERIFY(timer->isActive());
    // QTRY_COMPARE lets the event loop run until the timer fires; the name's markup is shown as
    // plain text, exactly as given.
    QTRY_COMPARE(area.notice(), QStringLiteral("Loading <b>slow</b>.jpg ..."));
    // Told over the picture, which stays.
    QCOMPARE(middleColour(area.canvas()), QColor(Qt::red));
    // The grab shows what is on screen, notice included, while the canvas holds only the picture,
    // so the two differ while the notice shows.
    const QImage told = area.grab(area.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(told != area.canvas().convertToFormat(QImage::Format_RGB32));

    // Another picture asked for meanwhile: told at once, since the wait is long already.
    area.awaitPicture(QStringLiteral("next.jpg"));
    QCOMPARE(area.notice(), QStringLiteral("Loading next.jpg ..."));

    if (ending == QLatin1String("picture")) {
        area.clear();
        // A 20x20 picture at (90, 65) is centred in 200x150: its middle is (100, 75), the canvas
        // centre.
        area.drawImage(solid({20, 20}, Qt::blue), {90, 65});
        QCOMPARE(middleColour(area.canvas()), QColor(Qt::blue));
    } else {
        area.showFailure(QStringLiteral("next.jpg"), QStringLiteral("The file is missing."));
    }
    QVERIFY(area.notice().isEmpty());
    QVERIFY(!timer->isActive());
    // Screen and canvas match again, so the notice is gone from the drawing as well as from
    // notice().
    QCOMPARE(area.grab(area.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32),
        area.canvas().convertToFormat(QImage::Format_RGB32));
}

void PictureAreaTest::quickPictureIsNotTold()
{
    PictureArea area;
    area.resize(200, 150);
    // The area is never shown; the picture arrives before the 300 ms pass, so the timer is stopped
    // and nothing is told.
    area.awaitPicture(QStringLiteral("quick.jpg"));
    area.clear();
    area.drawImage(solid({20, 20}, Qt::blue), {90, 65});
    QVERIFY(!area.findChild<QTimer *>(QStringLiteral("tmrLoadingNotice"))->isActive());
    QVERIFY(area.notice().isEmpty());
}

QTEST_MAIN(PictureAreaTest)
#include "tst_picture_area.moc"

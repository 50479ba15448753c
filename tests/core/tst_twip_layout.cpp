#include "core/twip_layout.h"

#include <QtTest>

using namespace lumbrix;

class TwipLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void fitLayoutScalesAndCentres_data();
    void fitLayoutScalesAndCentres();
    void neighboursTouchAtEveryScale();
    void openingGeometryFitsTheScreen_data();
    void openingGeometryFitsTheScreen();
};

void TwipLayoutTest::fitLayoutScalesAndCentres_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("origin");
    // The main window's 14715 x 10515 twips are 981 x 701 pixels.
    QTest::newRow("laid out") << QSize(981, 701) << int(Qt::AlignCenter) << 1.0 << QPoint(0, 0);
    QTest::newRow("wider: by the height, centred") << QSize(2100, 1402) << int(Qt::AlignCenter) << 2.0 << QPoint(69, 0);
    QTest::newRow("taller: by the width") << QSize(1962, 1600) << int(Qt::AlignCenter) << 2.0 << QPoint(0, 99);
    QTest::newRow("to the top left") << QSize(1962, 1600) << int(Qt::AlignLeft | Qt::AlignTop) << 2.0 << QPoint(0, 0);
    QTest::newRow("to the bottom right") << QSize(2000, 1402) << int(Qt::AlignRight | Qt::AlignBottom) << 2.0
                                         << QPoint(38, 0);
    QTest::newRow("smaller") << QSize(654, 701) << int(Qt::AlignCenter) << 654.0 * 15 / 14715 << QPoint(0, 117);
}

void TwipLayoutTest::fitLayoutScalesAndCentres()
{
    QFETCH(QSize, client);
    QFETCH(int, alignment);
    QFETCH(double, scale);
    QFETCH(QPoint, origin);
    const LayoutFit fit = fitLayout(QSize(14715, 10515), client, Qt::Alignment(alignment));
    QCOMPARE(fit.scale, scale);
    QCOMPARE(fit.origin, origin);
    // The layout never leaves the client area.
    QVERIFY(toPixels(14715, fit.scale) + fit.origin.x() <= client.width());
    QVERIFY(toPixels(10515, fit.scale) + fit.origin.y() <= client.height());
}

void TwipLayoutTest::neighboursTouchAtEveryScale()
{
    // The navigation buttons sit edge to edge in the layout, as First and Previous do.
    const TwipRect first {4920, 9585, 1215, 375};
    const TwipRect previous {6135, 9585, 1215, 375};
    for (const double scale : {1.0, 0.93, 1.27, 1.5, 1.957, 2.0}) {
        const QRect a = toPixels(first, scale);
        const QRect b = toPixels(previous, scale);
        QVERIFY2(a.right() + 1 == b.left(), qPrintable(QString::number(scale)));
        QCOMPARE(a.top(), b.top());
        QCOMPARE(a.height(), b.height());
    }
    QCOMPARE(toPixels(first), QRect(328, 639, 81, 25));
    QCOMPARE(toPixels(first, 2.0), QRect(656, 1278, 162, 50));
}

void TwipLayoutTest::openingGeometryFitsTheScreen_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    const QMargins frame(4, 30, 4, 4);
    QTest::newRow("fits: as laid out, centred")
        << QSize(981, 701) << frame << QRect(0, 0, 1280, 1024) << QRect(149, 174, 981, 701);
    QTest::newRow("just fits, frame and all")
        << QSize(981, 701) << frame << QRect(0, 0, 989, 735) << QRect(4, 30, 981, 701);
    // 1280 x 680 beside a panel: 646 pixels of height left for the client, 0.9215... of 701.
    QTest::newRow("too tall: scaled down")
        << QSize(981, 701) << frame << QRect(0, 40, 1280, 680) << QRect(188, 70, 904, 646);
    QTest::newRow("too wide: scaled down")
        << QSize(1018, 701) << frame << QRect(100, 0, 808, 1000) << QRect(104, 238, 800, 550);
    QTest::newRow("no frame known") << QSize(981, 701) << QMargins() << QRect(0, 0, 800, 600) << QRect(0, 14, 800, 571);
}

void TwipLayoutTest::openingGeometryFitsTheScreen()
{
    QFETCH(QSize, client);
    QFETCH(QMargins, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    const QRect placed = openingGeometry(client, frame, available);
    QCOMPARE(placed, expected);
    QVERIFY(available.contains(placed.marginsAdded(frame)));
    // Scaled alike in both directions, to the pixel.
    QVERIFY(qAbs(double(placed.width()) / placed.height() - double(client.width()) / client.height()) < 0.003);
}

QTEST_GUILESS_MAIN(TwipLayoutTest)
#include "tst_twip_layout.moc"

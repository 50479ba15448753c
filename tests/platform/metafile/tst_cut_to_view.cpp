// Shapes cut to the view before Qt rasterizes them: the cut keeps what shows, exactly as the
// shape would have drawn it.
#include "platform/metafile/cut_to_view.h"
#include "platform/metafile/metafile.h"
#include "platform/metafile/metafile_player.h"
#include "platform/metafile/record_types.h"

#include <QtTest>

#include <cmath>
#include <limits>

#include "tests/platform/metafile/metafile_writer.h"

using namespace lumbrix;
using namespace lumbrix::metafile;
using test::Fields;
using test::WmfWriter;

class TstCutToView : public QObject
{
    Q_OBJECT

private slots:
    void figureKeepsWindingInside_data();
    void figureKeepsWindingInside();
    void figureLeavesOutPointsNotFinite();
    void lineRuns_data();
    void lineRuns();
    void drawsAsUncut_data();
    void drawsAsUncut();
};

namespace {

const QRectF keep(0, 0, 100, 100);

/// How many times `figure` (closed) winds around `p`, counter-clockwise positive.
int winding(const QPolygonF &figure, QPointF p)
{
    int turns = 0;
    for (qsizetype i = 0; i < figure.size(); ++i) {
        const QPointF a = figure[i], b = figure[(i + 1) % figure.size()];
        const double side = (b.x() - a.x()) * (p.y() - a.y()) - (p.x() - a.x()) * (b.y() - a.y());
        if (a.y() <= p.y()) {
            if (b.y() > p.y() && side > 0)
                ++turns;
        } else if (b.y() <= p.y() && side < 0) {
            --turns;
        }
    }
    return turns;
}

/// `turns` rounds of a circle of `radius` about the middle of `keep`, `steps` points a round.
QPolygonF circle(double radius, int turns, int steps = 36)
{
    QPolygonF p;
    for (int i = 0; i < turns * steps; ++i)
        p << QPointF(50 + radius * std::cos(2 * M_PI * i / steps), 50 + radius * std::sin(2 * M_PI * i / steps));
    return p;
}

QPolygonF star(double radius, QPointF centre = {50, 50})
{
    QPolygonF p;
    for (int i = 0; i < 5; ++i)
        p << centre + radius * QPointF(std::cos(4 * M_PI * i / 5), std::sin(4 * M_PI * i / 5));
    return p;
}

} // namespace

void TstCutToView::figureKeepsWindingInside_data()
{
    QTest::addColumn<QPolygonF>("figure");
    QTest::newRow("inside") << QPolygonF({{10, 10}, {90, 20}, {40, 80}});
    QPolygonF wedges;
    for (int i = 0; i < 4; ++i)
        wedges << QPointF(-3000, 40) << QPointF(3000, 45) << QPointF(-3000, 50);
    QTest::newRow("wedge reaching out either side, four times over") << wedges;
    QTest::newRow("star whose points reach out") << star(300);
    QTest::newRow("around the view") << QPolygonF({{-500, -500}, {600, -500}, {600, 600}, {-500, 600}});
    QTest::newRow("twice around the view") << circle(200, 2);
    QTest::newRow("beside the view") << QPolygonF({{200, 0}, {300, 0}, {300, 100}});
    QTest::newRow("in and out through every side")
        << QPolygonF({{50, -50}, {60, 150}, {-50, 50}, {150, 60}, {40, -20}, {-10, 120}, {130, 110}});
}

void TstCutToView::figureKeepsWindingInside()
{
    QFETCH(QPolygonF, figure);
    const QPolygonF cut = cutFigure(figure, keep);
    for (const QPointF &p : cut)
        QVERIFY2(keep.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(p),
            qPrintable(QStringLiteral("%1, %2").arg(p.x()).arg(p.y())));
    // Points off the grid of the figures' corners, so none lies on an edge.
    for (double y = 0.37; y < 100; y += 3.1) {
        for (double x = 0.29; x < 100; x += 2.9)
            QVERIFY2(
                winding(cut, {x, y}) == winding(figure, {x, y}), qPrintable(QStringLiteral("at %1, %2").arg(x).arg(y)));
    }
    if (keep.contains(figure.boundingRect()))
        QCOMPARE(cut, figure);
}

void TstCutToView::figureLeavesOutPointsNotFinite()
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const QPolygonF clean {{10, 10}, {90, 20}, {40, 80}};
    QCOMPARE(cutFigure(QPolygonF({{10, 10}, {nan, 5}, {90, 20}, {40, inf}, {40, 80}}), keep), clean);
}

void TstCutToView::lineRuns_data()
{
    QTest::addColumn<QPolygonF>("line");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QList<QPolygonF>>("runs");
    QTest::addColumn<QList<double>>("along"); // how far along the line each run starts

    QTest::newRow("open, inside") << QPolygonF({{10, 10}, {20, 20}, {30, 10}}) << false
                                  << QList<QPolygonF> {{{10, 10}, {20, 20}, {30, 10}}} << QList<double> {0};
    QTest::newRow("closed, inside: back to its start")
        << QPolygonF({{10, 10}, {20, 10}, {20, 20}}) << true
        << QList<QPolygonF> {{{10, 10}, {20, 10}, {20, 20}, {10, 10}}} << QList<double> {0};
    QTest::newRow("open, out and back in: two runs")
        << QPolygonF({{50, 50}, {150, 50}, {150, 60}, {50, 60}}) << false
        << QList<QPolygonF> {{{50, 50}, {100, 50}}, {{100, 60}, {50, 60}}} << QList<double> {0, 160};
    // Closed, it starts over outside: the joins at its first corners stay in one run, which
    // starts 160 along from the first point.
    QTest::newRow("closed, partly out: one run through its first corner")
        << QPolygonF({{50, 50}, {150, 50}, {150, 60}, {50, 60}}) << true
        << QList<QPolygonF> {{{100, 60}, {50, 60}, {50, 50}, {100, 50}}} << QList<double> {160};
    QTest::newRow("across") << QPolygonF({{-100, 50}, {200, 50}}) << false << QList<QPolygonF> {{{0, 50}, {100, 50}}}
                            << QList<double> {100};
    QTest::newRow("across a corner, slanting")
        << QPolygonF({{-50, 60}, {60, -50}}) << false << QList<QPolygonF> {{{0, 10}, {10, 0}}}
        << QList<double> {50 * std::sqrt(2.0)};
    QTest::newRow("beside") << QPolygonF({{-100, 150}, {200, 150}}) << false << QList<QPolygonF> {} << QList<double> {};
    QTest::newRow("a point not finite breaks the line")
        << QPolygonF({{10, 10}, {20, 20}, {std::numeric_limits<double>::infinity(), 30}, {30, 30}, {40, 30}}) << false
        << QList<QPolygonF> {{{10, 10}, {20, 20}}, {{30, 30}, {40, 30}}} << QList<double> {0, 10 * std::sqrt(2.0)};
}

void TstCutToView::lineRuns()
{
    QFETCH(QPolygonF, line);
    QFETCH(bool, closed);
    QFETCH(QList<QPolygonF>, runs);
    QFETCH(QList<double>, along);
    const QList<LineRun> cut = cutLine(line, closed, keep);
    QCOMPARE(cut.size(), runs.size());
    for (qsizetype i = 0; i < cut.size(); ++i) {
        QCOMPARE(cut[i].points, runs[i]);
        QVERIFY2(std::abs(cut[i].along - along[i]) < 1e-9, qPrintable(QString::number(cut[i].along)));
    }
}

void TstCutToView::drawsAsUncut_data()
{
    using namespace metafile::wmf;
    QTest::addColumn<QByteArray>("bytes");

    // A placeable WMF of 100 x 100 units, drawn at 9 pixels a unit: its lines 9 pixels wide.
    const auto file = [](bool pen, quint16 function, const Fields &params, int style = gdi::PsSolid) {
        WmfWriter w;
        w.placeable({0, 0, 100, 100}, 1440);
        w.record(SetPolyFillMode, {1}).brush(Qt::darkGreen);
        if (pen)
            w.pen(Qt::blue, 1, style);
        else
            w.noPen();
        return w.record(function, params).finish();
    };
    const auto points = [](const QPolygonF &p) {
        Fields f;
        f.i16({int(p.size())});
        for (const QPointF &q : p)
            f.i16({int(std::lround(q.x())), int(std::lround(q.y()))});
        return f;
    };
    // The view sees the star's hollow middle and a point.
    QTest::newRow("star filled by alternation") << file(false, Polygon, points(star(45, {62, 50})));
    QTest::newRow("star filled by alternation, outlined") << file(true, Polygon, points(star(45, {62, 50})));
    QTest::newRow("wide line out and back in")
        << file(true, Polyline, points({{50, 45}, {95, 48}, {50, 51}, {5, 54}, {50, 57}}));
    QTest::newRow("wide outline, closed at a corner in view")
        << file(true, Polygon, points({{48, 48}, {95, 52}, {52, 95}}));
    QTest::newRow("ellipse, outlined") << file(true, Ellipse, Fields().i16({70, 95, 30, 5}));
    // The dashes in view go on from where the line began, out of view.
    QTest::newRow("wide dashed line coming in")
        << file(true, Polyline, points({{3, 47}, {96, 49}, {4, 53}, {95, 55}}), gdi::PsDash);
}

void TstCutToView::drawsAsUncut()
{
    QFETCH(QByteArray, bytes);
    const auto parsed = parseMetafile(bytes);
    QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
    // Seen through a small view in its middle, the shape reaches far out of it and is cut;
    // drawn whole, it is not.
    const auto alone = renderMetafile(*parsed, {900, 900}, {400, 400, 100, 100});
    const auto whole = renderMetafile(*parsed, {900, 900}, {0, 0, 900, 900});
    QVERIFY(alone.ok() && whole.ok());
    QCOMPARE(alone->size(), QSize(100, 100));
    const QImage uncut = whole->copy(400, 400, 100, 100);
    int worst = 0;
    bool inked = false;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const QRgb a = alone->pixel(x, y), b = uncut.pixel(x, y);
            inked = inked || a != 0xffffffff;
            worst = std::max(
                {worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    }
    QVERIFY(inked);
    // Antialiasing rounds a cut edge's coverage a little differently: a level or two.
    QVERIFY2(worst <= 3, qPrintable(QStringLiteral("differs by %1 levels").arg(worst)));
}

QTEST_MAIN(TstCutToView)
#include "tst_cut_to_view.moc"

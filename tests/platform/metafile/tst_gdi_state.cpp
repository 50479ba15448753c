// The device context's mapping and clip, checked without a painter, and what the record loop
// reports of a playback.
#include "platform/metafile/gdi_clip.h"
#include "platform/metafile/gdi_mapping.h"
#include "platform/metafile/metafile_player.h"
#include "platform/metafile/record_types.h"
#include "platform/metafile/wmf_reading.h"

#include <QtTest>

#include <functional>

#include "tests/platform/metafile/metafile_writer.h"

using namespace lumbrix;
using namespace lumbrix::metafile;
using namespace lumbrix::metafile::gdi;
using test::EmfWriter;
using test::Fields;
using test::WmfWriter;

/// Steps on a mapping; the result of the last one that has one.
using MappingSteps = std::function<bool(Mapping &)>;
/// Steps on a clip, within a budget; whether the last one changed what clips drawing.
using ClipSteps = std::function<bool(ClipState &, PlaybackBudget &)>;
Q_DECLARE_METATYPE(MappingSteps)
Q_DECLARE_METATYPE(ClipSteps)

class TstGdiState : public QObject
{
    Q_OBJECT

private slots:
    void mapping_data();
    void mapping();
    void wmfMapping_data();
    void wmfMapping();
    void clip_data();
    void clip();
    void playback_data();
    void playback();
    void fillMode_data();
    void fillMode();
};

void TstGdiState::mapping_data()
{
    QTest::addColumn<MappingSteps>("steps");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QPointF>("device"); ///< where the logical point (10, 10) lands

    const auto anisotropic = [](Mapping &m, QSizeF window, QSizeF viewport) {
        m.setMode(MmAnisotropic);
        m.setWindowExt(window);
        m.setViewportExt(viewport);
    };
    QTest::newRow("text mode is one to one") << MappingSteps([](Mapping &) {
        return true;
    }) << true << QPointF(10, 10);
    QTest::newRow("anisotropic with origins") << MappingSteps([&](Mapping &m) {
        anisotropic(m, {100, 100}, {200, -50});
        m.setWindowOrg({10, 0});
        m.setViewportOrg({5, 5});
        return true;
    }) << true << QPointF(5, 0);
    QTest::newRow("offset origins add up") << MappingSteps([](Mapping &m) {
        m.setWindowOrg({4, 4});
        m.offsetWindowOrg({6, 6});
        m.offsetViewportOrg({1, 2});
        return true;
    }) << true << QPointF(1, 2);
    QTest::newRow("isotropic takes the smaller scale, signs kept") << MappingSteps([&](Mapping &m) {
        anisotropic(m, {100, 100}, {-200, -50});
        m.setMode(MmIsotropic);
        return true;
    }) << true << QPointF(-5, -5);
    QTest::newRow("lometric counts y upwards") << MappingSteps([](Mapping &m) {
        m.setMode(MmLoMetric);
        return true;
    }) << true << QPointF(10, -10);
    QTest::newRow("anisotropic after lometric starts from its scale") << MappingSteps([](Mapping &m) {
        m.setMode(MmLoMetric);
        m.setMode(MmAnisotropic);
        return true;
    }) << true << QPointF(10, -10);
    QTest::newRow("a mode out of range is ignored") << MappingSteps([](Mapping &m) {
        m.setMode(MmLoMetric);
        m.setMode(9);
        return true;
    }) << true << QPointF(10, -10);
    QTest::newRow("empty extents are refused") << MappingSteps([&](Mapping &m) {
        anisotropic(m, {2, 2}, {4, 4});
        m.setWindowExt({0, 5});
        m.setViewportExt({5, 0});
        return true;
    }) << true << QPointF(20, 20);
    QTest::newRow("scaled extents") << MappingSteps([&](Mapping &m) {
        anisotropic(m, {100, 100}, {100, 100});
        m.scaleWindowExt(2, 1, 1, 2);
        m.scaleViewportExt(3, 1, 0, 1); // a zero is ignored
        return true;
    }) << true << QPointF(5, 20);
    QTest::newRow("an unusable mapping keeps the last usable one") << MappingSteps([&](Mapping &m) {
        anisotropic(m, {1, 1}, {2, 2});
        m.setViewportExt({1e13, 1e13});
        return m.computed().m11() == 1e13;
    }) << true << QPointF(20, 20);
    QTest::newRow("too large once on the target") << MappingSteps([](Mapping &m) {
        m = Mapping(QPointF(1, 1), QTransform::fromScale(1e6, 1e6));
        m.setMode(MmAnisotropic);
        m.setViewportExt({3, 3});
        m.setViewportExt({1e7, 1e7});
        return true;
    }) << true << QPointF(30, 30);
    QTest::newRow("world transform applies before the page") << MappingSteps([&](Mapping &m) {
        anisotropic(m, {1, 1}, {2, 2});
        return m.setWorld(QTransform::fromTranslate(5, 0));
    }) << true << QPointF(30, 20);
    QTest::newRow("a flat world transform is refused") << MappingSteps([](Mapping &m) {
        const bool first = m.setWorld(QTransform::fromTranslate(1, 1));
        return first && m.setWorld(QTransform(1, 0, 2, 0, 0, 0));
    }) << false << QPointF(11, 11);
    QTest::newRow("modify: xform before the world") << MappingSteps([](Mapping &m) {
        const bool first = m.setWorld(QTransform::fromTranslate(100, 0));
        return first && m.modifyWorld(QTransform::fromScale(2, 2), 2);
    }) << true << QPointF(120, 20);
    QTest::newRow("modify: xform after the world") << MappingSteps([](Mapping &m) {
        const bool first = m.setWorld(QTransform::fromTranslate(100, 0));
        return first && m.modifyWorld(QTransform::fromScale(2, 2), 3);
    }) << true << QPointF(220, 20);
    QTest::newRow("modify: identity") << MappingSteps([](Mapping &m) {
        const bool first = m.setWorld(QTransform::fromTranslate(100, 0));
        return first && m.modifyWorld(QTransform::fromScale(2, 2), 1);
    }) << true << QPointF(10, 10);
    QTest::newRow("modify: unknown mode") << MappingSteps([](Mapping &m) {
        return m.modifyWorld(QTransform::fromScale(2, 2), 5);
    }) << false << QPointF(10, 10);
    QTest::newRow("restore takes the saved fields") << MappingSteps([&](Mapping &m) {
        Mapping saved;
        anisotropic(saved, {1, 1}, {3, 3});
        anisotropic(m, {1, 1}, {2, 2});
        m.restore(saved);
        return m.viewportExt() == QSizeF(3, 3);
    }) << true << QPointF(30, 30);
    QTest::newRow("restore keeps the page when the saved one is unusable") << MappingSteps([&](Mapping &m) {
        Mapping saved;
        anisotropic(saved, {1, 1}, {1e13, 1e13});
        anisotropic(m, {1, 1}, {2, 2});
        m.restore(saved);
        return m.viewportExt() == QSizeF(1e13, 1e13);
    }) << true << QPointF(20, 20);
}

void TstGdiState::mapping()
{
    QFETCH(MappingSteps, steps);
    QFETCH(bool, accepted);
    QFETCH(QPointF, device);

    Mapping m(QPointF(10, 10));
    QCOMPARE(steps(m), accepted);
    QCOMPARE(m.page().map(QPointF(10, 10)), device);
    // the target's transform follows the page
    QCOMPARE(m.full(), m.page() * m.deviceToTarget());
}

void TstGdiState::wmfMapping_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<QList<int>>("words"); ///< as the record stores them: y before x
    QTest::addColumn<bool>("mapping");
    QTest::addColumn<QPointF>("device"); ///< where the logical point (10, 10) lands

    // from a window at (1, 1) twice as large on the viewport at (1, 1): (10, 10) is at (19, 19)
    QTest::newRow("mode") << int(wmf::SetMapMode) << QList<int> {MmLoMetric} << true << QPointF(10, -8);
    QTest::newRow("window origin") << int(wmf::SetWindowOrg) << QList<int> {5, 10} << true << QPointF(1, 11);
    QTest::newRow("viewport origin") << int(wmf::SetViewportOrg) << QList<int> {1, 2} << true << QPointF(20, 19);
    QTest::newRow("window origin moved") << int(wmf::OffsetWindowOrg) << QList<int> {5, 10} << true << QPointF(-1, 9);
    QTest::newRow("viewport origin moved")
        << int(wmf::OffsetViewportOrg) << QList<int> {1, 2} << true << QPointF(21, 20);
    QTest::newRow("window extent") << int(wmf::SetWindowExt) << QList<int> {4, 2} << true << QPointF(10, 5.5);
    QTest::newRow("viewport extent") << int(wmf::SetViewportExt) << QList<int> {4, 2} << true << QPointF(19, 37);
    QTest::newRow("window extent scaled")
        << int(wmf::ScaleWindowExt) << QList<int> {1, 2, 2, 1} << true << QPointF(37, 10);
    QTest::newRow("viewport extent scaled")
        << int(wmf::ScaleViewportExt) << QList<int> {1, 2, 2, 1} << true << QPointF(10, 37);
    QTest::newRow("not a mapping record") << int(wmf::Rectangle) << QList<int> {1, 2, 3, 4} << false << QPointF(19, 19);
}

void TstGdiState::wmfMapping()
{
    QFETCH(int, function);
    QFETCH(QList<int>, words);
    QFETCH(bool, mapping);
    QFETCH(QPointF, device);

    Mapping m(QPointF(10, 10));
    m.setMode(MmAnisotropic);
    m.setWindowOrg({1, 1});
    m.setViewportOrg({1, 1});
    m.setViewportExt({2, 2});
    Fields params;
    for (int w : words)
        params.i16({w});
    const QByteArray bytes = params;
    RecordReader r(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
    QCOMPARE(playWmfMapping(quint16(function), r, m), mapping);
    QCOMPARE(m.page().map(QPointF(10, 10)), device);
}

void TstGdiState::clip_data()
{
    QTest::addColumn<ClipSteps>("steps");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("kind"); ///< the area's: 0 none, 1 rectangle, 2 shape, 3 rectangles
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<QPointF>("inside");
    QTest::addColumn<QPointF>("outside");

    const QRectF visible(0, 0, 100, 100);
    const QTransform page;
    QPainterPath triangle;
    triangle.addPolygon(QPolygonF {QPointF(0, 0), QPointF(40, 0), QPointF(0, 40)});
    triangle.closeSubpath();

    QTest::newRow("no clip") << ClipSteps([](ClipState &, PlaybackBudget &) {
        return false;
    }) << false << 0 << QRectF()
                             << QPointF() << QPointF();
    QTest::newRow("a shape, copied") << ClipSteps([=](ClipState &c, PlaybackBudget &b) {
        return c.combine(triangle, RgnCopy, std::nullopt, visible, b);
    }) << true << 2 << QRectF(0, 0, 40, 40)
                                     << QPointF(5, 5) << QPointF(30, 30);
    QTest::newRow("rectangles intersect as a rectangle") << ClipSteps([=](ClipState &c, PlaybackBudget &b) {
        const bool first = c.intersectRect(QRectF(60, 60, -60, -60), page, visible, b);
        return first && c.intersectRect(QRectF(30, 30, 60, 60), page, visible, b);
    }) << true << 1 << QRectF(30, 30, 30, 30) << QPointF(40, 40)
                                                         << QPointF(20, 20);
    QTest::newRow("a rectangle turned by the page is a shape") << ClipSteps([=](ClipState &c, PlaybackBudget &b) {
        QTransform turned;
        turned.rotate(45);
        return c.intersectRect(QRectF(0, 0, 40, 40), turned, visible, b);
    }) << true << 2 << QRectF(0, 0, 28.3, 56.6) << QPointF(5, 20)
                                                               << QPointF(20, 5);
    QTest::newRow("excluded from no clip") << ClipSteps([=](ClipState &c, PlaybackBudget &b) {
        return c.excludeRect(QRectF(0, 0, 50, 100), page, visible, b);
    }) << true << 3 << QRectF(50, 0, 50, 100)
                                           << QPointF(60, 10) << QPointF(40, 10);
    QTest::newRow("or") << ClipSteps([=](ClipState &c, PlaybackBudget &b) {
        const bool first = c.combine(boxPath(QRectF(0, 0, 10, 10)), RgnCopy, QRectF(0, 0, 10, 10), visible, b);
        return first && c.combine(boxPath(QRectF(20, 20, 10, 10)), RgnOr, std::nullopt, visible, b);
    }) << true << 3 << QRectF(0, 0, 30, 30)
                        << QPointF(25, 25) << QPointF(15, 15);
    QTest::newRow("xor") << ClipSteps([=](ClipState &c, PlaybackBudget &b) {
        const bool first = c.combine(boxPath(QRectF(0, 0, 20, 20)), RgnCopy, std::nullopt, visible, b);
        return first && c.combine(boxPath(QRectF(10, 10, 20, 20)), RgnXor, std::nullopt, visible, b);
    }) << true << 3 << QRectF(0, 0, 30, 30)
                         << QPointF(5, 5) << QPointF(15, 15);
    QTest::newRow("copying no region removes the clip") << ClipSteps([=](ClipState &c, PlaybackBudget &b) {
        const bool first = c.intersectRect(QRectF(0, 0, 10, 10), page, visible, b);
        return first && c.select(nullptr, RgnCopy, visible, b);
    }) << true << 0 << QRectF() << QPointF() << QPointF();
    QTest::newRow("and with no region does nothing") << ClipSteps([=](ClipState &c, PlaybackBudget &b) {
        const bool first = c.intersectRect(QRectF(0, 0, 10, 10), page, visible, b);
        return first && c.select(nullptr, RgnAnd, visible, b);
    }) << false << 1 << QRectF(0, 0, 10, 10) << QPointF(5, 5)
                                                     << QPointF(15, 15);
    QTest::newRow("offset") << ClipSteps([=](ClipState &c, PlaybackBudget &b) {
        const bool first = c.intersectRect(QRectF(0, 0, 10, 10), page, visible, b);
        return first && c.offset(QPointF(5, 5), b);
    }) << true << 1 << QRectF(5, 5, 10, 10)
                            << QPointF(12, 12) << QPointF(2, 2);
    QTest::newRow("offset of no clip") << ClipSteps([](ClipState &c, PlaybackBudget &b) {
        return c.offset(QPointF(5, 5), b);
    }) << false << 0 << QRectF() << QPointF()
                                       << QPointF();
    QTest::newRow("the meta region stays when the clip goes") << ClipSteps([=](ClipState &c, PlaybackBudget &b) {
        const bool first = c.intersectRect(QRectF(0, 0, 50, 50), page, visible, b);
        const bool meta = c.setMetaRegion(b);
        return first && meta && c.select(nullptr, RgnCopy, visible, b) && !c.clip().active;
    }) << true << 1 << QRectF(0, 0, 50, 50) << QPointF(40, 40) << QPointF(60, 60);
    QTest::newRow("clip within the meta region") << ClipSteps([=](ClipState &c, PlaybackBudget &b) {
        const bool first = c.intersectRect(QRectF(0, 0, 50, 50), page, visible, b);
        const bool meta = c.setMetaRegion(b);
        return first && meta && c.intersectRect(QRectF(25, 25, 50, 50), page, visible, b);
    }) << true << 1 << QRectF(25, 25, 25, 25) << QPointF(40, 40)
                                                 << QPointF(60, 60);
    QTest::newRow("a meta region needs a clip") << ClipSteps([](ClipState &c, PlaybackBudget &b) {
        return c.setMetaRegion(b);
    }) << false << 0 << QRectF() << QPointF() << QPointF();
    // With no work to spend, shapes cannot be combined exactly: their boxes stand in.
    QTest::newRow("no budget: boxes stand in") << ClipSteps([=](ClipState &c, PlaybackBudget &) {
        PlaybackBudget none(maxPlaybackMilliseconds, 0);
        const bool first = c.combine(triangle, RgnCopy, std::nullopt, visible, none);
        return first && c.combine(triangle.translated(20, 20), RgnAnd, std::nullopt, visible, none);
    }) << true << 2 << QRectF(20, 20, 20, 20) << QPointF(35, 35)
                                               << QPointF(10, 10);
}

void TstGdiState::clip()
{
    QFETCH(ClipSteps, steps);
    QFETCH(bool, changed);
    QFETCH(int, kind);
    QFETCH(QRectF, bounds);
    QFETCH(QPointF, inside);
    QFETCH(QPointF, outside);

    ClipState c;
    PlaybackBudget budget;
    QCOMPARE(steps(c, budget), changed);
    const ClipState::Area area = c.area(budget);
    QCOMPARE(int(area.index()), kind);
    if (kind == 0)
        return;
    QPainterPath shape;
    if (kind == 1)
        shape = boxPath(std::get<QRectF>(area));
    else if (kind == 2)
        shape = std::get<QPainterPath>(area);
    else
        shape.addRegion(std::get<QRegion>(area));
    const QRectF box = shape.simplified().boundingRect();
    QVERIFY2(std::abs(box.left() - bounds.left()) < 0.1 && std::abs(box.top() - bounds.top()) < 0.1
            && std::abs(box.width() - bounds.width()) < 0.1 && std::abs(box.height() - bounds.height()) < 0.1,
        qPrintable(
            QStringLiteral("bounds %1,%2 %3x%4").arg(box.left()).arg(box.top()).arg(box.width()).arg(box.height())));
    QVERIFY(shape.contains(inside));
    QVERIFY(!shape.contains(outside));
}

void TstGdiState::playback_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("work"); ///< the budget's
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("truncated");
    QTest::addColumn<qint64>("damaged");

    const auto emf = [] {
        EmfWriter w;
        w.brush(1, Qt::red).rect(QRect(0, 0, 1000, 1000));
        return w;
    };
    QTest::newRow("emf, whole") << emf().finish() << maxPlaybackWork << false << false << qint64(0);
    // counts for a polygon of fifty points, and no points
    const QByteArray noPoints = Fields().i32({0, 0, 0, 0, 1, 50, 50});
    QTest::newRow("emf, damaged records left out") << emf()
                                                          .record(metafile::emf::PolyPolygon, noPoints)
                                                          .record(metafile::emf::CreatePen, {70000, 0, 1, 0, 0})
                                                          .rect(QRect(0, 0, 1000, 1000))
                                                          .finish()
                                                   << maxPlaybackWork << false << false << qint64(2);
    QTest::newRow("emf, cut short") << emf().finish().chopped(20) << maxPlaybackWork << false << true << qint64(0);
    QTest::newRow("emf, no budget") << emf().finish() << qint64(0) << true << false << qint64(0);
    WmfWriter wmf;
    wmf.placeable(QRect(0, 0, 100, 100), 100).window(QRect(0, 0, 100, 100));
    wmf.brush(Qt::red).record(metafile::wmf::PolyPolygon, {1, 50, 10, 10}).rect(QRect(0, 0, 100, 100));
    QTest::newRow("wmf, damaged record left out") << wmf.finish() << maxPlaybackWork << false << false << qint64(1);
}

void TstGdiState::playback()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, work);
    QFETCH(bool, stopped);
    QFETCH(bool, truncated);
    QFETCH(qint64, damaged);

    const auto parsed = parseMetafile(file);
    QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
    QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    PlaybackBudget budget(maxPlaybackMilliseconds, work);
    const Playback playback = playMetafile(*parsed, painter, QRectF(0, 0, 50, 50), budget);
    painter.end();
    QCOMPARE(playback.stopped, stopped);
    QCOMPARE(budget.stopped(), stopped);
    QCOMPARE(playback.truncated, truncated);
    QCOMPARE(playback.complete(), !stopped && !truncated);
    QCOMPARE(playback.damaged, damaged);
    // the records around the damaged ones still drew
    if (!stopped)
        QCOMPARE(image.pixelColor(25, 25), QColor(Qt::red));
}

void TstGdiState::fillMode_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QColor>("centre"); ///< of a five-pointed star drawn as one polygon

    const QList<QPoint> star {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    for (int mode : {1, 2}) {
        const QColor centre = mode == 2 ? QColor(Qt::red) : QColor(Qt::white);
        WmfWriter wmf;
        wmf.placeable(QRect(0, 0, 100, 100), 100).window(QRect(0, 0, 100, 100)).brush(Qt::red).noPen();
        Fields points;
        points.i16({int(star.size())});
        for (QPoint p : star)
            points.i16({p.x(), p.y()});
        wmf.record(metafile::wmf::SetPolyFillMode, {mode}).record(metafile::wmf::Polygon, points);
        QTest::addRow("wmf, mode %d", mode) << wmf.finish() << centre;

        EmfWriter emf;
        emf.brush(1, Qt::red).noPen().record(metafile::emf::SetPolyFillMode, {mode});
        Fields emfPoints;
        emfPoints.i32({0, 0, 1000, 1000, star.size()});
        for (QPoint p : star)
            emfPoints.i16({p.x() * 10, p.y() * 10});
        emf.record(metafile::emf::Polygon16, emfPoints);
        QTest::addRow("emf, mode %d", mode) << emf.finish() << centre;
    }
}

void TstGdiState::fillMode()
{
    QFETCH(QByteArray, file);
    QFETCH(QColor, centre);

    const auto parsed = parseMetafile(file);
    QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
    const auto image = renderMetafile(*parsed, {100, 100}, {0, 0, 100, 100});
    QVERIFY(image.ok());
    QCOMPARE(image.value().pixelColor(50, 50), centre);
    QCOMPARE(image.value().pixelColor(50, 20), QColor(Qt::red)); // a point of the star
}

QTEST_MAIN(TstGdiState)
#include "tst_gdi_state.moc"

// Lines, shapes and the path bracket, in logical units.
#include "platform/metafile/costs.h"
#include "platform/metafile/gdi_context.h"
#include "platform/metafile/record_types.h"

#include <QLineF>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace lumbrix::metafile {

using namespace gdi;

namespace {

/// How many lines `path` becomes once its curves are flattened where `toPixels` maps it:
/// each curve a few, more the longer it is. `curves` tells whether it has any.
qint64 flattenedLines(const QPainterPath &path, const QTransform &toPixels, bool *curves = nullptr)
{
    qint64 lines = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element &e = path.elementAt(i);
        if (e.isCurveTo() && i > 0 && i + 2 < path.elementCount()) {
            const QPointF a = toPixels.map(QPointF(path.elementAt(i - 1)));
            const QPointF c1 = toPixels.map(QPointF(e)), b = toPixels.map(QPointF(path.elementAt(i + 2)));
            const double length = std::hypot(b.x() - a.x(), b.y() - a.y()) + std::hypot(c1.x() - a.x(), c1.y() - a.y());
            lines += qint64(std::clamp(std::sqrt(std::isfinite(length) ? length : 0.0), 1.0, 512.0));
            if (curves)
                *curves = true;
            i += 2;
        } else {
            ++lines;
        }
    }
    return lines;
}

} // namespace

bool GdiContext::growPath(qint64 elements)
{
    if (m_pathDropped)
        return false;
    if (elements > maxPathElements - m_pathElements || !m_budget.spend(elements * cost::pathElement)) {
        m_path = QPainterPath();
        m_pathElements = 0;
        m_pathDropped = true;
        return false;
    }
    m_pathElements += elements;
    return true;
}

void GdiContext::addToPath(const QPainterPath &logical)
{
    if (growPath(logical.elementCount()))
        m_path.addPath(page().map(logical));
}

void GdiContext::drawShape(const QPainterPath &logical, bool stroke, bool fill)
{
    if (recording()) {
        addToPath(logical);
        return;
    }
    if (!prepare(stroke, fill, full()) || !afford(logical))
        return;
    QPainterPath path = logical;
    path.setFillRule(m_s.winding ? Qt::WindingFill : Qt::OddEvenFill);
    if (!paintCut(path))
        m_painter.drawPath(path);
}

QRectF GdiContext::insideFrame(const QRectF &box) const
{
    QRectF r = box.normalized();
    if ((m_s.pen.style & PsStyleMask) == PsInsideFrame && m_s.pen.width > 1) {
        const double half = std::min({m_s.pen.width / 2, r.width() / 2, r.height() / 2});
        r.adjust(half, half, -half, -half);
    }
    return r;
}

void GdiContext::moveTo(QPointF p)
{
    m_s.position = p;
    if (recording() && growPath(1))
        m_path.moveTo(page().map(p));
}

void GdiContext::lineTo(QPointF p)
{
    if (recording()) {
        const bool start = m_path.elementCount() == 0;
        if (growPath(start ? 2 : 1)) {
            if (start)
                m_path.moveTo(page().map(m_s.position));
            m_path.lineTo(page().map(p));
        }
    } else if (const QPolygonF line {m_s.position, p}; prepare(true, false, full()) && afford(line, false)) {
        if (!paintCut(line, false))
            m_painter.drawLine(QLineF(m_s.position, p));
    }
    m_s.position = p;
}

void GdiContext::polyline(const QPolygonF &points)
{
    if (points.size() < 2)
        return;
    if (recording()) {
        QPainterPath path;
        path.addPolygon(points);
        addToPath(path);
    } else if (prepare(true, false, full()) && afford(points, false) && !paintCut(points, false)) {
        m_painter.drawPolyline(points);
    }
}

void GdiContext::polylineTo(const QPolygonF &points)
{
    if (points.isEmpty())
        return;
    if (recording()) {
        const bool start = m_path.elementCount() == 0;
        if (growPath(points.size() + (start ? 1 : 0))) {
            if (start)
                m_path.moveTo(page().map(m_s.position));
            for (qsizetype i = 0; i < points.size(); ++i) {
                if (i % 65536 == 65535 && expired())
                    break;
                m_path.lineTo(page().map(points[i]));
            }
        }
        m_s.position = points.last();
        return;
    }
    QPolygonF all;
    all.reserve(points.size() + 1);
    all << m_s.position << points;
    polyline(all);
    m_s.position = points.last();
}

void GdiContext::polygon(const QPolygonF &points)
{
    if (points.size() < 2)
        return;
    if (recording()) {
        QPainterPath path;
        path.addPolygon(points);
        path.closeSubpath();
        addToPath(path);
    } else if (prepare(true, true, full()) && afford(points, true) && !paintCut(points, true)) {
        m_painter.drawPolygon(points, m_s.winding ? Qt::WindingFill : Qt::OddEvenFill);
    }
}

void GdiContext::polyPolygon(const std::vector<QPolygonF> &polygons)
{
    qint64 points = 0;
    for (const QPolygonF &p : polygons)
        points += p.size() + 1;
    if (!m_budget.spend(points * cost::point, points * cost::elementBytes))
        return;
    QPainterPath path;
    for (const QPolygonF &p : polygons) {
        path.addPolygon(p);
        path.closeSubpath();
    }
    drawShape(path, true, true);
}

void GdiContext::polyPolyline(const std::vector<QPolygonF> &polylines)
{
    for (const QPolygonF &p : polylines)
        polyline(p);
}

bool GdiContext::mayDraw(qint64 points)
{
    if (recording()) {
        // a bracket that cannot hold them all is dropped now
        if (!m_pathDropped && points > maxPathElements - m_pathElements)
            return growPath(points);
        return !m_pathDropped;
    }
    return m_budget.affordable(points * cost::drawnPoint);
}

void GdiContext::polyBezier(const QPolygonF &points, bool fromCurrent)
{
    if (recording() && !growPath(points.size() + 1)) {
        if (fromCurrent && !points.isEmpty())
            m_s.position = points.last();
        return;
    }
    if (!m_budget.spend(points.size() * cost::point, points.size() * cost::elementBytes))
        return;
    QPainterPath path;
    qsizetype i = 0;
    if (fromCurrent) {
        path.moveTo(m_s.position);
    } else {
        if (points.isEmpty())
            return;
        path.moveTo(points[0]);
        i = 1;
    }
    for (int curves = 1; i + 2 < points.size(); i += 3, ++curves) {
        if (curves % 16384 == 0 && expired())
            return;
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    }
    if (fromCurrent)
        m_s.position = path.currentPosition();
    if (recording()) {
        // room for these elements was made above
        path = page().map(path);
        if (fromCurrent && m_path.elementCount() > 0) {
            for (int e = 1; e + 2 < path.elementCount(); e += 3)
                m_path.cubicTo(path.elementAt(e), path.elementAt(e + 1), path.elementAt(e + 2));
        } else {
            m_path.addPath(path);
        }
        return;
    }
    drawShape(path, true, false);
}

void GdiContext::polyDraw(const QPolygonF &points, const QByteArray &types)
{
    // PT_MOVETO 6, PT_LINETO 2, PT_BEZIERTO 4, PT_CLOSEFIGURE 1
    if (!m_budget.spend(points.size() * cost::point, points.size() * 2 * cost::elementBytes))
        return;
    QPainterPath path;
    path.moveTo(m_s.position);
    for (qsizetype i = 0; i < points.size() && i < types.size(); ++i) {
        if (i % 65536 == 65535 && expired())
            return;
        const int t = uchar(types[i]) & ~1;
        if (t == 6) {
            path.moveTo(points[i]);
        } else if (t == 4 && i + 2 < points.size()) {
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            i += 2;
        } else {
            path.lineTo(points[i]);
        }
        if ((uchar(types[std::min(i, types.size() - 1)]) & 1) != 0)
            path.closeSubpath();
    }
    m_s.position = path.currentPosition();
    drawShape(path, true, false);
}

void GdiContext::rectangle(const QRectF &box)
{
    const QRectF r = insideFrame(box);
    if (recording()) {
        QPainterPath path;
        path.addRect(r);
        addToPath(path);
    } else {
        // Upright rectangles with a plain brush are drawn in target pixels, without
        // antialiasing: crisp edges, and Qt's fastest way.
        const int style = m_s.brush.style;
        static const QTransform identity;
        const bool plain = full().type() <= QTransform::TxScale && (style == BsSolid || style == BsNull);
        const QRectF shown = full().mapRect(r);
        if (!prepare(true, true, full(), plain ? &identity : nullptr))
            return;
        const QPen &pen = m_painter.pen();
        const bool pixels = plain && pen.style() == Qt::SolidLine && pen.widthF() == 1 && m_s.rop2 == R2CopyPen;
        const QRectF area = shown & m_visibleTarget;
        if (pixels ? !m_budget.spend(5 * cost::plainFill + qint64(area.width() * area.height()) * cost::areaPixel)
                   : !afford(QPolygonF(plain ? shown : r), true))
            return;
        if (!plain) {
            if (!paintCut(QPolygonF(r), true))
                m_painter.drawRect(r);
            return;
        }
        if (pixels) {
            // A one-pixel frame and its inside, as whole pixels: Qt fills rectangles
            // several times faster than it strokes them.
            // Edges far outside any picture are pulled in, to stay within whole-pixel range.
            const auto pixel = [](double v) {
                return int(std::round(std::clamp(v, -double(1 << 24), double(1 << 24))));
            };
            const QRect px(QPoint(pixel(shown.left()), pixel(shown.top())),
                QPoint(pixel(shown.right()) - 1, pixel(shown.bottom()) - 1));
            if (px.isEmpty())
                return;
            if (m_painter.brush().style() == Qt::SolidPattern)
                m_painter.fillRect(px.adjusted(1, 1, -1, -1), m_painter.brush().color());
            const QColor c = pen.color();
            m_painter.fillRect(QRect(px.left(), px.top(), px.width(), 1), c);
            m_painter.fillRect(QRect(px.left(), px.bottom(), px.width(), 1), c);
            m_painter.fillRect(QRect(px.left(), px.top(), 1, px.height()), c);
            m_painter.fillRect(QRect(px.right(), px.top(), 1, px.height()), c);
            return;
        }
        m_painter.drawRect(shown);
    }
}

void GdiContext::roundRect(const QRectF &box, QSizeF corner)
{
    QPainterPath path;
    const QRectF r = insideFrame(box);
    path.addRoundedRect(r,
        std::min(std::abs(corner.width()) / 2, r.width() / 2),
        std::min(std::abs(corner.height()) / 2, r.height() / 2));
    drawShape(path, true, true);
}

void GdiContext::ellipse(const QRectF &box)
{
    const QRectF r = insideFrame(box);
    if (recording()) {
        QPainterPath path;
        path.addEllipse(r);
        addToPath(path);
    } else if (prepare(true, true, full()) && afford(QPolygonF(r), true)) {
        QPainterPath outline;
        outline.addEllipse(r);
        if (!paintCut(outline))
            m_painter.drawEllipse(r);
    }
}

QPainterPath GdiContext::arcPath(ArcKind kind, const QRectF &box, QPointF start, QPointF end) const
{
    const QRectF r = insideFrame(box);
    const QPointF c = r.center();
    const double rx = std::max(r.width() / 2, 1e-9), ry = std::max(r.height() / 2, 1e-9);
    // Angles as QPainterPath counts them: counter-clockwise with y pointing down.
    const auto angle = [&](QPointF p) {
        return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / M_PI;
    };
    const double a0 = angle(start);
    const double a1 = angle(end);
    // GDI turns counter-clockwise as seen on the device; a mapping that flips the picture
    // flips the direction in logical units.
    const bool flipped = page().determinant() < 0;
    const bool positive = m_s.clockwise == flipped;
    double sweep = positive ? a1 - a0 : a0 - a1;
    while (sweep <= 0)
        sweep += 360;
    while (sweep > 360)
        sweep -= 360;
    if (!positive)
        sweep = -sweep;
    QPainterPath path;
    if (kind == ArcKind::Pie) {
        path.moveTo(c);
        path.arcTo(r, a0, sweep);
        path.closeSubpath();
    } else if (kind == ArcKind::ArcTo) {
        path.moveTo(m_s.position);
        QPainterPath arc;
        arc.arcMoveTo(r, a0);
        path.lineTo(arc.currentPosition());
        path.arcTo(r, a0, sweep);
    } else {
        path.arcMoveTo(r, a0);
        path.arcTo(r, a0, sweep);
        if (kind == ArcKind::Chord)
            path.closeSubpath();
    }
    return path;
}

void GdiContext::arc(ArcKind kind, const QRectF &box, QPointF start, QPointF end)
{
    const QPainterPath path = arcPath(kind, box, start, end);
    if (kind == ArcKind::ArcTo)
        m_s.position = path.currentPosition();
    drawShape(path, true, kind == ArcKind::Chord || kind == ArcKind::Pie);
}

void GdiContext::angleArc(QPointF center, double radius, double startDegrees, double sweepDegrees)
{
    if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees) || !std::isfinite(radius))
        return;
    sweepDegrees = std::clamp(sweepDegrees, -3600.0, 3600.0);
    const QRectF r(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    path.moveTo(m_s.position);
    QPainterPath arc;
    // the angles count counter-clockwise in logical units with y upwards
    const double sign = page().determinant() < 0 ? 1 : -1;
    arc.arcMoveTo(r, -sign * startDegrees);
    path.lineTo(arc.currentPosition());
    path.arcTo(r, -sign * startDegrees, -sign * sweepDegrees);
    m_s.position = path.currentPosition();
    drawShape(path, true, false);
}

void GdiContext::setPixel(QPointF p, const QColor &color)
{
    if (recording() || !m_budget.spend(cost::plainFill))
        return;
    applyClip();
    setPainterTransform(m_deviceToTarget);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QPointF d = page().map(p);
    m_painter.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), color);
}

// ---------------------------------------------------------------------------------------------
// paths

void GdiContext::beginPath()
{
    m_recording = true;
    m_path = QPainterPath();
    m_pathElements = 0;
    m_pathDropped = false;
}

void GdiContext::endPath()
{
    m_recording = false;
}

void GdiContext::closeFigure()
{
    if (recording() && growPath(1))
        m_path.closeSubpath();
}

void GdiContext::abortPath()
{
    m_recording = false;
    m_path = QPainterPath();
    m_pathElements = 0;
    m_pathDropped = false;
}

void GdiContext::strokePath()
{
    m_recording = false;
    if (prepare(true, false, m_deviceToTarget)) {
        // the pen's width stays in logical units
        m_painter.setPen(qtPen(full()));
        if (afford(m_path) && !paintCut(m_path))
            m_painter.drawPath(m_path);
    }
    abortPath();
}

void GdiContext::fillPath()
{
    m_recording = false;
    if (prepare(false, true, m_deviceToTarget) && afford(m_path)) {
        m_path.setFillRule(m_s.winding ? Qt::WindingFill : Qt::OddEvenFill);
        if (!paintCut(m_path))
            m_painter.drawPath(m_path);
    }
    abortPath();
}

void GdiContext::strokeAndFillPath()
{
    m_recording = false;
    if (prepare(true, true, m_deviceToTarget)) {
        m_painter.setPen(qtPen(full()));
        m_path.setFillRule(m_s.winding ? Qt::WindingFill : Qt::OddEvenFill);
        if (afford(m_path) && !paintCut(m_path))
            m_painter.drawPath(m_path);
    }
    abortPath();
}

void GdiContext::selectClipPath(int mode)
{
    m_recording = false;
    QPainterPath clip = clipLines(m_path);
    clip.setFillRule(m_s.winding ? Qt::WindingFill : Qt::OddEvenFill);
    // Simplifying costs more than linear time in the edges that cross: a path the budget
    // cannot simplify is taken as it is, which its fill rule clips by just the same.
    combineClip(affordCombining(clip, QPainterPath(), m_budget) ? clip.simplified() : clip, mode);
    abortPath();
}

QPainterPath GdiContext::clipLines(const QPainterPath &device)
{
    // Qt's boolean operations on shapes subdivide curves that lie on one another without end
    // (until the stack runs out): a clip, which they combine, is kept as lines, flattened as
    // finely as it is drawn. Each curve becomes a few lines, more the longer it is; where the
    // budget cannot pay for them, the path's bounding box stands in.
    bool curves = false;
    const qint64 lines = flattenedLines(device, m_deviceToTarget, &curves);
    if (!curves)
        return device;
    bool invertible = false;
    const QTransform back = m_deviceToTarget.inverted(&invertible);
    QPainterPath flat;
    if (!invertible || lines > maxPathElements
        || !m_budget.spend(lines * cost::pathElement, lines * cost::elementBytes * 2)) {
        flat.addRect(device.boundingRect());
        return flat;
    }
    for (const QPolygonF &figure : device.toSubpathPolygons(m_deviceToTarget)) {
        flat.addPolygon(back.map(figure));
        flat.closeSubpath();
    }
    return flat;
}

void GdiContext::flattenPath()
{
    if (m_path.isEmpty())
        return;
    // A path that would grow past what a bracket may hold is left as it is.
    const qint64 lines = flattenedLines(m_path, QTransform());
    if (lines > maxPathElements || !m_budget.spend(lines * cost::pathElement, lines * cost::elementBytes * 2))
        return;
    QPainterPath flat;
    for (const QPolygonF &p : m_path.toSubpathPolygons())
        flat.addPolygon(p);
    m_path = flat;
    m_pathElements = m_path.elementCount();
}

void GdiContext::widenPath()
{
    if (m_path.isEmpty())
        return;
    // Widening flattens the path's curves where it lies, in device units, and makes several
    // elements of each line: a path that would grow past what a bracket may hold, or that the
    // budget cannot pay for, is left as it is. A curve magnified a hundred thousand times
    // becomes hundreds of lines.
    const qint64 lines = flattenedLines(m_path, QTransform());
    const qint64 widened = lines * cost::widenedGrowth;
    if (widened > maxPathElements || !m_budget.spend(lines * cost::widenedElement, widened * cost::elementBytes * 2))
        return;
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(1.0, std::min(m_s.pen.width * std::sqrt(std::abs(page().determinant())), 1e6)));
    m_path = stroker.createStroke(m_path);
    m_pathElements = m_path.elementCount();
}

} // namespace lumbrix::metafile

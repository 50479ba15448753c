// Setting the painter up for drawing with the selected objects: pens, brushes, patterns, the
// clip, and what the budget pays for each shape.
#include "platform/metafile/costs.h"
#include "platform/metafile/cut_to_view.h"
#include "platform/metafile/gdi_context.h"
#include "platform/metafile/record_types.h"

#include <algorithm>
#include <cmath>

namespace lumbrix::metafile {

using namespace gdi;

namespace {

/// Pens wider than this many target pixels are drawn at this width.
constexpr double maxPenPixels = 10000;

QPainter::CompositionMode rop2Mode(int rop)
{
    switch (rop) {
    case 2:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case 3:
        return QPainter::RasterOp_NotSourceAndDestination;
    case 4:
        return QPainter::RasterOp_NotSource;
    case 5:
        return QPainter::RasterOp_SourceAndNotDestination;
    case 6:
        return QPainter::RasterOp_NotDestination;
    case 7:
        return QPainter::RasterOp_SourceXorDestination;
    case 8:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case 9:
        return QPainter::RasterOp_SourceAndDestination;
    case 10:
        return QPainter::RasterOp_NotSourceXorDestination;
    case 12:
        return QPainter::RasterOp_NotSourceOrDestination;
    case 14:
        return QPainter::RasterOp_SourceOrNotDestination;
    case 15:
        return QPainter::RasterOp_SourceOrDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

/// A hatch tile of `size` target pixels with one-pixel lines.
QImage hatchTile(int hatch, int size, const QColor &color, const QColor &background)
{
    QImage tile(size, size, QImage::Format_ARGB32_Premultiplied);
    tile.fill(background);
    QPainter p(&tile);
    p.setPen(QPen(color, 1));
    const int n = size - 1;
    const bool horizontal = hatch == 0 || hatch == 4;
    const bool vertical = hatch == 1 || hatch == 4;
    const bool forward = hatch == 2 || hatch == 5; // top-left to bottom-right
    const bool backward = hatch == 3 || hatch == 5;
    if (horizontal)
        p.drawLine(0, n / 2, n, n / 2);
    if (vertical)
        p.drawLine(n / 2, 0, n / 2, n);
    if (forward)
        p.drawLine(0, 0, n, n);
    if (backward)
        p.drawLine(0, n, n, 0);
    return tile;
}

} // namespace
QPen GdiContext::qtPen(const QTransform &transform)
{
    const double scaleKey = transform.determinant();
    if (m_lastPen.scale == scaleKey && m_lastPen.pen == m_s.pen)
        return m_lastPen.qt;
    m_lastPen = {m_s.pen, scaleKey, makePen(transform)};
    return m_lastPen.qt;
}

QPen GdiContext::makePen(const QTransform &transform) const
{
    const Pen &p = m_s.pen;
    const int style = p.style & PsStyleMask;
    if (style == PsNull)
        return QPen(Qt::NoPen);
    const double scale = std::sqrt(std::abs(transform.determinant()));
    // Pens are stroked in target pixels: a cosmetic pen is one pixel wide at any scale (one
    // logical pixel of a high-density target), a geometric one scales with the mapping, and
    // nothing is thinner than a pixel.
    const QPaintDevice *device = m_painter.device();
    const double unit = std::max(1.0, device ? device->devicePixelRatioF() : 1.0);
    const double width = std::clamp(p.cosmetic() ? unit : p.width * scale, 1.0, maxPenPixels);
    QPen pen(p.color, width);
    pen.setCosmetic(true);
    pen.setMiterLimit(5); // GDI's limit of 10 counts in half widths
    switch (p.style & PsEndcapMask) {
    case PsEndcapSquare:
        pen.setCapStyle(Qt::SquareCap);
        break;
    case PsEndcapFlat:
        pen.setCapStyle(Qt::FlatCap);
        break;
    default:
        pen.setCapStyle(Qt::RoundCap);
    }
    switch (p.style & PsJoinMask) {
    case PsJoinBevel:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case PsJoinMiter:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        pen.setJoinStyle(Qt::RoundJoin);
    }

    // A plain pen wider than one unit is drawn solid, as GDI does.
    const bool geometric = (p.style & PsGeometric) != 0;
    if (!geometric && p.width > 1)
        return pen;
    QList<qreal> pattern;
    // Thin pens count their dashes in device units, geometric ones in pen widths.
    const bool cosmetic = p.cosmetic() || !geometric;
    const double step = cosmetic ? unit / width : 1.0;
    switch (style) {
    case PsDash:
        pattern = cosmetic ? QList<qreal> {18, 6} : QList<qreal> {3, 1};
        break;
    case PsDot:
        pattern = cosmetic ? QList<qreal> {3, 3} : QList<qreal> {1, 1};
        break;
    case PsDashDot:
        pattern = cosmetic ? QList<qreal> {9, 6, 3, 6} : QList<qreal> {3, 1, 1, 1};
        break;
    case PsDashDotDot:
        pattern = cosmetic ? QList<qreal> {9, 3, 3, 3, 3, 3} : QList<qreal> {3, 1, 1, 1, 1, 1};
        break;
    case PsAlternate:
        pattern = {1, 1};
        break;
    case PsUserStyle:
        for (qreal d : p.dashes)
            pattern.append(cosmetic ? d : d * scale / width);
        if (pattern.size() % 2)
            pattern += pattern;
        break;
    default:
        return pen;
    }
    double total = 0;
    for (qreal &d : pattern) {
        d = std::clamp(d * step, 0.0, 1e4);
        total += d;
    }
    if (total > 0.5 && pattern.size() <= 64)
        pen.setDashPattern(pattern);
    return pen;
}

QBrush GdiContext::solidBrush(const QColor &color)
{
    if (m_lastBrush.color() != color || m_lastBrush.style() != Qt::SolidPattern)
        m_lastBrush = QBrush(color);
    return m_lastBrush;
}

QBrush GdiContext::qtBrush(const Brush &b) const
{
    switch (b.style) {
    case BsNull:
        return QBrush(Qt::NoBrush);
    case BsHatched: {
        // Styles 6 to 11 are solid: the brush's colour, the text colour or the background
        // colour as they are when the brush paints (the dithered ones as solid).
        if (b.hatch == 8 || b.hatch == 9)
            return QBrush(m_s.textColor);
        if (b.hatch == 10 || b.hatch == 11)
            return QBrush(m_s.bkColor);
        if (b.hatch < 0 || b.hatch > 5)
            return QBrush(b.color);
        const double deviceScale = std::sqrt(std::abs(m_deviceToTarget.determinant()));
        const int size = std::clamp(int(std::lround(8 * std::max(1.0, deviceScale))), 4, 256);
        QBrush brush(hatchTile(b.hatch, size, b.color, m_s.bkOpaque ? m_s.bkColor : QColor(Qt::transparent)));
        // in target pixels, whatever the painter's transform
        brush.setTransform(m_painter.transform().inverted());
        return brush;
    }
    case BsPattern:
    case BsDibPattern:
    case BsDibPatternPt: {
        if (!b.pattern)
            return QBrush(b.color);
        makePattern(*b.pattern);
        switch (b.pattern->made) {
        case Pattern::Made::Tile: {
            QBrush brush(b.pattern->image);
            // one pattern pixel to a device unit
            brush.setTransform(m_deviceToTarget * m_painter.transform().inverted());
            return brush;
        }
        case Pattern::Made::Picture: {
            QBrush brush(b.pattern->image);
            brush.setTransform(m_painter.transform().inverted());
            return brush;
        }
        case Pattern::Made::Empty:
            return QBrush(Qt::NoBrush);
        default:
            return QBrush(b.color);
        }
    }
    default:
        return QBrush(b.color);
    }
}

void GdiContext::makePattern(const Pattern &p) const
{
    if (p.made != Pattern::Made::NotYet)
        return;
    // Left out when the budget cannot pay for it: the brush then paints nothing.
    p.made = Pattern::Made::Empty;
    const auto cost = dibCost(p.info, p.infoSize, p.bits, p.bitsSize);
    if (!cost) {
        p.made = Pattern::Made::Damaged;
        return;
    }
    if (!m_budget.spend(cost->pixels * cost::decodedPixel, cost->bytes))
        return;
    Dib tile = decodeDib(p.info, p.infoSize, p.bits, p.bitsSize, false, &m_budget);
    if (tile.size.isEmpty()) {
        p.made = Pattern::Made::Damaged;
        return;
    }
    if (tile.isNull())
        return; // the file holds none of its rows
    if (p.mono) {
        tile.rows = tile.rows.convertToFormat(QImage::Format_Mono);
        tile.rows.setColor(0, p.mono->first);
        tile.rows.setColor(1, p.mono->second);
    }
    const qint64 tilePixels = qint64(tile.size.width()) * tile.size.height();
    if (tilePixels <= maxPatternPixels) {
        if (!(p.kept = m_budget.keep(tilePixels * 4)))
            return;
        if (tile.rows.size() == tile.size) {
            p.image = tile.rows;
        } else {
            // rows the file does not hold are transparent
            p.image = QImage(tile.size, QImage::Format_ARGB32_Premultiplied);
            p.image.fill(Qt::transparent);
            QPainter(&p.image).drawImage(QPointF(0, tile.top), tile.rows);
        }
        p.made = Pattern::Made::Tile;
        return;
    }
    // A tile larger than any real pattern is drawn once over the part of the picture that
    // shows, at the size it shows: kept as that, not at its own size.
    const double w = tile.size.width(), h = tile.size.height();
    const QRectF v = m_visibleDevice;
    const double columns = std::floor(v.right() / w) - std::floor(v.left() / w) + 1;
    const double rows = std::floor(v.bottom() / h) - std::floor(v.top() / h) + 1;
    const QSize size = m_visibleTarget.size().toSize();
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (!(columns * rows < 1e6) || !m_budget.spend(qint64(columns * rows) * 2'000 + bytes, 0)
        || !(p.kept = m_budget.keep(bytes)))
        return;
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return;
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setTransform(m_deviceToTarget);
    for (double x = std::floor(v.left() / w) * w; x <= v.right(); x += w) {
        for (double y = std::floor(v.top() / h) * h; y <= v.bottom(); y += h)
            painter.drawImage(QPointF(x, y + tile.top), tile.rows);
    }
    painter.end();
    p.image = picture;
    p.made = Pattern::Made::Picture;
}

void GdiContext::applyClip()
{
    if (!m_clipDirty)
        return;
    m_clipDirty = false;
    m_clipWork = 0;
    const ClipState::Area area = m_s.clip.area(m_budget);
    if (std::holds_alternative<std::monostate>(area)) {
        m_painter.setClipping(false);
        return;
    }
    if (const auto *region = std::get_if<QRegion>(&area)) {
        // Regions are in target pixels already; each of their rectangles, row by row, is
        // walked again by every call drawn through them.
        setPainterTransform(QTransform());
        qint64 rows = 0;
        const QRect visible = m_visibleTarget.toAlignedRect();
        for (const QRect &r : *region)
            rows += std::max(0, std::min(r.bottom(), visible.bottom()) - std::max(r.top(), visible.top()) + 1);
        if (m_budget.spend(region->rectCount() * cost::point)) {
            m_clipWork = rows * cost::clippedRow;
            m_painter.setClipRegion(*region);
        } else {
            m_painter.setClipRect(region->boundingRect());
        }
        return;
    }
    setPainterTransform(m_deviceToTarget);
    if (const auto *rect = std::get_if<QRectF>(&area))
        m_painter.setClipRect(*rect);
    else
        clipTo(std::get<QPainterPath>(area));
}

void GdiContext::clipTo(const QPainterPath &device)
{
    cost::Ink fill;
    fill.fill = true;
    fill.antialiased = false;
    const qint64 work = cost::drawing(device, m_deviceToTarget, m_visibleTarget, fill);
    if (m_budget.spend(work, device.elementCount() * cost::elementBytes))
        m_painter.setClipPath(device);
    else
        m_painter.setClipRect(device.boundingRect());
}

void GdiContext::setPainterTransform(const QTransform &transform)
{
    // QPainter recomputes its state at every change of transform, even to the same one.
    if (m_painter.transform() != transform)
        m_painter.setTransform(transform);
}

void GdiContext::setAntialiasing(bool on)
{
    if (m_painter.testRenderHint(QPainter::Antialiasing) != on)
        m_painter.setRenderHint(QPainter::Antialiasing, on);
}

bool GdiContext::prepare(bool stroke, bool fill, const QTransform &transform, const QTransform *painterTransform)
{
    const int rop = m_s.rop2;
    if (rop == R2Nop)
        return false;
    applyClip();
    if (!m_budget.spend(m_clipWork))
        return false;
    setPainterTransform(painterTransform ? *painterTransform : transform);
    // A hatched brush makes its tile each time it paints, up to 256 pixels a side.
    if (fill && m_s.brush.style == BsHatched) {
        const double side = std::clamp(8 * std::sqrt(std::abs(m_deviceToTarget.determinant())), 8.0, 256.0);
        if (!m_budget.spend(qint64(side * side) * cost::hatchPixel))
            return false;
    }
    QPen pen = stroke ? qtPen(transform) : QPen(Qt::NoPen);
    QBrush brush = !fill             ? QBrush(Qt::NoBrush)
        : m_s.brush.style == BsSolid ? solidBrush(m_s.brush.color)
                                     : qtBrush(m_s.brush);
    if (rop == R2Black || rop == R2White) {
        const QColor c = rop == R2Black ? Qt::black : Qt::white;
        pen.setColor(c);
        if (brush.style() != Qt::NoBrush)
            brush = QBrush(c);
    }
    const QPainter::CompositionMode mode = rop2Mode(rop);
    m_painter.setCompositionMode(mode);
    // Mixing modes work bit by bit: antialiased edges would leave fringes.
    setAntialiasing(mode == QPainter::CompositionMode_SourceOver && !painterTransform);
    const Qt::BGMode background = m_s.bkOpaque ? Qt::OpaqueMode : Qt::TransparentMode;
    if (m_painter.backgroundMode() != background)
        m_painter.setBackgroundMode(background);
    if (m_painter.background().color() != m_s.bkColor)
        m_painter.setBackground(m_s.bkColor);
    m_painter.setPen(pen);
    m_painter.setBrush(brush);
    return pen.style() != Qt::NoPen || brush.style() != Qt::NoBrush;
}

namespace {

/// The painter's pen, brush and antialiasing, as the estimates see them.
cost::Ink inkOf(const QPainter &painter)
{
    cost::Ink ink;
    ink.fill = painter.brush().style() != Qt::NoBrush;
    ink.antialiased = painter.testRenderHint(QPainter::Antialiasing);
    const QPen &pen = painter.pen();
    if (pen.style() == Qt::NoPen)
        return ink;
    // Pens are cosmetic: their width is in target pixels, their dashes in widths.
    ink.pen = std::max(pen.widthF(), 1.0);
    if (pen.style() != Qt::SolidLine) {
        for (qreal d : pen.dashPattern())
            ink.dashPeriod += d * ink.pen;
        ink.dashPeriod = std::max(ink.dashPeriod, 1.0);
    }
    return ink;
}

} // namespace

bool GdiContext::afford(const QPainterPath &shape)
{
    // Estimating goes over every point: paid for even when the drawing is left out.
    if (!m_budget.spend(shape.elementCount() * cost::point))
        return false;
    const cost::Ink ink = inkOf(m_painter);
    const qint64 bytes = shape.elementCount() * cost::elementBytes * (ink.pen > 1 ? cost::widenedGrowth : 2);
    return m_budget.spend(cost::drawing(shape, m_painter.transform(), m_visibleTarget, ink), bytes);
}

bool GdiContext::afford(const QPolygonF &shape, bool closed)
{
    if (!m_budget.spend(shape.size() * cost::point))
        return false;
    const cost::Ink ink = inkOf(m_painter);
    const qint64 bytes = shape.size() * cost::elementBytes * (ink.pen > 1 ? cost::widenedGrowth : 2);
    return m_budget.spend(cost::drawing(shape, closed, m_painter.transform(), m_visibleTarget, ink), bytes);
}

QRectF GdiContext::keptTarget() const
{
    // Pens are cosmetic: their width is in target pixels. A miter reaches its limit in widths.
    const QPen &pen = m_painter.pen();
    const double fringe = 2;
    const double reach
        = pen.style() == Qt::NoPen ? fringe : fringe + std::max(pen.widthF(), 1.0) * std::max(pen.miterLimit(), 1.0);
    return m_visibleTarget.adjusted(-reach, -reach, reach, reach);
}

namespace {

/// Whether `inner` lies within `outer`, lines of no width and points included (which
/// QRectF::contains refuses).
bool within(const QRectF &outer, const QRectF &inner)
{
    return inner.left() >= outer.left() && inner.right() <= outer.right() && inner.top() >= outer.top()
        && inner.bottom() <= outer.bottom();
}

} // namespace

std::optional<GdiContext::Cut> GdiContext::cutFor(const QRectF &bounds) const
{
    const QTransform &toTarget = m_painter.transform();
    Cut cut {keptTarget(), {}};
    if (within(cut.keep, toTarget.mapRect(bounds)))
        return std::nullopt; // most shapes: no inverse needed
    bool invertible = false;
    cut.back = toTarget.inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    return cut;
}

void GdiContext::paintFigures(
    const QList<QPolygonF> &figures, Qt::FillRule rule, const Cut &cut, const std::function<void()> &strokeUncut)
{
    const QPen pen = m_painter.pen();
    const QBrush brush = m_painter.brush();
    if (brush.style() != Qt::NoBrush) {
        QPainterPath filled;
        filled.setFillRule(rule);
        for (const QPolygonF &figure : figures) {
            filled.addPolygon(cut.back.map(cutFigure(figure, cut.keep)));
            filled.closeSubpath();
        }
        m_painter.setPen(Qt::NoPen);
        m_painter.drawPath(filled);
        m_painter.setPen(pen);
    }
    if (pen.style() == Qt::NoPen)
        return;
    m_painter.setBrush(Qt::NoBrush);
    if (pen.widthF() <= 1) {
        strokeUncut();
        m_painter.setBrush(brush);
        return;
    }
    // Qt widens the pen into shapes, dash by dash, and walks every pixel of them: cut too.
    // A solid pen strokes a figure that ends where it began as closed, with a join there. A
    // dash pattern starts at a figure's first point, closed or not, and goes on in each run
    // where it was.
    const bool dashed = pen.style() != Qt::SolidLine;
    QPainterPath solid;
    for (QPolygonF figure : figures) {
        const bool closed = !dashed && figure.size() > 2 && figure.first() == figure.last();
        if (closed)
            figure.removeLast();
        for (const LineRun &run : cutLine(figure, closed, cut.keep)) {
            if (!dashed) {
                solid.addPolygon(cut.back.map(run.points));
                continue;
            }
            QPen goingOn = pen;
            goingOn.setDashOffset(pen.dashOffset() + run.along / pen.widthF());
            m_painter.setPen(goingOn);
            m_painter.drawPolyline(cut.back.map(run.points));
        }
    }
    if (dashed)
        m_painter.setPen(pen);
    else
        m_painter.drawPath(solid);
    m_painter.setBrush(brush);
}

bool GdiContext::paintCut(const QPolygonF &shape, bool closed)
{
    const auto cut = cutFor(shape.boundingRect());
    if (!cut)
        return false;
    QPolygonF target = m_painter.transform().map(shape);
    if (closed)
        target << target.first();
    paintFigures({target}, m_s.winding ? Qt::WindingFill : Qt::OddEvenFill, *cut, [&] {
        if (closed)
            m_painter.drawPolygon(shape);
        else
            m_painter.drawPolyline(shape);
    });
    return true;
}

bool GdiContext::paintCut(const QPainterPath &shape)
{
    const auto cut = cutFor(shape.controlPointRect());
    if (!cut)
        return false;
    // Curves are flattened where they are drawn, in target pixels.
    paintFigures(shape.toSubpathPolygons(m_painter.transform()), shape.fillRule(), *cut, [&] {
        m_painter.drawPath(shape);
    });
    return true;
}

void GdiContext::fillOutlines(const QPainterPath &outlines)
{
    const QPen pen = m_painter.pen();
    const QBrush brush = m_painter.brush();
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_s.textColor);
    if (!paintCut(outlines))
        m_painter.drawPath(outlines);
    m_painter.setPen(pen);
    m_painter.setBrush(brush);
}

} // namespace lumbrix::metafile

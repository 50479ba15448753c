#include "platform/metafile/gdi_context.h"

#include "platform/metafile/record_types.h"

#include <QLineF>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace lumbrix::metafile {

using namespace gdi;

namespace {

/// Pens wider than this many target pixels are drawn at this width.
constexpr double maxPenPixels = 10000;

bool finite(const QTransform &t)
{
    const double values[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    return std::all_of(std::begin(values), std::end(values), [](double v) {
        return std::isfinite(v) && std::abs(v) < 1e12;
    });
}

/// True when `t` can be inverted with some precision left.
bool usable(const QTransform &t)
{
    return finite(t) && std::abs(t.determinant()) > 1e-12 && t.type() != QTransform::TxProject;
}

/// Device units per logical unit of the fixed mapping modes, in millimetres.
double fixedModeMm(int mode)
{
    switch (mode) {
    case MmLoMetric:
        return 0.1;
    case MmHiMetric:
        return 0.01;
    case MmLoEnglish:
        return 0.254;
    case MmHiEnglish:
        return 0.0254;
    case MmTwips:
        return 25.4 / 1440;
    default:
        return 0;
    }
}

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

QPainterPath Clip::toPath() const
{
    if (rect) {
        QPainterPath p;
        p.addRect(*rect);
        return p;
    }
    return path;
}

GdiContext::GdiContext(QPainter &painter, const Metafile &mf, const QRectF &target)
    : m_painter(painter)
    , m_mf(mf)
{
    const QRectF frame = mf.frame.isValid() ? mf.frame : QRectF(0, 0, 1, 1);
    m_deviceToTarget = QTransform::fromTranslate(-frame.left(), -frame.top())
        * QTransform::fromScale(target.width() / frame.width(), target.height() / frame.height())
        * QTransform::fromTranslate(target.left(), target.top());
    QPaintDevice *device = painter.device();
    if (device && device->devType() != QInternal::Picture) {
        m_visibleDevice = m_deviceToTarget.inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
        m_visibleDevice.adjust(-2, -2, 2, 2);
    } else {
        m_visibleDevice = QRectF(-1e7, -1e7, 2e7, 2e7);
    }
    if (mf.kind == Kind::Wmf) {
        // A WMF is played as into a device whose units are the file's own: its window is
        // mapped onto the frame until the records set a mapping of their own.
        m_s.mapMode = MmAnisotropic;
        m_s.windowOrg = m_s.viewportOrg = frame.topLeft();
        m_s.windowExt = m_s.viewportExt = frame.size();
    }
    m_objects.resize(std::clamp(mf.handles, 1, maxHandles));
    setAntialiasing(true);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
    mappingChanged();
}

// ---------------------------------------------------------------------------------------------
// mapping

void GdiContext::mappingChanged()
{
    double sx = 1, sy = 1;
    const double mm = fixedModeMm(m_s.mapMode);
    if (mm > 0) {
        sx = mm * m_mf.unitsPerMm.x();
        sy = -mm * m_mf.unitsPerMm.y(); // the fixed modes count y upwards
    } else if (m_s.mapMode == MmIsotropic || m_s.mapMode == MmAnisotropic) {
        sx = m_s.viewportExt.width() / m_s.windowExt.width();
        sy = m_s.viewportExt.height() / m_s.windowExt.height();
        if (m_s.mapMode == MmIsotropic) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    }
    const QTransform page(
        sx, 0, 0, sy, m_s.viewportOrg.x() - m_s.windowOrg.x() * sx, m_s.viewportOrg.y() - m_s.windowOrg.y() * sy);
    const QTransform candidate = m_s.world * page;
    if (usable(candidate) && usable(candidate * m_deviceToTarget)) {
        m_page = candidate;
        m_full = m_page * m_deviceToTarget;
    }
}

void GdiContext::setMapMode(int mode)
{
    if (mode < MmText || mode > MmAnisotropic)
        return;
    m_s.mapMode = mode;
    // The fixed modes set the extents to their own scale, which a later switch to an
    // anisotropic mode starts from.
    const double mm = fixedModeMm(mode);
    if (mm > 0) {
        m_s.windowExt = QSizeF(1000, 1000);
        m_s.viewportExt = QSizeF(1000 * mm * m_mf.unitsPerMm.x(), -1000 * mm * m_mf.unitsPerMm.y());
    } else if (mode == MmText) {
        m_s.windowExt = m_s.viewportExt = QSizeF(1, 1);
    }
    mappingChanged();
}

bool GdiContext::setWorldTransform(const QTransform &world)
{
    if (!usable(world))
        return false;
    m_s.world = world;
    mappingChanged();
    return true;
}

bool GdiContext::modifyWorldTransform(const QTransform &xform, quint32 mode)
{
    switch (mode) {
    case 1:
        return setWorldTransform(QTransform());
    case 2:
        return setWorldTransform(xform * m_s.world);
    case 3:
        return setWorldTransform(m_s.world * xform);
    case 4:
        return setWorldTransform(xform);
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// state stack

void GdiContext::saveDc()
{
    if (int(m_saved.size()) < maxSaveDepth)
        m_saved.push_back(m_s);
}

void GdiContext::restoreDc(int which)
{
    // Negative: that many levels back; positive: the level SaveDC numbered so.
    const int size = int(m_saved.size());
    const int level = which < 0 ? size + which : which - 1;
    if (which == 0 || level < 0 || level >= size)
        return;
    m_s = m_saved[size_t(level)];
    m_saved.resize(size_t(level));
    m_clipDirty = true;
    mappingChanged();
}

// ---------------------------------------------------------------------------------------------
// objects

bool GdiContext::createObject(quint32 index, Object object)
{
    if (index >= quint32(maxHandles))
        return false;
    if (index >= m_objects.size())
        m_objects.resize(size_t(index) + 1);
    m_objects[index] = std::move(object);
    return true;
}

int GdiContext::freeSlot() const
{
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (std::holds_alternative<std::monostate>(m_objects[i]))
            return int(i);
    }
    return m_objects.size() < size_t(maxHandles) ? int(m_objects.size()) : -1;
}

const Object *GdiContext::object(quint32 index) const
{
    return index < m_objects.size() ? &m_objects[index] : nullptr;
}

void GdiContext::selectObject(quint32 index)
{
    if (selectStockObject(index))
        return;
    const Object *o = object(index);
    if (!o)
        return;
    if (const auto *pen = std::get_if<Pen>(o))
        m_s.pen = *pen;
    else if (const auto *brush = std::get_if<Brush>(o))
        m_s.brush = *brush;
    else if (const auto *font = std::get_if<Font>(o))
        m_s.font = *font;
    else if (const auto *region = std::get_if<Region>(o))
        combineClip(toDevice(region->path), RgnCopy);
}

void GdiContext::deleteObject(quint32 index)
{
    if (index < m_objects.size())
        m_objects[index] = std::monostate();
}

bool GdiContext::selectStockObject(quint32 index)
{
    if ((index & 0x80000000u) == 0)
        return false;
    const quint32 stock = index & 0x7fffffffu;
    const auto solid = [this](const QColor &c, int style = BsSolid) {
        m_s.brush = Brush {style, c, 0, {}};
    };
    switch (stock) {
    case 0:
        solid(Qt::white);
        break;
    case 1:
        solid(QColor(0xc0, 0xc0, 0xc0));
        break;
    case 2:
        solid(QColor(0x80, 0x80, 0x80));
        break;
    case 3:
        solid(QColor(0x40, 0x40, 0x40));
        break;
    case 4:
        solid(Qt::black);
        break;
    case 5:
        solid(Qt::black, BsNull);
        break;
    case 6:
        m_s.pen = Pen {PsSolid, 0, Qt::white, {}, false};
        break;
    case 7:
        m_s.pen = Pen {PsSolid, 0, Qt::black, {}, false};
        break;
    case 8:
        m_s.pen = Pen {PsNull, 0, Qt::black, {}, false};
        break;
    case 10:
    case 11:
    case 16:
        m_s.font = Font {};
        m_s.font.pitchAndFamily = 0x31;
        break;
    case 12:
    case 13:
    case 14:
    case 17:
        m_s.font = Font {};
        break;
    default:
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// drawing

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
        if (b.pattern.isNull())
            return QBrush(b.color);
        QBrush brush(b.pattern);
        // one pattern pixel to a device unit
        brush.setTransform(m_deviceToTarget * m_painter.transform().inverted());
        return brush;
    }
    default:
        return QBrush(b.color);
    }
}

void GdiContext::applyClip()
{
    if (!m_clipDirty)
        return;
    m_clipDirty = false;
    const Clip &c = m_s.clip;
    const Clip &meta = m_s.metaRegion;
    if (!c.active && !meta.active) {
        m_painter.setClipping(false);
        return;
    }
    setPainterTransform(m_deviceToTarget);
    if (c.active && meta.active) {
        if (c.rect && meta.rect)
            m_painter.setClipRect(*c.rect & *meta.rect);
        else
            m_painter.setClipPath(c.toPath().intersected(meta.toPath()));
    } else {
        const Clip &one = c.active ? c : meta;
        if (one.rect)
            m_painter.setClipRect(*one.rect);
        else
            m_painter.setClipPath(one.path);
    }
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
    setPainterTransform(painterTransform ? *painterTransform : transform);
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

void GdiContext::addToPath(const QPainterPath &logical)
{
    m_pathElements += logical.elementCount();
    if (m_pathElements > maxPathElements) {
        abortPath();
        return;
    }
    m_path.addPath(m_page.map(logical));
}

void GdiContext::drawShape(const QPainterPath &logical, bool stroke, bool fill)
{
    if (recording()) {
        addToPath(logical);
        return;
    }
    if (!prepare(stroke, fill, m_full))
        return;
    QPainterPath path = logical;
    path.setFillRule(m_s.winding ? Qt::WindingFill : Qt::OddEvenFill);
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
    if (recording())
        m_path.moveTo(m_page.map(p));
}

void GdiContext::lineTo(QPointF p)
{
    if (recording()) {
        if (m_path.elementCount() == 0)
            m_path.moveTo(m_page.map(m_s.position));
        m_path.lineTo(m_page.map(p));
        ++m_pathElements;
    } else if (prepare(true, false, m_full)) {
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
    } else if (prepare(true, false, m_full)) {
        m_painter.drawPolyline(points);
    }
}

void GdiContext::polylineTo(const QPolygonF &points)
{
    if (points.isEmpty())
        return;
    QPolygonF all;
    all.reserve(points.size() + 1);
    all << m_s.position << points;
    if (recording()) {
        for (const QPointF &p : points)
            lineTo(p);
        return;
    }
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
    } else if (prepare(true, true, m_full)) {
        m_painter.drawPolygon(points, m_s.winding ? Qt::WindingFill : Qt::OddEvenFill);
    }
}

void GdiContext::polyPolygon(const std::vector<QPolygonF> &polygons)
{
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

void GdiContext::polyBezier(const QPolygonF &points, bool fromCurrent)
{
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
    for (; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    if (fromCurrent)
        m_s.position = path.currentPosition();
    if (recording()) {
        if (fromCurrent && m_path.elementCount() > 0) {
            path = m_page.map(path);
            for (int e = 1; e + 2 < path.elementCount(); e += 3)
                m_path.cubicTo(path.elementAt(e), path.elementAt(e + 1), path.elementAt(e + 2));
            m_pathElements += path.elementCount();
        } else {
            addToPath(path);
        }
        return;
    }
    drawShape(path, true, false);
}

void GdiContext::polyDraw(const QPolygonF &points, const QByteArray &types)
{
    // PT_MOVETO 6, PT_LINETO 2, PT_BEZIERTO 4, PT_CLOSEFIGURE 1
    QPainterPath path;
    path.moveTo(m_s.position);
    for (qsizetype i = 0; i < points.size() && i < types.size(); ++i) {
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
        const bool plain = m_full.type() <= QTransform::TxScale && (style == BsSolid || style == BsNull);
        if (!prepare(true, true, m_full, plain ? &identity : nullptr))
            return;
        if (!plain) {
            m_painter.drawRect(r);
            return;
        }
        const QRectF shown = m_full.mapRect(r);
        const QPen &pen = m_painter.pen();
        if (pen.style() == Qt::SolidLine && pen.widthF() == 1 && m_s.rop2 == R2CopyPen) {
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
    } else if (prepare(true, true, m_full)) {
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
    const bool flipped = m_page.determinant() < 0;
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
    const double sign = m_page.determinant() < 0 ? 1 : -1;
    arc.arcMoveTo(r, -sign * startDegrees);
    path.lineTo(arc.currentPosition());
    path.arcTo(r, -sign * startDegrees, -sign * sweepDegrees);
    m_s.position = path.currentPosition();
    drawShape(path, true, false);
}

void GdiContext::setPixel(QPointF p, const QColor &color)
{
    if (recording())
        return;
    applyClip();
    setPainterTransform(m_deviceToTarget);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QPointF d = m_page.map(p);
    m_painter.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), color);
}

// ---------------------------------------------------------------------------------------------
// paths

void GdiContext::beginPath()
{
    m_recording = true;
    m_path = QPainterPath();
    m_pathElements = 0;
}

void GdiContext::endPath()
{
    m_recording = false;
}

void GdiContext::closeFigure()
{
    if (recording())
        m_path.closeSubpath();
}

void GdiContext::abortPath()
{
    m_recording = false;
    m_path = QPainterPath();
    m_pathElements = 0;
}

void GdiContext::strokePath()
{
    m_recording = false;
    if (prepare(true, false, m_deviceToTarget)) {
        // the pen's width stays in logical units
        m_painter.setPen(qtPen(m_full));
        m_painter.drawPath(m_path);
    }
    abortPath();
}

void GdiContext::fillPath()
{
    m_recording = false;
    if (prepare(false, true, m_deviceToTarget)) {
        m_path.setFillRule(m_s.winding ? Qt::WindingFill : Qt::OddEvenFill);
        m_painter.drawPath(m_path);
    }
    abortPath();
}

void GdiContext::strokeAndFillPath()
{
    m_recording = false;
    if (prepare(true, true, m_deviceToTarget)) {
        m_painter.setPen(qtPen(m_full));
        m_path.setFillRule(m_s.winding ? Qt::WindingFill : Qt::OddEvenFill);
        m_painter.drawPath(m_path);
    }
    abortPath();
}

void GdiContext::selectClipPath(int mode)
{
    m_recording = false;
    m_path.setFillRule(m_s.winding ? Qt::WindingFill : Qt::OddEvenFill);
    combineClip(m_path.simplified(), mode);
    abortPath();
}

void GdiContext::flattenPath()
{
    if (m_path.isEmpty())
        return;
    QPainterPath flat;
    for (const QPolygonF &p : m_path.toSubpathPolygons())
        flat.addPolygon(p);
    m_path = flat;
}

void GdiContext::widenPath()
{
    if (m_path.isEmpty())
        return;
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(1.0, std::min(m_s.pen.width * std::sqrt(std::abs(m_page.determinant())), 1e6)));
    m_path = stroker.createStroke(m_path);
}

// ---------------------------------------------------------------------------------------------
// clipping

void GdiContext::combineClip(const QPainterPath &device, int mode, const std::optional<QRectF> &rect)
{
    Clip &c = m_s.clip;
    m_clipDirty = true;
    if (mode == RgnCopy) {
        c.active = true;
        c.rect = rect;
        c.path = device;
        return;
    }
    // No clip is the whole device, of which only the visible part matters.
    if (!c.active) {
        c.active = true;
        c.rect = m_visibleDevice;
        c.path = QPainterPath();
    }
    if (mode == RgnAnd && rect && c.rect) {
        c.rect = *c.rect & *rect;
        return;
    }
    QPainterPath current = c.toPath();
    QPainterPath incoming = device;
    // Combining shapes costs far more than linear time in their size: past this many
    // elements a shape stands in by its bounding box.
    constexpr int maxCombined = 20000;
    if (current.elementCount() > maxCombined) {
        current = QPainterPath();
        current.addRect(c.toPath().boundingRect());
    }
    if (incoming.elementCount() > maxCombined) {
        incoming = QPainterPath();
        incoming.addRect(device.boundingRect());
    }
    c.rect.reset();
    switch (mode) {
    case RgnAnd:
        c.path = current.intersected(incoming);
        break;
    case RgnOr:
        c.path = current.united(incoming);
        break;
    case RgnXor:
        c.path = current.united(incoming).subtracted(current.intersected(incoming));
        break;
    case RgnDiff:
        c.path = current.subtracted(incoming);
        break;
    default:
        break;
    }
}

void GdiContext::intersectClipRect(const QRectF &logical)
{
    const QRectF r = logical.normalized();
    QPainterPath path;
    path.addRect(r);
    const bool axisAligned = !m_page.isRotating();
    combineClip(m_page.map(path), RgnAnd, axisAligned ? std::optional(m_page.mapRect(r)) : std::nullopt);
}

void GdiContext::excludeClipRect(const QRectF &logical)
{
    QPainterPath path;
    path.addRect(logical.normalized());
    combineClip(m_page.map(path), RgnDiff);
}

void GdiContext::selectClipRegion(const QPainterPath *device, int mode)
{
    if (!device) {
        if (mode == RgnCopy) {
            m_s.clip = Clip();
            m_clipDirty = true;
        }
        return;
    }
    combineClip(*device, mode);
}

void GdiContext::offsetClip(QPointF logical)
{
    if (!m_s.clip.active)
        return;
    const QPointF d = m_page.map(logical) - m_page.map(QPointF(0, 0));
    if (m_s.clip.rect)
        m_s.clip.rect->translate(d);
    m_s.clip.path.translate(d);
    m_clipDirty = true;
}

void GdiContext::setMetaRegion()
{
    if (!m_s.clip.active)
        return;
    if (!m_s.metaRegion.active) {
        m_s.metaRegion = m_s.clip;
    } else {
        m_s.metaRegion.path = m_s.metaRegion.toPath().intersected(m_s.clip.toPath());
        m_s.metaRegion.rect.reset();
    }
    m_s.clip = Clip();
    m_clipDirty = true;
}

// ---------------------------------------------------------------------------------------------
// regions

void GdiContext::fillRegion(const QPainterPath &device, const Brush &brush)
{
    const Brush selected = m_s.brush;
    const int style = m_s.pen.style;
    m_s.brush = brush;
    m_s.pen.style = PsNull;
    if (prepare(false, true, m_deviceToTarget))
        m_painter.drawPath(device);
    m_s.brush = selected;
    m_s.pen.style = style;
}

void GdiContext::frameRegion(const QPainterPath &device, const Brush &brush, QSizeF logicalStroke)
{
    const QPointF stroke = m_page.map(QPointF(logicalStroke.width(), logicalStroke.height())) - m_page.map(QPointF());
    QPainterPathStroker stroker;
    stroker.setWidth(std::clamp(std::max(std::abs(stroke.x()), std::abs(stroke.y())) * 2, 1.0, 1e4));
    const QPainterPath frame = stroker.createStroke(device);
    // the frame lies inside the region; large regions skip that costly trim
    fillRegion(device.elementCount() > 20000 ? frame : frame.intersected(device), brush);
}

void GdiContext::invertRegion(const QPainterPath &device)
{
    applyClip();
    setPainterTransform(m_deviceToTarget);
    m_painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    setAntialiasing(false);
    m_painter.fillPath(device, Qt::black);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

} // namespace lumbrix::metafile

#include "platform/metafile/gdi_context.h"

#include "platform/metafile/costs.h"
#include "platform/metafile/record_types.h"

#include <QLineF>
#include <QPainterPathStroker>
#include <QRegion>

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

QPainterPath boxPath(const QRectF &box)
{
    QPainterPath path;
    path.addRect(box);
    return path;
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

GdiContext::GdiContext(QPainter &painter, const Metafile &mf, const QRectF &target, PlaybackBudget &budget)
    : m_painter(painter)
    , m_mf(mf)
    , m_budget(budget)
{
    const QRectF frame = mf.frame.isValid() ? mf.frame : QRectF(0, 0, 1, 1);
    m_deviceToTarget = QTransform::fromTranslate(-frame.left(), -frame.top())
        * QTransform::fromScale(target.width() / frame.width(), target.height() / frame.height())
        * QTransform::fromTranslate(target.left(), target.top());
    QPaintDevice *device = painter.device();
    if (device && device->devType() != QInternal::Picture) {
        m_visibleTarget = QRectF(0, 0, device->width(), device->height());
        m_visibleDevice = m_deviceToTarget.inverted().mapRect(m_visibleTarget);
        m_visibleDevice.adjust(-2, -2, 2, 2);
    } else {
        m_visibleTarget = QRectF(-1e7, -1e7, 2e7, 2e7);
        m_visibleDevice = m_visibleTarget;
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

QTransform pageTransform(const DcState &s, QPointF unitsPerMm)
{
    double sx = 1, sy = 1;
    const double mm = fixedModeMm(s.mapMode);
    if (mm > 0) {
        sx = mm * unitsPerMm.x();
        sy = -mm * unitsPerMm.y(); // the fixed modes count y upwards
    } else if (s.mapMode == MmIsotropic || s.mapMode == MmAnisotropic) {
        sx = s.viewportExt.width() / s.windowExt.width();
        sy = s.viewportExt.height() / s.windowExt.height();
        if (s.mapMode == MmIsotropic) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    }
    const QTransform page(
        sx, 0, 0, sy, s.viewportOrg.x() - s.windowOrg.x() * sx, s.viewportOrg.y() - s.windowOrg.y() * sy);
    return s.world * page;
}

void setMapMode(DcState &s, int mode, QPointF unitsPerMm)
{
    if (mode < MmText || mode > MmAnisotropic)
        return;
    s.mapMode = mode;
    // The fixed modes set the extents to their own scale, which a later switch to an
    // anisotropic mode starts from.
    const double mm = fixedModeMm(mode);
    if (mm > 0) {
        s.windowExt = QSizeF(1000, 1000);
        s.viewportExt = QSizeF(1000 * mm * unitsPerMm.x(), -1000 * mm * unitsPerMm.y());
    } else if (mode == MmText) {
        s.windowExt = s.viewportExt = QSizeF(1, 1);
    }
}

void GdiContext::mappingChanged()
{
    const QTransform candidate = metafile::pageTransform(m_s, m_mf.unitsPerMm);
    if (usable(candidate) && usable(candidate * m_deviceToTarget)) {
        m_page = candidate;
        m_full = m_page * m_deviceToTarget;
    }
}

void GdiContext::setMapMode(int mode)
{
    metafile::setMapMode(m_s, mode, m_mf.unitsPerMm);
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
        combineClip(toDeviceClip(region->path), RgnCopy);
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
    const Clip &c = m_s.clip;
    const Clip &meta = m_s.metaRegion;
    if (!c.active && !meta.active) {
        m_painter.setClipping(false);
        return;
    }
    setPainterTransform(m_deviceToTarget);
    if (c.active && meta.active) {
        if (c.rect && meta.rect) {
            m_painter.setClipRect(*c.rect & *meta.rect);
        } else {
            const QPainterPath a = c.toPath(), b = meta.toPath();
            clipTo(affordCombining(a, b) ? a.intersected(b) : a.intersected(boxPath(b.boundingRect())));
        }
    } else {
        const Clip &one = c.active ? c : meta;
        if (one.rect)
            m_painter.setClipRect(*one.rect);
        else
            clipTo(one.path);
    }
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
        m_path.addPath(m_page.map(logical));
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

bool GdiContext::affordCombining(const QPainterPath &a, const QPainterPath &b)
{
    // Past this, even counting the edges that may cross takes too long.
    constexpr int maxCounted = 200'000;
    if (a.elementCount() > maxCounted || b.elementCount() > maxCounted)
        return false;
    // what the operation keeps of each edge while it works
    const qint64 bytes = (a.elementCount() + b.elementCount()) * 10 * cost::elementBytes;
    return m_budget.spend(cost::combining(a, b, m_budget.workLeft()), bytes);
}

void GdiContext::drawShape(const QPainterPath &logical, bool stroke, bool fill)
{
    if (recording()) {
        addToPath(logical);
        return;
    }
    if (!prepare(stroke, fill, m_full) || !afford(logical))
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
    if (recording() && growPath(1))
        m_path.moveTo(m_page.map(p));
}

void GdiContext::lineTo(QPointF p)
{
    if (recording()) {
        const bool start = m_path.elementCount() == 0;
        if (growPath(start ? 2 : 1)) {
            if (start)
                m_path.moveTo(m_page.map(m_s.position));
            m_path.lineTo(m_page.map(p));
        }
    } else if (prepare(true, false, m_full) && afford(QPolygonF {m_s.position, p}, false)) {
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
    } else if (prepare(true, false, m_full) && afford(points, false)) {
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
                m_path.moveTo(m_page.map(m_s.position));
            for (qsizetype i = 0; i < points.size(); ++i) {
                if (i % 65536 == 65535 && expired())
                    break;
                m_path.lineTo(m_page.map(points[i]));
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
    } else if (prepare(true, true, m_full) && afford(points, true)) {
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
        if (!m_pathDropped && points > maxPathElements - m_pathElements)
            growPath(points);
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
        path = m_page.map(path);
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
        const bool plain = m_full.type() <= QTransform::TxScale && (style == BsSolid || style == BsNull);
        const QRectF shown = m_full.mapRect(r);
        if (!prepare(true, true, m_full, plain ? &identity : nullptr))
            return;
        const QPen &pen = m_painter.pen();
        const bool pixels = plain && pen.style() == Qt::SolidLine && pen.widthF() == 1 && m_s.rop2 == R2CopyPen;
        const QRectF area = shown & m_visibleTarget;
        if (pixels ? !m_budget.spend(5 * cost::plainFill + qint64(area.width() * area.height()) * cost::areaPixel)
                   : !afford(QPolygonF(plain ? shown : r), true))
            return;
        if (!plain) {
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
    } else if (prepare(true, true, m_full) && afford(QPolygonF(r), true)) {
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
    if (recording() || !m_budget.spend(cost::plainFill))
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
        m_painter.setPen(qtPen(m_full));
        if (afford(m_path))
            m_painter.drawPath(m_path);
    }
    abortPath();
}

void GdiContext::fillPath()
{
    m_recording = false;
    if (prepare(false, true, m_deviceToTarget) && afford(m_path)) {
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
        if (afford(m_path))
            m_painter.drawPath(m_path);
    }
    abortPath();
}

void GdiContext::selectClipPath(int mode)
{
    m_recording = false;
    m_path.setFillRule(m_s.winding ? Qt::WindingFill : Qt::OddEvenFill);
    // Simplifying costs more than linear time in the edges that cross: a path the budget
    // cannot simplify is taken as it is, which its fill rule clips by just the same.
    combineClip(affordCombining(m_path, QPainterPath()) ? m_path.simplified() : m_path, mode);
    abortPath();
}

void GdiContext::flattenPath()
{
    if (m_path.isEmpty())
        return;
    // Each curve becomes a few lines, more the longer it is: a path that would grow past
    // what a bracket may hold is left as it is.
    qint64 lines = 0;
    for (int i = 0; i < m_path.elementCount(); ++i) {
        const QPainterPath::Element &e = m_path.elementAt(i);
        if (e.isCurveTo() && i > 0 && i + 2 < m_path.elementCount()) {
            const QPainterPath::Element &a = m_path.elementAt(i - 1), &b = m_path.elementAt(i + 2);
            const double length = std::hypot(b.x - a.x, b.y - a.y) + std::hypot(e.x - a.x, e.y - a.y);
            lines += qint64(std::clamp(std::sqrt(std::isfinite(length) ? length : 0.0), 1.0, 512.0));
            i += 2;
        } else {
            ++lines;
        }
    }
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
    // Widening makes several elements of each: a path that would grow past what a bracket
    // may hold, or that the budget cannot pay for, is left as it is.
    const qint64 elements = m_path.elementCount();
    const qint64 widened = elements * cost::widenedGrowth;
    if (widened > maxPathElements || !m_budget.spend(elements * cost::widenedElement, widened * cost::elementBytes * 2))
        return;
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(1.0, std::min(m_s.pen.width * std::sqrt(std::abs(m_page.determinant())), 1e6)));
    m_path = stroker.createStroke(m_path);
    m_pathElements = m_path.elementCount();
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
        keepClip(c);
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
    // Combining shapes costs far more than linear time in the edges that may cross: where the
    // budget cannot pay for it, the larger shape, then both, stand in by their bounding boxes.
    if (!affordCombining(current, incoming)) {
        QPainterPath &larger = current.elementCount() > incoming.elementCount() ? current : incoming;
        larger = boxPath(larger.boundingRect());
        if (!affordCombining(current, incoming)) {
            current = boxPath(current.boundingRect());
            incoming = boxPath(incoming.boundingRect());
        }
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
    keepClip(c);
}

void GdiContext::keepClip(Clip &clip)
{
    clip.kept = m_budget.keep(clip.path.elementCount() * cost::elementBytes);
    if (!clip.kept && !clip.path.isEmpty())
        clip.path = boxPath(clip.path.boundingRect());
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
    if (!m_budget.spend(m_s.clip.path.elementCount() * cost::point, m_s.clip.path.elementCount() * cost::elementBytes))
        return;
    m_s.clip.path.translate(d);
    keepClip(m_s.clip);
    m_clipDirty = true;
}

void GdiContext::setMetaRegion()
{
    if (!m_s.clip.active)
        return;
    if (!m_s.metaRegion.active) {
        m_s.metaRegion = m_s.clip;
    } else {
        const QPainterPath meta = m_s.metaRegion.toPath(), clip = m_s.clip.toPath();
        m_s.metaRegion.path
            = affordCombining(meta, clip) ? meta.intersected(clip) : meta.intersected(boxPath(clip.boundingRect()));
        m_s.metaRegion.rect.reset();
        keepClip(m_s.metaRegion);
    }
    m_s.clip = Clip();
    m_clipDirty = true;
}

// ---------------------------------------------------------------------------------------------
// regions

Region GdiContext::makeRegion(const QList<QRect> &rects, const QRectF &box)
{
    // A rectangle becomes five elements of a path, kept while the region lives.
    const qint64 n = rects.size();
    Region region;
    if (m_budget.spend(n * cost::regionRect, n * 16) && (region.kept = m_budget.keep(n * 5 * cost::elementBytes))) {
        QRegion r;
        r.setRects(rects.constData(), int(n));
        region.path.addRegion(r);
        return region;
    }
    return Region::standingIn(box);
}

std::optional<QPainterPath> GdiContext::toDevice(const QPainterPath &logical)
{
    const qint64 n = logical.elementCount();
    if (!m_budget.spend(n * cost::point, n * cost::elementBytes))
        return std::nullopt;
    return m_page.map(logical);
}

QPainterPath GdiContext::toDeviceClip(const QPainterPath &logical)
{
    if (auto device = toDevice(logical))
        return *device;
    QPainterPath box;
    box.addRect(m_page.mapRect(logical.boundingRect()));
    return box;
}

void GdiContext::fillRegion(const QPainterPath &device, const Brush &brush)
{
    const Brush selected = m_s.brush;
    const int style = m_s.pen.style;
    m_s.brush = brush;
    m_s.pen.style = PsNull;
    if (prepare(false, true, m_deviceToTarget) && afford(device))
        m_painter.drawPath(device);
    m_s.brush = selected;
    m_s.pen.style = style;
}

void GdiContext::frameRegion(const QPainterPath &device, const Brush &brush, QSizeF logicalStroke)
{
    const QPointF stroke = m_page.map(QPointF(logicalStroke.width(), logicalStroke.height())) - m_page.map(QPointF());
    const qint64 elements = device.elementCount();
    if (!m_budget.spend(elements * cost::widenedElement, elements * cost::widenedGrowth * cost::elementBytes * 2))
        return;
    QPainterPathStroker stroker;
    stroker.setWidth(std::clamp(std::max(std::abs(stroke.x()), std::abs(stroke.y())) * 2, 1.0, 1e4));
    const QPainterPath frame = stroker.createStroke(device);
    // the frame lies inside the region; where the budget cannot pay for that trim, it is left
    fillRegion(affordCombining(frame, device) ? frame.intersected(device) : frame, brush);
}

void GdiContext::invertRegion(const QPainterPath &device)
{
    applyClip();
    setPainterTransform(m_deviceToTarget);
    setAntialiasing(false);
    cost::Ink fill;
    fill.fill = true;
    fill.antialiased = false;
    if (!m_budget.spend(cost::drawing(device, m_deviceToTarget, m_visibleTarget, fill)))
        return;
    m_painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    m_painter.fillPath(device, Qt::black);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

} // namespace lumbrix::metafile

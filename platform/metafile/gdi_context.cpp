#include "platform/metafile/gdi_context.h"

#include "platform/metafile/costs.h"
#include "platform/metafile/record_types.h"
#include "platform/metafile/text_encoding.h"

#include <QPainterPathStroker>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace lumbrix::metafile {

using namespace gdi;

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
    m_s.mapping = Mapping(mf.unitsPerMm, m_deviceToTarget);
    m_s.clip = ClipState(m_deviceToTarget);
    if (mf.kind == Kind::Wmf) {
        // A WMF is played as into a device whose units are the file's own: its window is
        // mapped onto the frame until the records set a mapping of their own.
        Mapping &m = m_s.mapping;
        m.setMode(MmAnisotropic);
        m.setWindowOrg(frame.topLeft());
        m.setViewportOrg(frame.topLeft());
        m.setWindowExt(frame.size());
        m.setViewportExt(frame.size());
    }
    m_objects.resize(std::clamp(mf.handles, 1, maxHandles));
    setAntialiasing(true);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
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
    // The mapping drawn through stays the current one when the saved one cannot be used.
    Mapping mapping = m_s.mapping;
    mapping.restore(m_saved[size_t(level)].mapping);
    m_s = m_saved[size_t(level)];
    m_s.mapping = mapping;
    m_saved.resize(size_t(level));
    m_clipDirty = true;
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

std::optional<Brush> stockBrush(quint32 stock)
{
    switch (stock) {
    case 0:
        return Brush {BsSolid, Qt::white, 0, {}};
    case 1:
        return Brush {BsSolid, QColor(0xc0, 0xc0, 0xc0), 0, {}};
    case 2:
        return Brush {BsSolid, QColor(0x80, 0x80, 0x80), 0, {}};
    case 3:
        return Brush {BsSolid, QColor(0x40, 0x40, 0x40), 0, {}};
    case 4:
        return Brush {BsSolid, Qt::black, 0, {}};
    case 5:
        return Brush {BsNull, Qt::black, 0, {}};
    default:
        return std::nullopt;
    }
}

bool GdiContext::selectStockObject(quint32 index)
{
    if ((index & 0x80000000u) == 0)
        return false;
    const quint32 stock = index & 0x7fffffffu;
    if (const auto brush = stockBrush(stock)) {
        m_s.brush = *brush;
        return true;
    }
    switch (stock) {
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

namespace {

/// The attribute records of both formats; 0 where a format has none.
struct AttributeRecord {
    quint16 wmf;
    quint32 emf;
    Attribute attribute;
};
constexpr AttributeRecord attributeRecords[] = {
    {wmf::SetBkMode, emf::SetBkMode, Attribute::BkMode},
    {wmf::SetPolyFillMode, emf::SetPolyFillMode, Attribute::PolyFillMode},
    {wmf::SetRop2, emf::SetRop2, Attribute::Rop2},
    {wmf::SetTextAlign, emf::SetTextAlign, Attribute::TextAlign},
    {wmf::SetTextCharExtra, 0, Attribute::TextCharExtra},
    {wmf::SetBkColor, emf::SetBkColor, Attribute::BkColor},
    {wmf::SetTextColor, emf::SetTextColor, Attribute::TextColor},
    {0, emf::SetArcDirection, Attribute::ArcDirection},
};

} // namespace

std::optional<Attribute> wmfAttribute(quint16 function)
{
    for (const AttributeRecord &a : attributeRecords) {
        if (a.wmf == function && function != 0)
            return a.attribute;
    }
    return std::nullopt;
}

std::optional<Attribute> emfAttribute(quint32 type)
{
    for (const AttributeRecord &a : attributeRecords) {
        if (a.emf == type && type != 0)
            return a.attribute;
    }
    return std::nullopt;
}

void GdiContext::setAttribute(Attribute attribute, qint64 value)
{
    switch (attribute) {
    case Attribute::BkMode:
        m_s.bkOpaque = value == 2;
        break;
    case Attribute::PolyFillMode:
        m_s.winding = value == 2;
        break;
    case Attribute::Rop2:
        m_s.rop2 = int(std::clamp<qint64>(value, 1, 16));
        break;
    case Attribute::TextAlign:
        m_s.textAlign = int(value);
        break;
    case Attribute::TextCharExtra:
        m_s.charExtra = double(value);
        break;
    case Attribute::BkColor:
        m_s.bkColor = colorRef(quint32(value));
        break;
    case Attribute::TextColor:
        m_s.textColor = colorRef(quint32(value));
        break;
    case Attribute::ArcDirection:
        m_s.clockwise = value == 2;
        break;
    }
}

QString GdiContext::decodeText(const QByteArray &ansi) const
{
    return decodeAnsi(ansi, m_s.font.charset, m_s.font.face);
}

QString GdiContext::decodeText(const QString &wide) const
{
    return fromSymbolFont(wide, symbolSet(m_s.font.charset, m_s.font.face));
}

// ---------------------------------------------------------------------------------------------
// clipping

void GdiContext::combineClip(const QPainterPath &device, int mode)
{
    m_clipDirty |= m_s.clip.combine(device, mode, std::nullopt, m_visibleDevice, m_budget);
}

void GdiContext::intersectClipRect(const QRectF &logical)
{
    m_clipDirty |= m_s.clip.intersectRect(logical, page(), m_visibleDevice, m_budget);
}

void GdiContext::excludeClipRect(const QRectF &logical)
{
    m_clipDirty |= m_s.clip.excludeRect(logical, page(), m_visibleDevice, m_budget);
}

void GdiContext::selectClipRegion(const QPainterPath *device, int mode)
{
    m_clipDirty |= m_s.clip.select(device, mode, m_visibleDevice, m_budget);
}

void GdiContext::offsetClip(QPointF logical)
{
    m_clipDirty |= m_s.clip.offset(page().map(logical) - page().map(QPointF(0, 0)), m_budget);
}

void GdiContext::setMetaRegion()
{
    m_clipDirty |= m_s.clip.setMetaRegion(m_budget);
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
    return page().map(logical);
}

QPainterPath GdiContext::toDeviceClip(const QPainterPath &logical)
{
    if (auto device = toDevice(logical))
        return *device;
    QPainterPath box;
    box.addRect(page().mapRect(logical.boundingRect()));
    return box;
}

void GdiContext::fillRegion(const QPainterPath &device, const Brush &brush)
{
    const Brush selected = m_s.brush;
    const int style = m_s.pen.style;
    m_s.brush = brush;
    m_s.pen.style = PsNull;
    if (prepare(false, true, m_deviceToTarget) && afford(device) && !paintCut(device))
        m_painter.drawPath(device);
    m_s.brush = selected;
    m_s.pen.style = style;
}

void GdiContext::frameRegion(const QPainterPath &device, const Brush &brush, QSizeF logicalStroke)
{
    const QPointF stroke = page().map(QPointF(logicalStroke.width(), logicalStroke.height())) - page().map(QPointF());
    const qint64 elements = device.elementCount();
    if (!m_budget.spend(elements * cost::widenedElement, elements * cost::widenedGrowth * cost::elementBytes * 2))
        return;
    QPainterPathStroker stroker;
    stroker.setWidth(std::clamp(std::max(std::abs(stroke.x()), std::abs(stroke.y())) * 2, 1.0, 1e4));
    const QPainterPath frame = stroker.createStroke(device);
    // the frame lies inside the region; where the budget cannot pay for that trim, it is left
    fillRegion(affordCombining(frame, device, m_budget) ? frame.intersected(device) : frame, brush);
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

#include "platform/metafile/gdi_clip.h"

#include "platform/metafile/costs.h"
#include "platform/metafile/record_types.h"

#include <algorithm>
#include <array>
#include <vector>

namespace lumbrix::metafile {

using namespace gdi;

namespace {

/// Keeps the memory of `clip`'s new path, which its bounding box replaces when the budget
/// cannot: saved states may hold a clip each.
void keep(Clip &clip, PlaybackBudget &budget)
{
    clip.kept = budget.keep(clip.path.elementCount() * cost::elementBytes);
    if (!clip.kept && !clip.path.isEmpty())
        clip.path = boxPath(clip.path.boundingRect());
}

/// Whether many edges of `path` lie on one same segment. Qt's boolean operations on shapes
/// split the box that such edges share without end, until the stack runs out: 266 curves
/// drawn over one another, made a clip, did.
bool pilesUp(const QPainterPath &path)
{
    constexpr int most = 8; // more copies of one edge than a real drawing has
    std::vector<std::array<double, 4>> edges;
    edges.reserve(size_t(path.elementCount()));
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPainterPath::Element &e = path.elementAt(i);
        if (e.isMoveTo())
            continue;
        QPointF a = path.elementAt(i - 1), b = e;
        if (b.x() < a.x() || (b.x() == a.x() && b.y() < a.y()))
            std::swap(a, b);
        edges.push_back({a.x(), a.y(), b.x(), b.y()});
    }
    if (edges.size() <= size_t(most))
        return false;
    std::sort(edges.begin(), edges.end());
    int copies = 1;
    for (size_t i = 1; i < edges.size(); ++i) {
        copies = edges[i] == edges[i - 1] ? copies + 1 : 1;
        if (copies > most)
            return true;
    }
    return false;
}

} // namespace

QPainterPath Clip::toPath() const
{
    if (rect)
        return boxPath(*rect);
    return path;
}

QPainterPath boxPath(const QRectF &box)
{
    QPainterPath path;
    path.addRect(box);
    return path;
}

bool affordCombining(const QPainterPath &a, const QPainterPath &b, PlaybackBudget &budget)
{
    // Past this, even counting the edges that may cross takes too long.
    constexpr int maxCounted = 200'000;
    if (a.elementCount() > maxCounted || b.elementCount() > maxCounted || pilesUp(a) || pilesUp(b))
        return false;
    // what the operation keeps of each edge while it works
    const qint64 bytes = (a.elementCount() + b.elementCount()) * 10 * cost::elementBytes;
    return budget.spend(cost::combining(a, b, budget.workLeft()), bytes);
}

bool ClipState::combine(const QPainterPath &device,
    int mode,
    const std::optional<QRectF> &rect,
    const QRectF &visibleDevice,
    PlaybackBudget &budget)
{
    Clip &c = m_clip;
    if (mode == RgnCopy) {
        c.active = true;
        c.rect = rect;
        c.path = device;
        keep(c, budget);
        return true;
    }
    // No clip is the whole device, of which only the visible part matters.
    if (!c.active) {
        c.active = true;
        c.rect = visibleDevice;
        c.path = QPainterPath();
    }
    if (mode == RgnAnd && rect && c.rect) {
        c.rect = *c.rect & *rect;
        return true;
    }
    QPainterPath current = c.toPath();
    QPainterPath incoming = device;
    // Combining shapes costs far more than linear time in the edges that may cross: where the
    // budget cannot pay for it, the larger shape, then both, stand in by their bounding boxes.
    if (!affordCombining(current, incoming, budget)) {
        QPainterPath &larger = current.elementCount() > incoming.elementCount() ? current : incoming;
        larger = boxPath(larger.boundingRect());
        if (!affordCombining(current, incoming, budget)) {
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
    keep(c, budget);
    return true;
}

bool ClipState::select(const QPainterPath *device, int mode, const QRectF &visibleDevice, PlaybackBudget &budget)
{
    if (device)
        return combine(*device, mode, std::nullopt, visibleDevice, budget);
    if (mode != RgnCopy)
        return false;
    m_clip = Clip();
    return true;
}

bool ClipState::intersectRect(
    const QRectF &logical, const QTransform &page, const QRectF &visibleDevice, PlaybackBudget &budget)
{
    const QRectF r = logical.normalized();
    const bool axisAligned = !page.isRotating();
    return combine(page.map(boxPath(r)),
        RgnAnd,
        axisAligned ? std::optional(page.mapRect(r)) : std::nullopt,
        visibleDevice,
        budget);
}

bool ClipState::excludeRect(
    const QRectF &logical, const QTransform &page, const QRectF &visibleDevice, PlaybackBudget &budget)
{
    return combine(page.map(boxPath(logical.normalized())), RgnDiff, std::nullopt, visibleDevice, budget);
}

bool ClipState::offset(QPointF device, PlaybackBudget &budget)
{
    if (!m_clip.active)
        return false;
    if (m_clip.rect)
        m_clip.rect->translate(device);
    const qint64 elements = m_clip.path.elementCount();
    if (!budget.spend(elements * cost::point, elements * cost::elementBytes))
        return m_clip.rect.has_value();
    m_clip.path.translate(device);
    keep(m_clip, budget);
    return true;
}

bool ClipState::setMetaRegion(PlaybackBudget &budget)
{
    if (!m_clip.active)
        return false;
    if (!m_meta.active) {
        m_meta = m_clip;
    } else {
        const QPainterPath meta = m_meta.toPath(), clip = m_clip.toPath();
        m_meta.path = affordCombining(meta, clip, budget) ? meta.intersected(clip)
                                                          : meta.intersected(boxPath(clip.boundingRect()));
        m_meta.rect.reset();
        keep(m_meta, budget);
    }
    m_clip = Clip();
    return true;
}

ClipState::Area ClipState::area(PlaybackBudget &budget) const
{
    const Clip &c = m_clip;
    const Clip &meta = m_meta;
    if (!c.active && !meta.active)
        return std::monostate();
    if (c.active && meta.active) {
        if (c.rect && meta.rect)
            return *c.rect & *meta.rect;
        const QPainterPath a = c.toPath(), b = meta.toPath();
        return affordCombining(a, b, budget) ? a.intersected(b) : a.intersected(boxPath(b.boundingRect()));
    }
    const Clip &one = c.active ? c : meta;
    if (one.rect)
        return *one.rect;
    return one.path;
}

} // namespace lumbrix::metafile

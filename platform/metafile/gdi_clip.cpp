#include "platform/metafile/gdi_clip.h"

#include "platform/metafile/costs.h"
#include "platform/metafile/record_types.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace lumbrix::metafile {

using namespace gdi;

namespace {

/// Reading or making one rectangle of a region in QRegion's banded algorithm; the figure
/// was measured on XOR of hundreds of stripes across hundreds of others.
constexpr qint64 regionOpRect = 40;
/// The memory of one rectangle of a region.
constexpr qint64 regionRectBytes = 16;
/// Regions are kept within this many pixels of the target's origin, so that moving them stays
/// inside an int.
constexpr double farPixels = 1 << 28;

/// The target pixels whose centres lie inside `target`.
QRect pixelsOf(const QRectF &target)
{
    const auto edge = [](double v) {
        return int(std::ceil(std::clamp(v, -farPixels, farPixels) - 0.5));
    };
    const int left = edge(target.left()), top = edge(target.top());
    const int right = edge(target.right()), bottom = edge(target.bottom());
    if (right <= left || bottom <= top)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

/// How many bands (rows of rectangles that share their top) `region` has, and how many
/// rectangles its widest band holds.
std::pair<qint64, qint64> bandsOf(const QRegion &region)
{
    qint64 bands = 0, widest = 0, inBand = 0;
    int top = 0;
    for (const QRect &r : region) {
        if (bands == 0 || r.top() != top) {
            ++bands;
            top = r.top();
            inBand = 0;
        }
        widest = std::max(widest, ++inBand);
    }
    return {bands, widest};
}

/// Whether `rects` are already bands as QRegion keeps them, which GDI writes its regions as:
/// sorted by top and then left, the rectangles of one band sharing their top and bottom and
/// apart from one another, the bands apart. Rectangles of a band that touch or overlap are
/// merged on the way.
bool asBands(std::vector<QRect> &rects)
{
    size_t kept = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        const QRect r = rects[i];
        if (kept > 0) {
            QRect &last = rects[kept - 1];
            if (r.top() == last.top() && r.bottom() == last.bottom()) {
                if (r.left() < last.left())
                    return false;
                if (r.left() <= last.right() + 1) {
                    last.setRight(std::max(last.right(), r.right()));
                    continue;
                }
            } else if (r.top() <= last.bottom()) {
                return false;
            }
        }
        rects[kept++] = r;
    }
    rects.resize(kept);
    return true;
}

} // namespace

qint64 regionCombining(const QRegion &a, const QRegion &b)
{
    // Each band edge of either starts a band of the result, and each band of the result
    // holds at most as many rectangles as the two bands it comes from together.
    const auto [bandsA, widestA] = bandsOf(a);
    const auto [bandsB, widestB] = bandsOf(b);
    const qint64 made = 2 * (bandsA + bandsB + 1) * (widestA + widestB + 1);
    return (a.rectCount() + b.rectCount() + made) * regionOpRect;
}

namespace {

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

ClipState::ClipState(const QTransform &deviceToTarget)
    : m_toTarget(deviceToTarget)
    , m_toDevice(deviceToTarget.inverted())
{ }

void ClipState::keep(Clip &clip, PlaybackBudget &budget) const
{
    const qint64 rects = clip.region ? clip.region->rectCount() : 0;
    clip.kept = budget.keep(clip.path.elementCount() * cost::elementBytes + rects * regionRectBytes);
    if (clip.kept)
        return;
    if (clip.region)
        clip.region = QRegion(clip.region->boundingRect());
    if (!clip.path.isEmpty())
        clip.path = boxPath(clip.path.boundingRect());
}

std::optional<QRegion> ClipState::rectanglesOf(const QPainterPath &device, PlaybackBudget &budget) const
{
    // Every figure must be an upright rectangle: a move and four lines (the last back to the
    // start, as QPainterPath::addRect and addRegion write them, or left out).
    const int n = device.elementCount();
    if (n == 0 || m_toTarget.isRotating() || !budget.spend(n * cost::point))
        return std::nullopt;
    std::vector<QRect> rects;
    rects.reserve(size_t(n / 5 + 1));
    for (int i = 0; i < n;) {
        const int figure = i + 4 < n && device.elementAt(i + 4).isLineTo() ? 5 : 4;
        if (i + figure > n || !device.elementAt(i).isMoveTo())
            return std::nullopt;
        QPointF p[5];
        for (int k = 0; k < figure; ++k) {
            const QPainterPath::Element &e = device.elementAt(i + k);
            if (k > 0 && !e.isLineTo())
                return std::nullopt;
            p[k] = QPointF(e.x, e.y);
        }
        if (figure == 5 && p[4] != p[0])
            return std::nullopt;
        const bool across
            = p[0].y() == p[1].y() && p[1].x() == p[2].x() && p[2].y() == p[3].y() && p[3].x() == p[0].x();
        const bool down = p[0].x() == p[1].x() && p[1].y() == p[2].y() && p[2].x() == p[3].x() && p[3].y() == p[0].y();
        if (!across && !down)
            return std::nullopt;
        const QRect r = pixelsOf(m_toTarget.mapRect(QRectF(p[0], p[2]).normalized()));
        if (!r.isEmpty())
            rects.push_back(r);
        i += figure;
    }
    if (asBands(rects)) {
        QRegion region;
        region.setRects(rects.data(), int(rects.size()));
        return region;
    }
    // Rectangles in any order are united pairwise, each union paid for before it is made; a
    // set the budget cannot unite stands in by its bounding box.
    QRect box;
    for (const QRect &r : rects)
        box |= r;
    std::sort(rects.begin(), rects.end(), [](const QRect &a, const QRect &b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    if (!budget.spend(qint64(rects.size()) * regionOpRect, qint64(rects.size()) * 128))
        return QRegion(box);
    std::vector<QRegion> level;
    level.reserve(rects.size());
    for (const QRect &r : rects)
        level.emplace_back(r);
    while (level.size() > 1) {
        std::vector<QRegion> next;
        next.reserve(level.size() / 2 + 1);
        for (size_t k = 0; k + 1 < level.size(); k += 2) {
            if (budget.expired() || !budget.spend(regionCombining(level[k], level[k + 1])))
                return QRegion(box);
            next.push_back(level[k].united(level[k + 1]));
        }
        if (level.size() % 2)
            next.push_back(level.back());
        level.swap(next);
    }
    return level.empty() ? QRegion() : level.front();
}

std::optional<QRegion> ClipState::regionOf(const Clip &clip) const
{
    if (clip.region)
        return clip.region;
    if (clip.rect && !m_toTarget.isRotating())
        return QRegion(pixelsOf(m_toTarget.mapRect(*clip.rect)));
    return std::nullopt;
}

QPainterPath ClipState::pathOf(const Clip &clip) const
{
    if (clip.rect)
        return boxPath(*clip.rect);
    if (clip.region) {
        QPainterPath target;
        target.addRegion(*clip.region);
        return m_toDevice.map(target);
    }
    return clip.path;
}

bool ClipState::combine(const QPainterPath &device,
    int mode,
    const std::optional<QRectF> &rect,
    const QRectF &visibleDevice,
    PlaybackBudget &budget)
{
    Clip &c = m_clip;
    if (mode == RgnCopy) {
        c = Clip();
        c.active = true;
        c.rect = rect;
        if (!rect)
            c.region = rectanglesOf(device, budget);
        if (!rect && !c.region)
            c.path = device;
        keep(c, budget);
        return true;
    }
    // No clip is the whole device, of which only the visible part matters.
    if (!c.active) {
        c = Clip();
        c.active = true;
        c.rect = visibleDevice;
    }
    if (mode == RgnAnd && rect && c.rect) {
        c.rect = *c.rect & *rect;
        return true;
    }
    // Rectangles combine as rectangles, in time linear in those read and made; where the
    // budget cannot pay for that, the larger set, then both, stand in by their bounding boxes.
    Clip incomingClip;
    incomingClip.rect = rect;
    if (!rect)
        incomingClip.region = rectanglesOf(device, budget);
    std::optional<QRegion> current = regionOf(c), incoming = regionOf(incomingClip);
    if (current && incoming) {
        if (!budget.spend(regionCombining(*current, *incoming))) {
            QRegion &larger = current->rectCount() > incoming->rectCount() ? *current : *incoming;
            larger = QRegion(larger.boundingRect());
            if (!budget.spend(regionCombining(*current, *incoming))) {
                current = QRegion(current->boundingRect());
                incoming = QRegion(incoming->boundingRect());
            }
        }
        QRegion combined;
        switch (mode) {
        case RgnAnd:
            combined = current->intersected(*incoming);
            break;
        case RgnOr:
            combined = current->united(*incoming);
            break;
        case RgnXor:
            combined = current->xored(*incoming);
            break;
        case RgnDiff:
            combined = current->subtracted(*incoming);
            break;
        default:
            combined = *current;
            break;
        }
        c = Clip();
        c.active = true;
        c.region = std::move(combined);
        keep(c, budget);
        return true;
    }
    // True shapes go through Qt's boolean operations on paths. Rectangles made shapes for
    // them cost a figure each.
    const qint64 made = c.region ? c.region->rectCount() : 0;
    QPainterPath currentPath, incomingPath = device;
    if (budget.spend(made * cost::regionRect, made * 5 * cost::elementBytes)) {
        currentPath = pathOf(c);
    } else {
        currentPath = boxPath(m_toDevice.mapRect(QRectF(c.region->boundingRect())));
        incomingPath = boxPath(device.boundingRect());
    }
    // Combining shapes costs far more than linear time in the edges that may cross: where the
    // budget cannot pay for it, the larger shape, then both, stand in by their bounding boxes.
    if (!affordCombining(currentPath, incomingPath, budget)) {
        QPainterPath &larger = currentPath.elementCount() > incomingPath.elementCount() ? currentPath : incomingPath;
        larger = boxPath(larger.boundingRect());
        if (!affordCombining(currentPath, incomingPath, budget)) {
            currentPath = boxPath(currentPath.boundingRect());
            incomingPath = boxPath(incomingPath.boundingRect());
        }
    }
    QPainterPath combined;
    switch (mode) {
    case RgnAnd:
        combined = currentPath.intersected(incomingPath);
        break;
    case RgnOr:
        combined = currentPath.united(incomingPath);
        break;
    case RgnXor:
        combined = currentPath.united(incomingPath).subtracted(currentPath.intersected(incomingPath));
        break;
    case RgnDiff:
        combined = currentPath.subtracted(incomingPath);
        break;
    default:
        combined = currentPath;
        break;
    }
    c = Clip();
    c.active = true;
    c.path = std::move(combined);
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
    if (m_clip.region) {
        if (!budget.spend(m_clip.region->rectCount() * cost::point))
            return false;
        // Whole pixels: GDI moves its regions by whole device pixels.
        const QPointF by = m_toTarget.map(device) - m_toTarget.map(QPointF(0, 0));
        m_clip.region->translate(int(std::clamp(std::round(by.x()), -farPixels, farPixels)),
            int(std::clamp(std::round(by.y()), -farPixels, farPixels)));
        return true;
    }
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
        const std::optional<QRegion> meta = regionOf(m_meta), clip = regionOf(m_clip);
        if (meta && clip) {
            const QRegion met = budget.spend(regionCombining(*meta, *clip)) ? meta->intersected(*clip)
                                                                            : meta->intersected(clip->boundingRect());
            m_meta = Clip();
            m_meta.active = true;
            m_meta.region = met;
        } else {
            const QPainterPath metaPath = pathOf(m_meta), clipPath = pathOf(m_clip);
            m_meta = Clip();
            m_meta.active = true;
            m_meta.path = affordCombining(metaPath, clipPath, budget)
                ? metaPath.intersected(clipPath)
                : metaPath.intersected(boxPath(clipPath.boundingRect()));
        }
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
        const std::optional<QRegion> a = regionOf(c), b = regionOf(meta);
        if (a && b)
            return budget.spend(regionCombining(*a, *b)) ? a->intersected(*b) : a->intersected(b->boundingRect());
        const QPainterPath pa = pathOf(c), pb = pathOf(meta);
        return affordCombining(pa, pb, budget) ? pa.intersected(pb) : pa.intersected(boxPath(pb.boundingRect()));
    }
    const Clip &one = c.active ? c : meta;
    if (one.rect)
        return *one.rect;
    if (one.region)
        return *one.region;
    return one.path;
}

} // namespace lumbrix::metafile

#pragma once

#include "platform/metafile/playback_budget.h"

#include <QPainterPath>
#include <QRectF>

#include <optional>
#include <variant>

namespace lumbrix::metafile {

/// A clipping area in device units: none, a rectangle, or any shape.
struct Clip {
    bool active = false;
    std::optional<QRectF> rect; ///< set while the area is a plain rectangle
    QPainterPath path;
    PlaybackBudget::Kept kept; ///< the memory of `path`, shared with the states that saved it
    QPainterPath toPath() const;
};

/// A path holding just `box`.
QPainterPath boxPath(const QRectF &box);

/// Pays for an exact boolean operation on `a` and `b` (simplifying `a` when `b` is empty);
/// false when it costs more than `budget` has left.
[[nodiscard]] bool affordCombining(const QPainterPath &a, const QPainterPath &b, PlaybackBudget &budget);

/// The clipping of a device context, in device units: the clip the records set and the meta
/// region it is intersected with. Shapes the budget cannot combine exactly stand in by their
/// bounding boxes; shapes whose memory it cannot keep, too. The mutators return whether the
/// area that clips drawing may have changed.
class ClipState
{
public:
    const Clip &clip() const { return m_clip; }
    const Clip &metaRegion() const { return m_meta; }

    /// Combines `device` with the clip by `mode` (RGN_AND ... RGN_COPY); `rect` is the same area
    /// when it is an upright rectangle. No clip counts as `visibleDevice`, the part of the
    /// device that shows.
    [[nodiscard]] bool combine(const QPainterPath &device,
        int mode,
        const std::optional<QRectF> &rect,
        const QRectF &visibleDevice,
        PlaybackBudget &budget);
    /// SelectClipRgn: COPY without a region removes the clip; other modes without one do nothing.
    [[nodiscard]] bool select(
        const QPainterPath *device, int mode, const QRectF &visibleDevice, PlaybackBudget &budget);
    /// IntersectClipRect and ExcludeClipRect of a rectangle in logical units.
    [[nodiscard]] bool intersectRect(
        const QRectF &logical, const QTransform &page, const QRectF &visibleDevice, PlaybackBudget &budget);
    [[nodiscard]] bool excludeRect(
        const QRectF &logical, const QTransform &page, const QRectF &visibleDevice, PlaybackBudget &budget);
    /// Moves the clip by `device` units; a shape the budget cannot pay to move stays.
    [[nodiscard]] bool offset(QPointF device, PlaybackBudget &budget);
    /// SetMetaRgn: the meta region becomes its intersection with the clip, which is removed.
    [[nodiscard]] bool setMetaRegion(PlaybackBudget &budget);

    /// What drawing is clipped to: nothing, a rectangle, or a shape.
    using Area = std::variant<std::monostate, QRectF, QPainterPath>;
    Area area(PlaybackBudget &budget) const;

private:
    Clip m_clip;
    Clip m_meta;
};

} // namespace lumbrix::metafile

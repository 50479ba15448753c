#pragma once

#include "platform/metafile/playback_budget.h"

#include <QPainterPath>
#include <QRectF>
#include <QRegion>
#include <QTransform>

#include <optional>
#include <variant>

namespace lumbrix::metafile {

/// A clipping area: none, a rectangle or any shape in device units, or a set of rectangles
/// in target pixels.
struct Clip {
    bool active = false;
    std::optional<QRectF> rect; ///< set while the area is a plain rectangle
    /// Set while the area is a set of upright rectangles, in whole target pixels: GDI's
    /// regions, combined by their rectangles rather than as shapes.
    std::optional<QRegion> region;
    QPainterPath path;
    PlaybackBudget::Kept kept; ///< the memory of `path` or `region`, shared with the states that saved it
};

/// A path holding just `box`.
QPainterPath boxPath(const QRectF &box);

/// The work of combining regions `a` and `b` by a boolean operation: QRegion's banded
/// algorithm takes time linear in the rectangles it reads and makes, and makes no more than
/// this counts.
qint64 regionCombining(const QRegion &a, const QRegion &b);

/// Pays for an exact boolean operation on `a` and `b` (simplifying `a` when `b` is empty);
/// false when it costs more than `budget` has left.
[[nodiscard]] bool affordCombining(const QPainterPath &a, const QPainterPath &b, PlaybackBudget &budget);

/// The clipping of a device context: the clip the records set and the meta region it is
/// intersected with. Areas made of upright rectangles (regions, clip rectangles) are kept and
/// combined as sets of rectangles in target pixels, where GDI keeps them in whole device
/// pixels; other shapes are kept in device units, and shapes the budget cannot combine
/// exactly stand in by their bounding boxes; shapes whose memory it cannot keep, too. The
/// mutators return whether the area that clips drawing may have changed.
class ClipState
{
public:
    /// `deviceToTarget` maps device units to the target's pixels, in which regions are kept;
    /// it scales and moves, never turns.
    explicit ClipState(const QTransform &deviceToTarget = QTransform());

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

    /// What drawing is clipped to: nothing, a rectangle or a shape in device units, or
    /// rectangles in target pixels.
    using Area = std::variant<std::monostate, QRectF, QPainterPath, QRegion>;
    Area area(PlaybackBudget &budget) const;

    /// `clip` as a shape in device units.
    QPainterPath pathOf(const Clip &clip) const;

private:
    /// `device`'s rectangles in target pixels, when it is made of upright rectangles only.
    std::optional<QRegion> rectanglesOf(const QPainterPath &device, PlaybackBudget &budget) const;
    /// `clip` as rectangles in target pixels, when it is a rectangle or rectangles.
    std::optional<QRegion> regionOf(const Clip &clip) const;
    void keep(Clip &clip, PlaybackBudget &budget) const;

    QTransform m_toTarget;
    QTransform m_toDevice;
    Clip m_clip;
    Clip m_meta;
};

} // namespace lumbrix::metafile

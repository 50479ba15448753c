#pragma once

#include "platform/metafile/metafile.h"
#include "platform/metafile/playback_budget.h"

#include <QImage>
#include <QPainter>

namespace lumbrix::metafile {

class GdiContext;

/// How playing a metafile went.
struct Playback {
    bool stopped = false; ///< the budget ran out before the last record, which were left unplayed
    bool truncated = false; ///< the file ended inside a record, whose rest was never read
    qint64 damaged = 0; ///< records that made no sense, each left out on its own
    /// Every record the file holds was played.
    bool complete() const { return !stopped && !truncated; }
};

/// Plays the records of `mf` onto `painter`, mapping the picture's frame onto `target`
/// (painter coordinates), within `budget`: records that would take more work or memory than
/// it has left are left out, and playing stops once the budget runs out (which `budget` then
/// says), keeping what it drew. A damaged record is left out and playing goes on, as the next
/// record is found by the sizes the records give.
[[nodiscard]] Playback playMetafile(
    const Metafile &mf, QPainter &painter, const QRectF &target, PlaybackBudget &budget);

/// The part `visible` of the picture drawn at `drawSize` pixels ((0, 0) being its top-left
/// corner), on a white page: metafiles are drawn for paper and most leave their background
/// transparent. Played within `budget`, or within a budget of its own. Whatever playing drew is
/// the picture, however far it got.
Result<QImage> renderMetafile(const Metafile &mf, QSize drawSize, QRect visible, PlaybackBudget &budget);
Result<QImage> renderMetafile(const Metafile &mf, QSize drawSize, QRect visible);

/// The record players, one per format, each through the record loop of record_loop.h.
[[nodiscard]] Playback playWmf(const Metafile &mf, GdiContext &dc, PlaybackBudget &budget);
[[nodiscard]] Playback playEmf(const Metafile &mf, GdiContext &dc, PlaybackBudget &budget);

} // namespace lumbrix::metafile

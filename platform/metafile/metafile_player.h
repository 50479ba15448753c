#pragma once

#include "platform/metafile/metafile.h"
#include "platform/metafile/playback_budget.h"

#include <QImage>
#include <QPainter>

namespace lumbrix::metafile {

class GdiContext;

/// Plays the records of `mf` onto `painter`, mapping the picture's frame onto `target`
/// (painter coordinates), within `budget`: records that would take more work or memory than
/// it has left are left out, and playing stops once the budget runs out, keeping what it drew.
/// Stops at a record it cannot make sense of, too.
void playMetafile(const Metafile &mf, QPainter &painter, const QRectF &target, PlaybackBudget &budget);

/// The part `visible` of the picture drawn at `drawSize` pixels ((0, 0) being its top-left
/// corner), on a white page: metafiles are drawn for paper and most leave their background
/// transparent. Played within `budget`, or within a budget of its own.
Result<QImage> renderMetafile(const Metafile &mf, QSize drawSize, QRect visible, PlaybackBudget &budget);
Result<QImage> renderMetafile(const Metafile &mf, QSize drawSize, QRect visible);

/// Record players, one per format; each returns false when it stops early.
bool playWmf(const Metafile &mf, GdiContext &dc, PlaybackBudget &budget);
bool playEmf(const Metafile &mf, GdiContext &dc, PlaybackBudget &budget);

} // namespace lumbrix::metafile

#pragma once

#include "platform/metafile/metafile.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>

namespace lumbrix::metafile {

class GdiContext;

/// How long one playback may take before it stops with what it has drawn. Fuzzing builds
/// stop sooner: they play every input several times, and count ten seconds as a hang.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr int maxPlaybackMilliseconds = 1'000;
#else
inline constexpr int maxPlaybackMilliseconds = 10'000;
#endif

/// Plays the records of `mf` onto `painter`, mapping the picture's frame onto `target`
/// (painter coordinates). Stops at a record it cannot make sense of, keeping what it drew.
void playMetafile(const Metafile &mf, QPainter &painter, const QRectF &target);

/// The part `visible` of the picture drawn at `drawSize` pixels ((0, 0) being its top-left
/// corner), on a white page: metafiles are drawn for paper and most leave their background
/// transparent.
Result<QImage> renderMetafile(const Metafile &mf, QSize drawSize, QRect visible);

/// Record players, one per format; each returns false when it stops early.
bool playWmf(const Metafile &mf, GdiContext &dc, const QDeadlineTimer &deadline);
bool playEmf(const Metafile &mf, GdiContext &dc, const QDeadlineTimer &deadline);

} // namespace lumbrix::metafile

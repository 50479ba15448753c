#pragma once

#include "platform/picture/decoding.h"

#include <QIODevice>
#include <QImage>

namespace lumbrix {

/// A GIF's canvas size from its header (as far as its first frame reaches where the header
/// gives none). Decodes nothing.
Result<PictureInfo> readGifInfo(QIODevice &device);

/// Decodes a GIF's first frame once for drawing it at `drawSize` and returns the part inside
/// `visible`. Its lines go straight into the scaling, so only the drawn part and a line or two
/// are ever held; transparent pixels, and the canvas the frame leaves uncovered, show black
/// like the picture area. A file cut short shows what it holds, the rest in grey; an
/// interlaced one shows the rows it holds stretched over the rows still missing below them.
/// `frameMs`, when given, learns how long the first frame stays before the next (an animated
/// GIF), or 0 when no other frame follows it. Decoding stops once `stop` is asked to.
Result<QImage> renderGif(QIODevice &device,
    const PictureInfo &info,
    QSize drawSize,
    QRect visible,
    int *frameMs = nullptr,
    const std::stop_token &stop = {});

} // namespace lumbrix

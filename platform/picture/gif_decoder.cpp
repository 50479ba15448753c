#include "platform/picture/gif_decoder.h"

#include "platform/picture/gif_animation.h"
#include "platform/picture/gif_reader.h"

namespace lumbrix {

namespace {

/// giflib's state (its code tables and buffers) and ours besides the scaling: a line of
/// indices and one of colours, whatever the drawn size.
qint64 gifFixedBytes(QSize canvas)
{
    return 32 * 1024 + qint64(canvas.width()) * 5;
}

} // namespace

Result<PictureInfo> readGifInfo(QIODevice &device)
{
    GifReader reader(device);
    const Status opened = reader.open();
    if (!opened)
        return Result<PictureInfo>::failure(opened.error());
    const auto canvas = gifCanvasSize(reader);
    if (!canvas)
        return Result<PictureInfo>::failure(canvas.error());
    const Status size = checkPictureSize(*canvas);
    if (!size)
        return Result<PictureInfo>::failure(size.error());
    PictureInfo info;
    info.storedSize = *canvas;
    info.fixedBytes = gifFixedBytes(*canvas);
    return info;
}

Result<QImage> renderGif(QIODevice &device,
    const PictureInfo &info,
    QSize drawSize,
    QRect visible,
    int *frameMs,
    const std::stop_token &stop)
{
    if (frameMs)
        *frameMs = 0;
    GifReader reader(device);
    reader.setStopToken(stop);
    const Status opened = reader.open();
    if (!opened)
        return Result<QImage>::failure(opened.error());
    const auto canvas = gifCanvasSize(reader);
    if (!canvas)
        return Result<QImage>::failure(canvas.error());
    if (*canvas != info.storedSize) // the file changed since it was measured
        return Result<QImage>::failure(reason::damaged());
    GifFrame frame;
    if (!reader.nextFrame(frame))
        return Result<QImage>::failure(reader.reachedTrailer() ? reason::damaged() : reader.failure());
    reader.startWork(maxGifFrameWork);
    bool nothingDecoded = false;
    auto image = resampleGifFrame(
        reader, frame, *canvas, drawSize, visible, false, 0xff000000, info.fixedBytes, &nothingDecoded);
    if ((image && nothingDecoded) || stop.stop_requested())
        return Result<QImage>::failure(reader.failure());
    // Whether the picture changes: another image after the first, whose data is skipped
    // (nothing is left of it once it was drawn whole).
    GifFrame second;
    if (image && frameMs && reader.nextFrame(second))
        *frameMs = animationDelayMs(frame.delayCs);
    return image;
}

} // namespace lumbrix

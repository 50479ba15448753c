#include "platform/picture/gif_animation.h"

#include "platform/picture/gif_reader.h"
#include "platform/picture/resampler.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace lumbrix {

namespace {

/// Each channel of a premultiplied pixel times `factor` / 255.
inline QRgb scaled(QRgb pixel, int factor)
{
    const auto channel = [factor](int value) {
        return (value * factor + 127) / 255;
    };
    return qRgba(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)), channel(qAlpha(pixel)));
}

} // namespace

int shownFrameMs(int delayMs, int costMs)
{
    // The next frame is composed while this one is shown: four times its cost leaves the
    // thread idle three quarters of the time.
    constexpr int share = 4;
    return std::max(delayMs, costMs * share);
}

int animationDelayMs(int hundredths)
{
    return (hundredths <= 1 ? 10 : hundredths) * 10;
}

struct GifAnimation::State {
    std::unique_ptr<QIODevice> device;
    std::unique_ptr<GifReader> reader; // reads `device`
    QSize canvas;
    QSize drawSize;
    QRect visible;
    int frameCount = 0;
    int plays = 1;
    qint64 otherBytes = 0;

    int index = -1; // the frame shown last in this play
    int playsDone = 0;
    bool finished = false;
    AnimationFrame lastFrame;
    QImage composed; // the visible part of the canvas drawn at drawSize, premultiplied
    // The frame shown last: how it goes, where it lies on the canvas and where it was drawn.
    int disposal = 0;
    QRect frameRect;
    QRect frameArea;
    QImage saved; // what lay beneath it in frameArea, when it is to be restored

    /// The drawn pixels that part `rect` of the canvas reaches, shrunk or grown, within the
    /// visible part; a pixel or two more at each side, where the frame lends no weight.
    QRect reach(const QRect &rect) const
    {
        if (rect.isEmpty())
            return {};
        const double sx = double(drawSize.width()) / canvas.width();
        const double sy = double(drawSize.height()) / canvas.height();
        const auto low = [](int edge, double scale) {
            return int(std::max(-1.0, std::floor((edge - 1) * scale) - 1));
        };
        const auto high = [](int edge, double scale) {
            return int(std::min(double(INT_MAX - 1), std::ceil((edge + 2) * scale) + 1));
        };
        return QRect(QPoint(low(rect.left(), sx), low(rect.top(), sy)),
                   QPoint(high(rect.right(), sx), high(rect.bottom(), sy)))
            & visible;
    }

    /// Lays a premultiplied image drawn at `area` over the composed canvas.
    void layOver(const QImage &image, const QRect &area)
    {
        const QPoint at = area.topLeft() - visible.topLeft();
        for (int y = 0; y < image.height(); ++y) {
            const auto *src = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            auto *dst = reinterpret_cast<QRgb *>(composed.scanLine(at.y() + y)) + at.x();
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(src[x]);
                if (alpha == 255)
                    dst[x] = src[x];
                else if (alpha > 0)
                    dst[x] = src[x] + scaled(dst[x], 255 - alpha);
            }
        }
    }

    /// Clears part `rect` of the canvas to transparent, as far as it covers each drawn
    /// pixel of `area`.
    Status clear(const QRect &rect, const QRect &area)
    {
        Resampler coverage(canvas, drawSize, area, true);
        coverage.setMissingColor(0);
        const QRect wanted = coverage.wantedArea();
        const QRect columns = rect & wanted;
        if (columns.isEmpty())
            return Status::success();
        std::vector<QRgb> row(size_t(wanted.width()), 0);
        std::fill(row.begin() + (columns.left() - wanted.left()),
            row.begin() + (columns.right() + 1 - wanted.left()),
            0xffffffff);
        coverage.addRows(rect.top(), rect.bottom(), row.data(), wanted.left());
        const QImage covered = coverage.takeResult();
        if (covered.isNull())
            return Status::failure(reason::outOfMemory());
        const QPoint at = area.topLeft() - visible.topLeft();
        for (int y = 0; y < covered.height(); ++y) {
            const auto *cover = reinterpret_cast<const QRgb *>(covered.constScanLine(y));
            auto *dst = reinterpret_cast<QRgb *>(composed.scanLine(at.y() + y)) + at.x();
            for (int x = 0; x < covered.width(); ++x)
                dst[x] = scaled(dst[x], 255 - qAlpha(cover[x]));
        }
        return Status::success();
    }

    /// Does with the frame shown last what its disposal asks, before the next is drawn.
    Status dispose()
    {
        if (disposal == 2 && !frameArea.isEmpty())
            return clear(frameRect, frameArea);
        if (disposal == 3 && !saved.isNull()) {
            const QPoint at = frameArea.topLeft() - visible.topLeft();
            const qsizetype bytes = qsizetype(saved.width()) * 4;
            for (int y = 0; y < saved.height(); ++y)
                std::copy_n(saved.constScanLine(y), bytes, composed.scanLine(at.y() + y) + at.x() * 4);
        }
        return Status::success();
    }

    /// Back to an empty canvas before the first frame.
    bool rewind()
    {
        index = -1;
        disposal = 0;
        frameRect = frameArea = QRect();
        saved = QImage();
        composed.fill(0);
        return reader->rewind();
    }

    /// The composed canvas over the black picture area.
    QImage opaque() const
    {
        QImage image(composed.size(), QImage::Format_RGB32);
        if (image.isNull())
            return image;
        for (int y = 0; y < image.height(); ++y) {
            const auto *src = reinterpret_cast<const QRgb *>(composed.constScanLine(y));
            auto *dst = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                dst[x] = src[x] | 0xff000000;
        }
        return image;
    }
};

GifAnimation::GifAnimation(std::unique_ptr<State> state)
    : m_state(std::move(state))
{ }

GifAnimation::GifAnimation(GifAnimation &&other) noexcept = default;
GifAnimation &GifAnimation::operator=(GifAnimation &&other) noexcept = default;
GifAnimation::~GifAnimation() = default;

Result<GifAnimation> GifAnimation::open(const QString &path, QSize drawSize, QRect visible)
{
    // Only regular files, so that a pipe or a device with a picture's name cannot block.
    const QFileInfo info(path);
    if (!info.exists())
        return Result<GifAnimation>::failure(reason::fileMissing());
    if (!info.isFile())
        return Result<GifAnimation>::failure(reason::cannotRead());
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return Result<GifAnimation>::failure(reason::cannotRead());
    if (file->size() == 0)
        return Result<GifAnimation>::failure(reason::emptyFile());
    return open(std::move(file), drawSize, visible);
}

Result<GifAnimation> GifAnimation::open(std::unique_ptr<QIODevice> device, QSize drawSize, QRect visible)
{
    using Failure = Result<GifAnimation>;
    auto state = std::make_unique<State>();
    state->device = std::move(device);
    state->reader = std::make_unique<GifReader>(*state->device);
    GifReader &reader = *state->reader;
    const Status opened = reader.open();
    if (!opened)
        return Failure::failure(opened.error());
    const auto canvas = gifCanvasSize(reader);
    if (!canvas)
        return Failure::failure(canvas.error());
    const Status size = checkPictureSize(*canvas);
    if (!size)
        return Failure::failure(size.error());
    state->canvas = *canvas;
    state->drawSize = drawSize;
    state->visible = visible & QRect(QPoint(0, 0), drawSize);

    // One pass over the file, decoding nothing: the frames, the work they ask for (their
    // lines on the canvas and the clear codes of their data) and the loop count.
    reader.startWork(maxGifPlayWork);
    GifFrame frame;
    while (reader.nextFrame(frame)) {
        if (++state->frameCount > maxGifFrames)
            return Failure::failure(reason::tooManyFrames(maxGifFrames));
        const qint64 before = reader.work();
        const int lines = frame.interlaced ? frame.rect.height()
                                           : std::clamp(canvas->height() - frame.rect.top(), 0, frame.rect.height());
        if (!reader.addWork(gifFrameSetupWork + qint64(lines) * frame.rect.width()) || !reader.skipPixels()
            || reader.work() - before > maxGifFrameWork) {
            if (reader.failure() == reason::tooMuchWork() || reader.work() - before > maxGifFrameWork)
                return Failure::failure(reason::tooMuchWork());
            break; // the file ends in this frame's data: it shows as far as it goes
        }
    }
    if (reader.failure() == reason::tooMuchWork())
        return Failure::failure(reason::tooMuchWork());
    if (state->frameCount == 0)
        return Failure::failure(reader.reachedTrailer() ? reason::damaged() : reader.failure());
    const int loops = reader.loopCount();
    state->plays = loops < 0 ? 1 : (loops == 0 ? 0 : loops + 1);

    // The canvas, a copy of it for a frame that restores what it covers, the frame given
    // out, and what one frame's decoding and scaling take.
    const qint64 visibleBytes = qint64(state->visible.width()) * state->visible.height() * 4;
    state->otherBytes = 32 * 1024 + qint64(canvas->width()) * 5 + 3 * visibleBytes;
    const Resampler largest(*canvas, drawSize, state->visible, true);
    const qint64 needed = saturatingSum(state->otherBytes, largest.memoryNeeded());
    if (needed > maxDisplayBytes)
        return Failure::failure(reason::tooMuchMemory(needed));
    state->composed = QImage(state->visible.size(), QImage::Format_ARGB32_Premultiplied);
    if (!state->visible.isEmpty() && state->composed.isNull())
        return Failure::failure(reason::outOfMemory());
    if (!state->rewind())
        return Failure::failure(reason::cannotRead());
    return GifAnimation(std::move(state));
}

int GifAnimation::frameCount() const
{
    return m_state->frameCount;
}

int GifAnimation::plays() const
{
    return m_state->plays;
}

Result<AnimationFrame> GifAnimation::nextFrame()
{
    State &s = *m_state;
    if (s.finished)
        return s.lastFrame;
    if (s.index + 1 >= s.frameCount) { // a play begins
        if (s.index >= 0)
            ++s.playsDone;
        if (!s.rewind())
            return Result<AnimationFrame>::failure(reason::cannotRead());
    } else if (s.index >= 0) {
        const Status disposed = s.dispose();
        if (!disposed)
            return Result<AnimationFrame>::failure(disposed.error());
    }
    GifReader &reader = *s.reader;
    GifFrame frame;
    if (!reader.nextFrame(frame)) // the file has changed since it was opened
        return Result<AnimationFrame>::failure(reader.reachedTrailer() ? reason::damaged() : reader.failure());
    ++s.index;
    reader.startWork(maxGifFrameWork);
    s.disposal = frame.disposal;
    s.frameRect = frame.rect & QRect(QPoint(0, 0), s.canvas);
    s.frameArea = s.reach(s.frameRect);
    s.saved = frame.disposal == 3 ? s.composed.copy(s.frameArea.translated(-s.visible.topLeft())) : QImage();
    if (!s.frameArea.isEmpty()) {
        const auto drawn = resampleGifFrame(reader, frame, s.canvas, s.drawSize, s.frameArea, true, 0, s.otherBytes);
        if (!drawn)
            return Result<AnimationFrame>::failure(drawn.error());
        s.layOver(*drawn, s.frameArea);
    }

    AnimationFrame shown;
    shown.image = s.opaque();
    if (shown.image.isNull() && !s.visible.isEmpty())
        return Result<AnimationFrame>::failure(reason::outOfMemory());
    shown.delayMs = animationDelayMs(frame.delayCs);
    shown.index = s.index;
    const bool lastPlay = s.plays > 0 && s.playsDone + 1 >= s.plays;
    shown.last = s.frameCount == 1 || (lastPlay && s.index == s.frameCount - 1);
    if (shown.last) {
        s.finished = true;
        s.lastFrame = shown;
    }
    return shown;
}

void GifAnimation::setStopToken(std::stop_token stop)
{
    m_state->reader->setStopToken(std::move(stop));
}

void GifAnimation::restart()
{
    State &s = *m_state;
    s.playsDone = 0;
    s.finished = false;
    s.lastFrame = AnimationFrame();
    s.rewind();
}

} // namespace lumbrix

#pragma once

// What the GIF fuzz target and the replay test do with an animation: open it at two sizes and
// crops the way the display will, play it a couple of times round and start it again, and
// check what the animation model promises.

#include "platform/picture/gif_animation.h"
#include "platform/picture_service.h"

#include <QString>

#include <algorithm>

#include "fuzz/raster_harness.h"

namespace lumbrix::fuzz {

/// Opens and plays the animation at `path`; returns what broke a promise of the animation
/// model, or an empty text. A crash, a sanitizer report or a hang is the caller's to see.
inline QString exerciseAnimation(const QString &path)
{
    const auto measured = measurePicture(path);
    const QSize natural = naturalPixels(measured);
    const QSize shrunk = shrunkToFit(natural);
    const QSize grown = grownThrice(natural);
    const struct {
        QSize drawSize;
        QRect visible;
    } plays[] = {
        {shrunk, QRect(QPoint(0, 0), shrunk)},
        {grown, QRect(-7, -5, 90, 70)},
    };
    for (const auto &p : plays) {
        auto opened = GifAnimation::open(path, p.drawSize, p.visible);
        if (!opened) {
            if (opened.error().isEmpty())
                return QStringLiteral("opening failed without a reason");
            continue;
        }
        if (!measured)
            return QStringLiteral("opened an animation that could not be measured");
        GifAnimation &animation = opened.value();
        const int frames = animation.frameCount();
        if (frames <= 0 || animation.plays() < 0)
            return QStringLiteral("opened %1 frames to play %2 times").arg(frames).arg(animation.plays());
        const QSize part = (p.visible & QRect(QPoint(0, 0), p.drawSize)).size();
        int expected = 0;
        int lastIndex = -1;
        for (int call = 0; call < std::min(2 * frames + 2, 24); ++call) {
            const auto frame = animation.nextFrame();
            if (!frame) {
                if (frame.error().isEmpty())
                    return QStringLiteral("a frame failed without a reason");
                break;
            }
            if (frame->image.size() != part)
                return QStringLiteral("a frame of %1 x %2 pixels for a part of %3 x %4")
                    .arg(frame->image.width())
                    .arg(frame->image.height())
                    .arg(part.width())
                    .arg(part.height());
            if (frame->delayMs < 20)
                return QStringLiteral("a frame shown for %1 ms").arg(frame->delayMs);
            if (lastIndex >= 0 && (frame->index != lastIndex || !frame->last))
                return QStringLiteral("frame %1 came after the last one").arg(frame->index);
            if (lastIndex < 0 && frame->index != expected)
                return QStringLiteral("frame %1 came where %2 was due").arg(frame->index).arg(expected);
            expected = (frame->index + 1) % frames;
            if (frame->last)
                lastIndex = frame->index;
        }
        animation.restart();
        const auto again = animation.nextFrame();
        if (again && again->index != 0)
            return QStringLiteral("frame %1 came first after a restart").arg(again->index);
    }
    return {};
}

} // namespace lumbrix::fuzz

#pragma once

#include "platform/result.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <stop_token>

class QIODevice;

namespace lumbrix {

/// One picture of an animation as it is shown, and for how long.
struct AnimationFrame {
    QImage image; ///< the visible part at the drawn size, opaque: what is transparent shows black
    int delayMs = 0; ///< how long it stays before the next frame: 10 ms a hundredth, 100 ms for 0 or 1
    int index = 0; ///< which of the file's frames it is, from 0
    bool last = false; ///< the animation ends on it (it plays once, or its last loop is done)
    int costMs = 0; ///< the processor time composing it took, when whoever composed it counted
};

/// How long a frame that stays `delayMs` and took `costMs` of processor time to compose is
/// shown: an animation whose frames cost more than their time slows down, so that playing it
/// takes at most a quarter of a core on average rather than all of one.
int shownFrameMs(int delayMs, int costMs);

/// How long a frame stored with a delay of `hundredths` stays: delays of 0 and 1, which
/// browsers also stretch, as 10.
int animationDelayMs(int hundredths);

/// An animated GIF, composed frame after frame at the size it is drawn, in the order and for
/// the time the file asks: each frame laid over what the frames before it left, after the
/// one before was kept, cleared or taken back as its disposal says, as often as the loop
/// count says. Holds the open file, the visible part of the canvas and at most one copy of
/// it, never a frame at full size. No widget and no clock: whoever shows the frames keeps
/// the time. Used by one thread at a time; it may move between threads, and is cheap to move.
class GifAnimation
{
public:
    /// Opens the GIF at `path` for drawing at `drawSize`, of which the part `visible` (device
    /// pixels, (0, 0) being the drawn picture's top-left corner) is shown. Reads the whole file
    /// once to count its frames and their work; refuses, with the reason, what the picture
    /// service refuses, and animations of more than maxGifFrames frames or whose play would
    /// take more than maxGifPlayWork.
    static Result<GifAnimation> open(const QString &path, QSize drawSize, QRect visible);
    /// The same for a GIF the device holds (open for reading, and able to seek).
    static Result<GifAnimation> open(std::unique_ptr<QIODevice> device, QSize drawSize, QRect visible);

    GifAnimation(GifAnimation &&other) noexcept;
    GifAnimation &operator=(GifAnimation &&other) noexcept;
    ~GifAnimation();

    /// The frames the file holds, the last perhaps cut short.
    int frameCount() const;
    /// How many times it plays: 1 for a GIF without a loop count, 0 for ever.
    int plays() const;
    /// Whether it has frames to change to: more than one.
    bool animated() const { return frameCount() > 1; }

    /// The next frame in playing order, composed: the first at the start of every play. Once
    /// a frame marked `last` has been given, gives it again. Fails only when the file no
    /// longer holds what it held when opened, or memory runs out.
    Result<AnimationFrame> nextFrame();
    /// Goes back to before the first frame of the first play.
    void restart();
    /// Composing stops at the next line once `stop` is asked to; the frame then fails, and
    /// the animation is to be dropped.
    void setStopToken(std::stop_token stop);

private:
    struct State;
    explicit GifAnimation(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace lumbrix

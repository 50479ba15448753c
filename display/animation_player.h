#pragma once

#include "platform/picture/gif_animation.h"
#include "platform/picture_cache.h"

#include <QObject>
#include <QPoint>

#include <memory>
#include <optional>

namespace lumbrix {

class AnimationWorker;
class Clock;
class ClockTimer;
class PictureArea;

/// Plays an animated picture in a picture area once its first frame is drawn: each frame
/// follows the one before when that one's time is up, composed on a worker thread at the
/// drawn size and drawn where the first was. It plays while the picture is on screen:
/// another picture asked for, or anything else drawn in the area, stops it for good; the
/// window hidden or minimised, or held (covered by another), pauses it, and it goes on with
/// the time the frame had left when it can be seen again. A GIF that plays a number of times
/// stops on its last frame. One animation per area: the area owns its player. The frames'
/// time is kept by `clock`.
class AnimationPlayer : public QObject
{
    Q_OBJECT
public:
    AnimationPlayer(PictureArea &area, Clock &clock);
    ~AnimationPlayer() override;

    /// Plays the animated GIF at `path`, whose first frame the area shows at `devicePos` as
    /// drawn at `place`, for `firstFrameMs` before the next.
    void play(const QString &path, const PicturePlace &place, QPoint devicePos, int firstFrameMs);
    /// Stops on the frame shown; nothing more of this animation is drawn.
    void stop();
    /// Holds the animation while `held` (another window covers the area), else lets it go on.
    void setHeld(bool held);

    /// Whether an animation is on, paused or not, and has frames to come.
    bool isPlaying() const { return m_playing; }
    /// Whether the next frame is composed and waits for its time.
    bool frameWaiting() const { return m_waiting.has_value(); }

signals:
    /// Frame `index` of the file was drawn.
    void frameShown(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// The frame shown has had its time.
    void frameDue();
    void composed(const Result<AnimationFrame> &frame);
    void showWaitingFrame();
    /// Pauses or goes on as the area can now be seen or not.
    void followVisibility();
    bool canBeSeen() const;

    PictureArea &m_area;
    AnimationWorker *m_worker;
    std::unique_ptr<ClockTimer> m_timer;
    QPoint m_at;
    std::optional<AnimationFrame> m_waiting;
    bool m_playing = false;
    bool m_paused = false;
    bool m_due = false; ///< the frame shown has had its time; the next shows when it comes
    bool m_held = false;
    bool m_drawing = false;
    int m_leftMs = 0; ///< while paused: what the frame shown has left of its time
};

} // namespace lumbrix

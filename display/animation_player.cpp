#include "display/animation_player.h"

#include "platform/animation_worker.h"
#include "platform/clock.h"
#include "widgets/picture_area.h"

#include <QEvent>

#include <utility>

namespace lumbrix {

AnimationPlayer::AnimationPlayer(PictureArea &area, Clock &clock)
    : QObject(&area)
    , m_area(area)
{
    setObjectName(QStringLiteral("animationPlayer"));
    m_worker = new AnimationWorker(
        [this](const Result<AnimationFrame> &frame) {
            composed(frame);
        },
        this);
    m_timer = clock.makeTimer([this] {
        frameDue();
    });
    // Whatever else is drawn in the area takes the animation's place.
    connect(&m_area, &PictureArea::canvasChanged, this, [this] {
        if (!m_drawing)
            stop();
    });
    m_area.installEventFilter(this);
    m_area.window()->installEventFilter(this);
}

AnimationPlayer::~AnimationPlayer() = default;

void AnimationPlayer::play(const QString &path, const PicturePlace &place, QPoint devicePos, int firstFrameMs)
{
    stop();
    m_playing = true;
    m_at = devicePos;
    m_leftMs = firstFrameMs;
    m_worker->open(path, place);
    m_paused = true;
    followVisibility();
}

void AnimationPlayer::stop()
{
    m_timer->stop();
    m_waiting.reset();
    m_due = false;
    m_paused = false;
    if (m_playing) {
        m_playing = false;
        m_worker->close();
    }
}

void AnimationPlayer::setHeld(bool held)
{
    m_held = held;
    followVisibility();
}

void AnimationPlayer::composed(const Result<AnimationFrame> &frame)
{
    if (!m_playing)
        return;
    if (!frame) {
        // The file changed under it, or memory ran out: it stays on the frame shown.
        stop();
        return;
    }
    m_waiting = frame.value();
    if (m_due && !m_paused)
        showWaitingFrame();
}

void AnimationPlayer::frameDue()
{
    if (!m_playing || m_paused)
        return;
    if (m_waiting)
        showWaitingFrame();
    else
        m_due = true; // shown as soon as it is composed
}

void AnimationPlayer::showWaitingFrame()
{
    const AnimationFrame frame = std::move(*m_waiting);
    m_waiting.reset();
    m_due = false;
    m_drawing = true;
    m_area.drawImage(frame.image, m_at);
    m_drawing = false;
    if (frame.last) {
        // It has played as often as the file asks: it stays on this frame.
        m_playing = false;
        m_worker->close();
    } else {
        // Composed while this one is on screen, and not before: one frame on its way at most.
        m_worker->composeNext();
        m_timer->start(shownFrameMs(frame.delayMs, frame.costMs));
    }
    emit frameShown(frame.index);
}

bool AnimationPlayer::canBeSeen() const
{
    return !m_held && m_area.isVisible() && !m_area.window()->isMinimized();
}

void AnimationPlayer::followVisibility()
{
    if (!m_playing)
        return;
    const bool seen = canBeSeen();
    if (!seen && !m_paused) {
        m_paused = true;
        if (m_timer->isActive()) {
            m_leftMs = m_timer->remainingMs();
            m_timer->stop();
        }
    } else if (seen && m_paused) {
        m_paused = false;
        if (m_due) {
            if (m_waiting)
                showWaitingFrame();
        } else {
            m_timer->start(m_leftMs);
        }
    }
}

bool AnimationPlayer::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        // Sent once the widget's state is the new one.
        followVisibility();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumbrix

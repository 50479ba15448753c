#include "platform/clock.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace lumbrix {

qint64 SystemClock::nowNanoseconds() const
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

class EventLoopTimer final : public ClockTimer
{
public:
    explicit EventLoopTimer(std::function<void()> due)
    {
        m_timer.setSingleShot(true);
        // Frames of 20 ms are meant as said, not to the nearest 5 % the coarse timers allow.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(due));
    }
    void start(int ms) override { m_timer.start(std::max(0, ms)); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int remainingMs() const override { return m_timer.isActive() ? std::max(0, m_timer.remainingTime()) : 0; }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<ClockTimer> SystemClock::makeTimer(std::function<void()> due)
{
    return std::make_unique<EventLoopTimer>(std::move(due));
}

} // namespace lumbrix

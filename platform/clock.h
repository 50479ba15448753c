#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace lumbrix {

/// A one-shot timer kept by a clock: it calls its function, on the thread that made it, once
/// its time is up. Used from that thread only.
class ClockTimer
{
public:
    virtual ~ClockTimer() = default;
    /// Calls the function once `ms` milliseconds have passed from now; a timer already running
    /// starts its time afresh.
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    /// While active, the milliseconds left; 0 otherwise.
    virtual int remainingMs() const = 0;
};

/// The wall clock, and timers kept by it. The program reads the system's; tests put one in its
/// place that they can move.
class Clock
{
public:
    virtual ~Clock() = default;
    /// Nanoseconds since 1970-01-01 UTC, the scale file times are kept on. Any thread may ask.
    virtual qint64 nowNanoseconds() const = 0;
    /// A stopped timer that calls `due` when its time is up, on the calling thread.
    virtual std::unique_ptr<ClockTimer> makeTimer(std::function<void()> due) = 0;
};

/// The system's wall clock; its timers are the event loop's.
class SystemClock final : public Clock
{
public:
    qint64 nowNanoseconds() const override;
    std::unique_ptr<ClockTimer> makeTimer(std::function<void()> due) override;
};

} // namespace lumbrix

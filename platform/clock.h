#pragma once

#include <QtGlobal>

namespace lumbrix {

/// The wall clock. The program reads the system's; tests put one in its place that they can
/// move.
class Clock
{
public:
    virtual ~Clock() = default;
    /// Nanoseconds since 1970-01-01 UTC, the scale file times are kept on. Any thread may ask.
    virtual qint64 nowNanoseconds() const = 0;
};

/// The system's wall clock.
class SystemClock final : public Clock
{
public:
    qint64 nowNanoseconds() const override;
};

} // namespace lumbrix

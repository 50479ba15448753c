#include "platform/clock.h"

#include <chrono>

namespace lumbrix {

qint64 SystemClock::nowNanoseconds() const
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace lumbrix

#pragma once

#include <QtGlobal>

#include <time.h>

namespace lumbrix::test {

/// The processor time this thread has spent since start(): unlike the wall clock, it does not
/// grow when other programs keep the machine busy.
class ThreadCpuTimer
{
public:
    void start() { m_start = now(); }
    qint64 elapsed() const { return (now() - m_start) / 1'000'000; }

private:
    static qint64 now()
    {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    qint64 m_start = 0;
};

} // namespace lumbrix::test

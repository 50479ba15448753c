#include "platform/metafile/playback_budget.h"

#include <algorithm>
#include <time.h>

namespace lumbrix::metafile {

namespace {

/// The calling thread's processor time, in nanoseconds.
qint64 threadCpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

/// How often the thread's processor time is read: reading it is a system call, where the
/// clock is read in user space.
constexpr qint64 cpuReadEveryNs = 2'000'000;

} // namespace

PlaybackBudget::PlaybackBudget(int milliseconds, qint64 work, qint64 bytes)
    : m_milliseconds(milliseconds)
    , m_workLimit(work)
    , m_byteLimit(bytes)
{
    m_timer.start();
    m_cpuStart = threadCpuNs();
}

bool PlaybackBudget::spend(qint64 work, qint64 bytes)
{
    bytes = std::max<qint64>(bytes, 0);
    // Memory is work too: the system hands it over a page at a time.
    work = std::max<qint64>(work, 0) + bytes / bytesPerWork;
    if (work > m_workLimit - m_work || bytes > m_byteLimit - m_memory->kept) {
        ++m_refusals;
        return false;
    }
    m_work += work;
    m_memory->peak = std::max(m_memory->peak, m_memory->kept + bytes);
    return true;
}

bool PlaybackBudget::affordable(qint64 work)
{
    if (work <= workLeft())
        return true;
    ++m_refusals;
    return false;
}

PlaybackBudget::Kept PlaybackBudget::keep(qint64 bytes)
{
    bytes = std::max<qint64>(bytes, 0);
    if (bytes > m_byteLimit - m_memory->kept) {
        ++m_refusals;
        return nullptr;
    }
    m_memory->kept += bytes;
    m_memory->peak = std::max(m_memory->peak, m_memory->kept);
    // The token owns nothing but the accounting: its deleter gives the bytes back.
    return Kept(static_cast<const void *>(m_memory.get()), [memory = m_memory, bytes](const void *) {
        memory->kept -= bytes;
    });
}

bool PlaybackBudget::expiredBetweenSteps()
{
    constexpr qint64 costlyStep = 1'000'000;
    if (++m_steps % 8 != 0 && m_work - m_workChecked < costlyStep)
        return m_stopped;
    m_workChecked = m_work;
    return expired();
}

bool PlaybackBudget::expired()
{
    if (m_stopped || m_stop.stop_requested())
        return m_stopped = true;
    if (m_elapsed)
        return m_stopped = m_elapsed() >= m_milliseconds;
    const qint64 wallNs = m_timer.nsecsElapsed();
    if (wallNs >= qint64(maxPlaybackWallMilliseconds) * 1'000'000)
        return m_stopped = true;
    if (wallNs - m_cpuReadAt < cpuReadEveryNs)
        return false;
    m_cpuReadAt = wallNs;
    return m_stopped = threadCpuNs() - m_cpuStart >= qint64(m_milliseconds) * 1'000'000;
}

} // namespace lumbrix::metafile

#include "platform/metafile/playback_budget.h"

#include <algorithm>

namespace lumbrix::metafile {

PlaybackBudget::PlaybackBudget(int milliseconds, qint64 work, qint64 bytes)
    : m_milliseconds(milliseconds)
    , m_workLimit(work)
    , m_byteLimit(bytes)
{
    m_timer.start();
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

bool PlaybackBudget::expired()
{
    if (m_stopped)
        return true;
    const qint64 elapsed = m_elapsed ? m_elapsed() : m_timer.elapsed();
    m_stopped = elapsed >= m_milliseconds;
    return m_stopped;
}

} // namespace lumbrix::metafile

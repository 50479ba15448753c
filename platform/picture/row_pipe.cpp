#include "platform/picture/row_pipe.h"

namespace lumbrix {

namespace {

/// Enough for the decoder to run ahead of the sink and back, not more.
constexpr size_t batchCount = 4;

} // namespace

RowPipe::RowPipe(RowSink &sink, int width, int batchRows)
    : m_sink(sink)
    , m_width(width)
    , m_batches(batchCount)
{
    for (size_t i = 0; i < batchCount; ++i) {
        m_batches[i].pixels.resize(size_t(width) * size_t(batchRows));
        m_free.push_back(i);
    }
    m_thread = std::thread([this] {
        run();
    });
}

RowPipe::~RowPipe()
{
    finish();
}

qint64 RowPipe::memoryNeeded(int width, int batchRows)
{
    return qint64(batchCount) * width * batchRows * qint64(sizeof(QRgb));
}

QRgb *RowPipe::take()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] {
        return !m_free.empty();
    });
    m_taken = m_free.front();
    m_free.pop_front();
    return m_batches[m_taken].pixels.data();
}

void RowPipe::send(int firstY, int count, int x0)
{
    {
        const std::lock_guard lock(m_mutex);
        Batch &batch = m_batches[m_taken];
        batch.firstY = firstY;
        batch.count = count;
        batch.x0 = x0;
        m_full.push_back(m_taken);
    }
    m_changed.notify_all();
}

void RowPipe::finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void RowPipe::run()
{
    for (;;) {
        size_t next = 0;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] {
                return !m_full.empty() || m_done;
            });
            if (m_full.empty())
                return;
            next = m_full.front();
            m_full.pop_front();
        }
        const Batch &batch = m_batches[next];
        for (int i = 0; i < batch.count; ++i)
            m_sink.addRow(batch.firstY + i, batch.pixels.data() + size_t(i) * size_t(m_width), batch.x0);
        {
            const std::lock_guard lock(m_mutex);
            m_free.push_back(next);
        }
        m_changed.notify_all();
    }
}

} // namespace lumbrix

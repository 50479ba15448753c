#pragma once

// Rows handed from a decoder to a RowSink on a second thread, so that scaling the rows just
// decoded runs beside decoding the next ones.

#include "platform/picture/decoding.h"

#include <QRgb>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace lumbrix {

/// Hands batches of rows to a RowSink on a thread of its own: on two cores a large picture
/// then takes about as long as its decoding alone. The decoder fills the buffer take() gives
/// and send()s it; a few buffers go round, and take() waits while the sink holds them all.
/// The sink gets the rows in the order they were sent, and is the caller's again after
/// finish().
class RowPipe
{
public:
    /// Batches of up to `batchRows` rows of `width` pixels.
    RowPipe(RowSink &sink, int width, int batchRows);
    ~RowPipe();
    RowPipe(const RowPipe &) = delete;
    RowPipe &operator=(const RowPipe &) = delete;

    /// The memory a pipe of these sizes holds.
    static qint64 memoryNeeded(int width, int batchRows);

    /// A buffer for the next batch: row i of it at take() + i * width.
    QRgb *take();
    /// Hands over the buffer take() gave last, holding `count` rows from row `firstY` on,
    /// whose first pixel is column `x0`.
    void send(int firstY, int count, int x0);
    /// Waits until the sink has taken every row sent.
    void finish();

private:
    struct Batch {
        int firstY = 0;
        int count = 0;
        int x0 = 0;
        std::vector<QRgb> pixels;
    };
    void run();

    RowSink &m_sink;
    const int m_width;
    std::vector<Batch> m_batches;
    std::deque<size_t> m_free;
    std::deque<size_t> m_full;
    size_t m_taken = 0;
    bool m_done = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread; // last: it starts once everything it uses is made
};

} // namespace lumbrix

#pragma once

#include <QByteArray>
#include <QIODevice>

namespace lumbrix {

/// Reads a device byte by byte through its own buffer, never past the end: the shape of
/// reading that run-length and marker-based formats need.
class ByteReader
{
public:
    /// Starts reading `device` at `offset`.
    ByteReader(QIODevice &device, qint64 offset);

    /// The next byte, or -1 at the end of the data.
    int next()
    {
        if (m_pos == m_length && !refill())
            return -1;
        return static_cast<uchar>(m_buffer.constData()[m_pos++]);
    }
    /// Copies the next `count` bytes to `out`; false (with fewer copied) at the end of the data.
    bool read(uchar *out, qint64 count);
    /// Skips `count` bytes; false when the data ends first.
    bool skip(qint64 count);
    /// Skips to the next byte equal to `value`, which next() then returns; false when the
    /// data ends first.
    bool skipTo(uchar value);

private:
    bool refill();

    QIODevice &m_device;
    QByteArray m_buffer;
    int m_pos = 0;
    int m_length = 0;
};

} // namespace lumbrix

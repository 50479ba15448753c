#include "platform/picture/byte_reader.h"

#include <algorithm>
#include <cstring>

namespace lumbrix {

namespace {
constexpr int bufferSize = 64 * 1024;
}

ByteReader::ByteReader(QIODevice &device, qint64 offset)
    : m_device(device)
    , m_buffer(bufferSize, Qt::Uninitialized)
{
    if (!m_device.seek(offset))
        m_buffer.clear();
}

bool ByteReader::refill()
{
    if (m_buffer.isEmpty())
        return false;
    const qint64 got = m_device.read(m_buffer.data(), m_buffer.size());
    m_pos = 0;
    m_length = got > 0 ? int(got) : 0;
    return m_length > 0;
}

bool ByteReader::read(uchar *out, qint64 count)
{
    while (count > 0) {
        if (m_pos == m_length && !refill())
            return false;
        const int n = int(std::min<qint64>(count, m_length - m_pos));
        std::memcpy(out, m_buffer.constData() + m_pos, size_t(n));
        m_pos += n;
        out += n;
        count -= n;
    }
    return true;
}

bool ByteReader::skip(qint64 count)
{
    while (count > 0) {
        if (m_pos == m_length && !refill())
            return false;
        const int n = int(std::min<qint64>(count, m_length - m_pos));
        m_pos += n;
        count -= n;
    }
    return true;
}

bool ByteReader::skipTo(uchar value)
{
    for (;;) {
        if (m_pos == m_length && !refill())
            return false;
        const char *start = m_buffer.constData() + m_pos;
        const void *found = std::memchr(start, value, size_t(m_length - m_pos));
        if (found) {
            m_pos += int(static_cast<const char *>(found) - start);
            return true;
        }
        m_pos = m_length;
    }
}

} // namespace lumbrix
